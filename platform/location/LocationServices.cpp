#include "platform/location/LocationServices.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    struct State {
        std::mutex lock;
        bool isEnabled { true };
        LocationAuthorizationStatus status { LocationAuthorizationStatus::NotDetermined };
    };

    State& state()
    {
        static State* shared = [] {
            auto* shared = new State;
            SingletonRegistry::shared().addResetHook([shared] {
                std::lock_guard lock(shared->lock);
                shared->isEnabled = true;
                shared->status = LocationAuthorizationStatus::NotDetermined;
            });
            return shared;
        }();
        return *shared;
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
    std::lock_guard lock(shared.lock);
    shared.status = status;
}

} // namespace platform
