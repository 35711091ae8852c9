#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the beacon service takes from the ad targeting: the targeting-parameter object of the ad
// manager, which hands it over (with a snapshot of its substitutions) each time it refreshes its
// ad views. Until then the service runs without one.
class NRVBeaconTargetingSource {
public:
    virtual ~NRVBeaconTargetingSource() = default;

    // The targeting value of a token name; nothing (or the empty text) when the name has none, in
    // which case the beacon sends "nl" for it.
    virtual std::optional<std::string> targetingValueForName(const std::string& name) const = 0;
    // "<bundle id>/<version> (<model>; <system name> <system version>; <locale>)" with every "."
    // turned into "_".
    virtual std::string userAgent() const = 0;

    // How the beacon service makes an object of its own at creation, only to read the user agent.
    // The ad targeting installs it; without one USER_AGENT has no value. Reset between tests.
    using Maker = std::function<std::shared_ptr<NRVBeaconTargetingSource>()>;
    static void setMaker(Maker);
    static std::shared_ptr<NRVBeaconTargetingSource> make();
};
