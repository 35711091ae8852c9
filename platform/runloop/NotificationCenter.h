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

class NotificationCenter;

// An observation made by NotificationCenter::addObserverForName. Destroying the token ends the
// observation, so an observer that keeps its tokens as members can never be called after it is gone.
class NotificationObserverToken {
public:
    NotificationObserverToken(std::weak_ptr<NotificationCenter>, std::shared_ptr<void> observation);
    ~NotificationObserverToken();
    NotificationObserverToken(const NotificationObserverToken&) = delete;
    NotificationObserverToken& operator=(const NotificationObserverToken&) = delete;

private:
    std::weak_ptr<NotificationCenter> m_center;
    std::shared_ptr<void> m_observation;
};

// The notification centre: observers register for a name (or every name, with an empty one),
// optionally only for one posting object, and are called on the posting thread, in the order they
// registered. Observers may remove themselves or others while a notification is delivered.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Handler = std::function<void(const Notification&)>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    // `observer` names the observation for removal and is not kept alive. With `object`, only
    // notifications posted by that object (compared by identity) are delivered.
    void addObserver(const void* observer, const std::string& name, Handler, const Object* object = nullptr);
    // An observation that lasts as long as the token (addObserverForName:object:queue:usingBlock:).
    [[nodiscard]] std::unique_ptr<NotificationObserverToken> addObserverForName(
        const std::string& name, const Object* object, Handler);
    // An observation that lasts as long as its owner: once the owner is gone it is skipped and
    // dropped. The handler is not called while the owner is being destroyed elsewhere.
    void addObserverWithOwner(
        const std::weak_ptr<const void>& owner, const std::string& name, Handler, const Object* object = nullptr);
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
        bool hasOwner { false };
        std::weak_ptr<const void> owner;
    };

    friend class NotificationObserverToken;
    void removeObservation(const void* observation);
    void add(std::shared_ptr<Observation>);

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Observation>> m_observations;
};

} // namespace platform
