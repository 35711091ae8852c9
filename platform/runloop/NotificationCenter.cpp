#include "platform/runloop/NotificationCenter.h"

#include "platform/base/SingletonRegistry.h"

namespace platform {

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter()
{
    return singletonMadeOnce<NotificationCenter>([] { return std::make_shared<NotificationCenter>(); });
}

NotificationObserverToken::NotificationObserverToken(
    std::weak_ptr<NotificationCenter> center, std::shared_ptr<void> observation)
    : m_center(std::move(center))
    , m_observation(std::move(observation))
{
}

NotificationObserverToken::~NotificationObserverToken()
{
    if (auto center = m_center.lock())
        center->removeObservation(m_observation.get());
}

void NotificationCenter::add(std::shared_ptr<Observation> observation)
{
    std::lock_guard lock(m_lock);
    m_observations.push_back(std::move(observation));
}

void NotificationCenter::addObserver(
    const void* observer, const std::string& name, Handler handler, const Object* object)
{
    add(std::make_shared<Observation>(Observation { observer, name, object, std::move(handler), true, false, {} }));
}

std::unique_ptr<NotificationObserverToken> NotificationCenter::addObserverForName(
    const std::string& name, const Object* object, Handler handler)
{
    auto observation = std::make_shared<Observation>(Observation { nullptr, name, object, std::move(handler), true, false, {} });
    // The observation names itself, so no call that removes by observer can reach it by accident.
    observation->observer = observation.get();
    add(observation);
    return std::make_unique<NotificationObserverToken>(weak_from_this(), observation);
}

void NotificationCenter::addObserverWithOwner(
    const std::weak_ptr<const void>& owner, const std::string& name, Handler handler, const Object* object)
{
    auto observation = std::make_shared<Observation>(Observation { nullptr, name, object, std::move(handler), true, false, {} });
    observation->observer = owner.lock().get();
    observation->hasOwner = true;
    observation->owner = owner;
    add(std::move(observation));
}

void NotificationCenter::removeObservation(const void* observation)
{
    std::vector<std::shared_ptr<Observation>> removed;
    std::lock_guard lock(m_lock);
    std::erase_if(m_observations, [&](auto& o) {
        if (o.get() != observation)
            return false;
        o->isAlive = false;
        removed.push_back(o);
        return true;
    });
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
        std::shared_ptr<const void> owner;
        {
            std::lock_guard lock(m_lock);
            if (!o->isAlive)
                continue;
            if (o->hasOwner) {
                // The owner stays alive while its handler runs; a gone owner's observation leaves.
                owner = o->owner.lock();
                if (!owner) {
                    o->isAlive = false;
                    std::erase(m_observations, o);
                    continue;
                }
            }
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
