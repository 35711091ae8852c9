/*
 * Keeps the client id and publisher secret of the last start in one process-wide state. Starting
 * also leaves a record and a log line, both naming the client id but not the secret. The accessors
 * take the same lock, and a registry reset returns the state to not started.
 */
#include "platform/ui/AudienceMeasurement.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    struct KitState {
        std::mutex lock;
        std::optional<std::string> clientId;
        std::string secret;
    };

    KitState& kit()
    {
        // Never deleted, so the pointer held by the reset hook stays valid; the static initializer
        // adds that hook only once.
        static KitState* state = [] {
            auto* made = new KitState;
            SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard lock(made->lock);
                made->clientId.reset();
                made->secret.clear();
            });
            return made;
        }();
        return *state;
    }

} // namespace

void AudienceMeasurement::startWithClientIdPublisherSecret(
    const std::string& clientId, const std::string& publisherSecret)
{
    CallRecorder::record("audience measurement: start " + clientId);
    logFormat("Audience measurement started for client %@", clientId);
    std::lock_guard lock(kit().lock);
    kit().clientId = clientId;
    kit().secret = publisherSecret;
}

bool AudienceMeasurement::isStarted()
{
    std::lock_guard lock(kit().lock);
    return kit().clientId.has_value();
}

std::optional<std::string> AudienceMeasurement::clientId()
{
    std::lock_guard lock(kit().lock);
    return kit().clientId;
}

bool AudienceMeasurement::holdsPublisherSecret(const std::string& secret)
{
    std::lock_guard lock(kit().lock);
    // Before a start no secret matches, whatever its text.
    return kit().clientId && kit().secret == secret;
}

} // namespace platform
