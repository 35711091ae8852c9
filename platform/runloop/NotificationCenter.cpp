#include "platform/runloop/NotificationCenter.h"

#include "platform/base/SingletonRegistry.h"

namespace platform {

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter()
{
    return singleton<NotificationCenter>([] { return std::make_shared<NotificationCenter>(); });
}

void NotificationCenter::addObserver(
    const void* observer, const std::string& name, Handler handler, const Object* object)
{
    auto observation = std::make_shared<Observation>(Observation { observer, name, object, std::move(handler) });
    std::lock_guard lock(m_lock);
    m_observations.push_back(std::move(observation));
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::vector<std::shared_ptr<Observation>> removed;
    std::lock_guard lock(m_lock);
    std::erase_if(m_observations, [&](auto& o) {
        if (o->observer != observer)
            return false;
        o->isAlive = false;
        removed.push_back(o);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const Object* object)
{
    std::vector<std::shared_ptr<Observation>> removed;
    std::lock_guard lock(m_lock);
    std::erase_if(m_observations, [&](auto& o) {
        if (o->observer != observer || (!name.empty() && o->name != name) || (object && o->object != object))
            return false;
        o->isAlive = false;
        removed.push_back(o);
        return true;
    });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<std::shared_ptr<Observation>> matching;
    {
        std::lock_guard lock(m_lock);
        for (auto& o : m_observations) {
            if (!o->name.empty() && o->name != notification.name)
                continue;
            if (o->object && o->object != notification.object.get())
                continue;
            matching.push_back(o);
        }
    }
    for (auto& o : matching) {
        Handler handler;
        {
            std::lock_guard lock(m_lock);
            if (!o->isAlive)
                continue;
            handler = o->handler;
        }
        handler(notification);
    }
}

void NotificationCenter::postNotificationName(const std::string& name, std::shared_ptr<Object> object, Value userInfo)
{
    postNotification(Notification { name, std::move(object), std::move(userInfo) });
}

size_t NotificationCenter::observationCount() const
{
    std::lock_guard lock(m_lock);
    return m_observations.size();
}

} // namespace platform
