/*
 * Keeps one process-wide record of the location settings and a list of weak references to
 * managers, guarded by one mutex. The getters and setters hold that lock only while they touch the
 * record. Events travel in two steps: liveManagers picks the receivers under the lock and returns
 * strong references, then deliverToManagers queues one block per receiver on the main queue after
 * the lock is released. The first call of state() creates the record and registers a hook that
 * restores the defaults.
 */
#include "platform/location/LocationServices.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/DispatchQueue.h"

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

namespace {

    struct State {
        std::mutex lock;
        bool isEnabled { true };
        LocationAuthorizationStatus status { LocationAuthorizationStatus::NotDetermined };
        std::vector<std::weak_ptr<LocationManager>> managers;
    };

    State& state()
    {
        // The initialiser of a function's static runs once even when several threads arrive
        // together, so one hook is registered. The record is not deleted, which keeps the pointer
        // captured by the hook valid.
        static State* shared = [] {
            auto* shared = new State;
            SingletonRegistry::shared().addResetHook([shared] {
                std::lock_guard lock(shared->lock);
                shared->isEnabled = true;
                shared->status = LocationAuthorizationStatus::NotDetermined;
                shared->managers.clear();
            });
            return shared;
        }();
        return *shared;
    }

    // The live managers that `isWanted` picks, taken under the lock; forgets the ones that are gone.
    std::vector<std::shared_ptr<LocationManager>> liveManagers(
        const std::function<bool(const LocationManager&)>& isWanted)
    {
        auto& shared = state();
        std::vector<std::shared_ptr<LocationManager>> live;
        // `isWanted` runs while this lock is held, so it must not call back into LocationServices:
        // std::mutex is not recursive.
        std::lock_guard lock(shared.lock);
        std::erase_if(shared.managers, [](auto& manager) { return manager.expired(); });
        for (auto& weak : shared.managers) {
            if (auto manager = weak.lock(); manager && isWanted(*manager))
                live.push_back(std::move(manager));
        }
        return live;
    }

    // Each manager hears of the event at the next turn of the main queue; one that has gone away by
    // then is not told.
    void deliverToManagers(
        const std::vector<std::shared_ptr<LocationManager>>& managers, std::function<void(LocationManager&)> deliver)
    {
        for (auto& manager : managers) {
            DispatchQueue::main()->async([weak = std::weak_ptr<LocationManager>(manager), deliver] {
                if (auto manager = weak.lock())
                    deliver(*manager);
            });
        }
    }

} // namespace

bool LocationServices::locationServicesEnabled()
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    return shared.isEnabled;
}

void LocationServices::setLocationServicesEnabled(bool enabled)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    shared.isEnabled = enabled;
}

LocationAuthorizationStatus LocationServices::authorizationStatus()
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    return shared.status;
}

void LocationServices::setAuthorizationStatus(LocationAuthorizationStatus status)
{
    auto& shared = state();
    {
        // The lock ends with this block because liveManagers takes the same one. Setting the
        // status already held returns here and tells nobody.
        std::lock_guard lock(shared.lock);
        if (shared.status == status)
            return;
        shared.status = status;
    }
    deliverToManagers(liveManagers([](auto&) { return true; }),
        [status](LocationManager& manager) { manager.deliverAuthorizationStatus(status); });
}

void LocationServices::reportLocation(const Location& location)
{
    // The receivers are chosen now, not at delivery. The location is captured by value because the
    // caller's reference may be gone when the block runs.
    deliverToManagers(liveManagers([](auto& manager) { return manager.isReceivingFixes(); }),
        [location](LocationManager& manager) { manager.deliverLocation(location); });
}

void LocationServices::reportError(const LocationError& error)
{
    deliverToManagers(liveManagers([](auto& manager) { return manager.isReceivingFixes(); }),
        [error](LocationManager& manager) { manager.deliverError(error); });
}

void LocationServices::addManager(const std::shared_ptr<LocationManager>& manager)
{
    auto& shared = state();
    std::lock_guard lock(shared.lock);
    // There is no search for duplicates, so a manager added twice would be told of an event twice.
    shared.managers.push_back(manager);
}

} // namespace platform
