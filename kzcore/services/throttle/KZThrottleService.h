#pragma once

#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/throttle/KZThrottle.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Rolls features out to a share of installations. The throttle document names actions with a
// percentage; each installation draws, once per action, a dice value from 1 to 99 and keeps it, and
// the action is allowed while the dice does not exceed the percentage. The same installation so
// keeps its answer until the percentage changes, or an upgrade draws again for actions marked so.
class KZThrottleService : public KZFileBasedService {
    PLATFORM_OBJECT(KZThrottleService, KZFileBasedService)
public:
    using Throttles = std::map<std::string, std::shared_ptr<KZThrottle>>;

    static constexpr const char* kKZThrottleServiceUpdatedNotification = "kKZThrottleServiceUpdatedNotification";
    static constexpr const char* kKZThrottleServiceUserDefaultsUpgraded = "kKZThrottleServiceUserDefaultsUpgraded";
    // The older form of the dice keys, cleared once after an upgrade.
    static constexpr const char* kOldThrottleValuePrefix = "ThrottleValueFor";

    static std::shared_ptr<KZThrottleService> sharedInstance();
    // "kKZThrottleServiceThrottleValue-<action>".
    static std::string throttleValueKeyForAction(const std::string& action);

    KZThrottleService();

    std::string name() const override { return "KZ Throttle Service"; }
    std::string fileVersion() const override { return "1.0"; }
    int fileType() const override { return JSON; }
    void serviceDidRegister() override;

    // No action name fails an assertion; an action that no throttle names is never allowed.
    bool shouldTakeActionWithName(const std::optional<std::string>& action); // shouldTakeActionWithName:
    // The installation's dice value for the action, drawn and kept on first use.
    uint32_t userValueForAction(const std::optional<std::string>& action); // userValueForAction:

    bool updateServiceWithJSON(const platform::Value& root) override; // updateServiceWithJSON:
    std::optional<Throttles> buildThrottlesDictionaryFromJSON(
        const platform::Value& root) const; // buildThrottlesDictionaryFromJSON:
    std::optional<std::vector<std::shared_ptr<KZThrottle>>> processThrottlesUsingDictionary(
        const platform::Value& root) const; // processThrottlesUsingDictionary:

    // The throttles of the last accepted document, replaced as a whole.
    std::shared_ptr<const Throttles> throttles() const;

private:
    void clearOldThrottleValues();

    mutable std::mutex m_throttlesLock;
    std::shared_ptr<const Throttles> m_throttles { std::make_shared<Throttles>() };
    // One action's look-up and draw happen together, so two first questions store one value.
    std::mutex m_diceLock;
};
