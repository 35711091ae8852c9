#pragma once

#include <optional>
#include <string>

namespace platform {

// The audience-measurement kit, started once with the publisher's client identifier and secret.
// The secret stays inside the kit: it is never logged and never handed back; tests can only ask
// whether the kit holds a given one.
class AudienceMeasurement {
public:
    static void startWithClientIdPublisherSecret(
        const std::string& clientId, const std::string& publisherSecret); // startWithClientID:publisherSecret:

    static bool isStarted();
    static std::optional<std::string> clientId();
    static bool holdsPublisherSecret(const std::string&);
};

} // namespace platform
