#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    std::shared_ptr<Object> object;
    Value userInfo;
};

// The notification centre: observers register for a name (or every name, with an empty one),
// optionally only for one posting object, and are called on the posting thread, in the order they
// registered. Observers may remove themselves or others while a notification is delivered.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    // `observer` names the observation for removal and is not kept alive. With `object`, only
    // notifications posted by that object (compared by identity) are delivered.
    void addObserver(const void* observer, const std::string& name, Handler, const Object* object = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name, const Object* object = nullptr);

    void postNotification(const Notification&);
    void postNotificationName(const std::string& name, std::shared_ptr<Object> object = nullptr, Value userInfo = {});

    size_t observationCount() const;

private:
    struct Observation {
        const void* observer;
        std::string name;
        const Object* object;
        Handler handler;
        bool isAlive { true };
    };

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Observation>> m_observations;
};

} // namespace platform
