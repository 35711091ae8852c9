#pragma once

#include "app/services/NRVGenericRemoteService.h"
#include "platform/net/XMLParser.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVBeacon;
class NRVBeaconServiceDelegate;
class NRVBeaconTargetingSource;
class NRVNetworkService;

// Usage beacons. Every screen and action emits a named beacon; the service requests, fire and
// forget, every address that the downloaded beacon configuration gives for that name, after
// putting the values of its substitution variables in place of the tokens ("%%NAME%%").
//
// Each value is escaped as a URI component where it is inserted; the assembled address is then
// made valid without escaping again, so an escape in the configuration or in a value stays as it
// was. Firing and every change of the substitutions or of the configuration happen under the
// service's lock; requests are sent and the delegate is told after the lock is released.
//
// The configuration is loaded on a worker once the service is made, which on a busy machine may
// come after the launch emits its first beacons. A beacon emitted before any configuration is in
// force is held, with the moment it was emitted, and fired on the main queue once the first one is
// (loaded, downloaded or set), in the order emitted and by the same rules as any other: its name
// must be configured, and its rate limit counts from the moment it was emitted. A beacon emitted
// while they are being fired, from any thread, queues behind them.
class NRVBeaconService : public NRVGenericRemoteService {
    PLATFORM_OBJECT(NRVBeaconService, NRVGenericRemoteService)
public:
    // Substitution variables that the service sets itself.
    static constexpr const char* kAppGuid = "APP_GUID";
    static constexpr const char* kScreenSize = "SCREEN_SIZE";
    static constexpr const char* kLocale = "LOCALE";
    static constexpr const char* kAppVersion = "APP_VERSION";
    static constexpr const char* kCarrier = "CARRIER";
    static constexpr const char* kOSVersion = "OS_VERSION";
    static constexpr const char* kDevice = "DEVICE";
    static constexpr const char* kPlatform = "PLATFORM";
    static constexpr const char* kUserAgent = "USER_AGENT";
    static constexpr const char* kAdEnabled = "AD_ENABLED";
    static constexpr const char* kVideoIdentifier = "VIDEO_IDENTIFIER";
    static constexpr const char* kOrientation = "ORIENTATION";
    static constexpr const char* kTimestamp = "TIMESTAMP";
    static constexpr const char* kLocation = "LOCATION";
    static constexpr const char* kDayOfWeek = "DAY_OF_WEEK";
    static constexpr const char* kDayType = "DAY_TYPE";
    static constexpr const char* kTimeOfDay = "TIME_OF_DAY";
    static constexpr const char* kSettingLocations = "SETTING_LOCATIONS";
    static constexpr const char* kSettingOther = "SETTING_OTHER";
    // Not stored: its token becomes the location attributes of the last known position.
    static constexpr const char* kPIQKeywords = "PIQ_KEYWORDS";

    using Beacons = std::map<std::string, std::shared_ptr<NRVBeacon>>;

    // The most beacons held before the first configuration is in force; later ones are dropped, as
    // any beacon is that the configuration does not know, with one log line. Those emitted after it
    // came, queued behind the held ones, count for nothing.
    static constexpr size_t kMostHeldBeacons = 64;

    static std::shared_ptr<NRVBeaconService> sharedInstance();

    // Takes the shared download queue and fills the variables known at creation.
    NRVBeaconService();

    // Takes the configuration's file and is ready at once; the file is read when a beacon, its
    // addresses or the configuration are first asked for (a file that cannot be read is logged
    // then, and leaves no beacons). The parsed form of a document read once is kept beside it and
    // read in its place while the document stays the same.
    void loadFromCache(const std::filesystem::path&) override; // loadFromCache:
    // Nothing changes nothing and succeeds. A document that does not parse leaves the
    // configuration in force and answers false with the reason.
    bool updateServiceWithConfigurationError(const std::optional<std::string>& configuration,
        platform::XMLParseError* error = nullptr); // updateServiceWithConfiguration:error:

    // Fires the beacon of this name, unless the configuration has none or it fired too recently;
    // before any configuration is in force, holds it until one is.
    void emitBeacon(const std::string& name); // emitBeacon:

    void updateLaunchSubstitions();
    void updateDateSubstitutions();

    std::optional<std::string> videoCategory() const;
    void setVideoCategory(std::optional<std::string>); // setVideoCategory:
    std::optional<std::string> videoTitle() const;
    void setVideoTitle(std::optional<std::string>); // setVideoTitle:
    std::optional<std::string> videoClipId() const;
    void setVideoClipId(std::optional<std::string>); // setVideoClipId:
    // "<category>:<title>:<clip id>", each part escaped for an address, "nl" for a missing one.
    std::string videoId() const;

    static std::string normalizeName(const std::string&); // normalizeName:

    std::shared_ptr<NRVBeaconServiceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<NRVBeaconServiceDelegate>); // setDelegate:
    std::shared_ptr<NRVBeaconTargetingSource> adParameters() const;
    void setAdParameters(std::shared_ptr<NRVBeaconTargetingSource>); // setAdParameters:
    // Token name to targeting value, as plain text: the service escapes each value where it goes.
    platform::Value adSubstitutions() const;
    void setAdSubstitutions(platform::Value); // setAdSubstitutions:
    platform::Value baseURLs() const;
    void setBaseURLs(platform::Value); // setBaseURLs:
    Beacons beacons() const;
    void setBeacons(Beacons); // setBeacons:

    // The current value of a substitution variable.
    std::optional<std::string> substitutionForName(const std::string&) const; // substitutionForName:

private:
    struct Firing;
    // The values of a firing that come from the moment it was emitted.
    struct Moment {
        platform::Date now;
        std::string timestamp;
        std::string location;
        std::string dayOfWeek;
        std::string dayType;
        std::string timeOfDay;
        std::string orientation;
    };
    struct HeldBeacon {
        std::string name;
        Moment moment;
    };

    // Read from the clock and from other services before the service's lock is taken, so no lock of
    // theirs is ever taken inside it.
    static Moment currentMoment();
    void storeDateSubstitutionsLocked(const Moment&);
    void fire(const std::string& name, const Moment&);
    bool isHoldingBeaconsLocked() const { return !m_hasConfiguration || m_isFlushingHeldBeacons; }
    // A configuration is in force from now on: answers whether the held beacons are to be fired.
    bool configurationArrivedLocked();
    void fireHeldBeaconsOnTheMainQueue();

    void readPendingConfigurationLocked();
    bool readConfigurationLocked(const std::string& configuration, platform::XMLParseError*);
    void setSubstitution(const std::string& name, std::string value);
    void updateVideoIdentifierLocked();
    std::string videoIdLocked() const;
    // The address with the service's variables, the ad substitutions and the location attributes
    // in place; nothing when its base address is not defined.
    std::optional<std::string> substitutedAddressLocked(
        const std::string& baseURLName, const std::string& fragment, const std::string& locationAttributes) const;
    // The targeting values, the removal of tokens left over and the escaping of the whole address.
    static std::string finishedAddress(std::string address, const NRVBeaconTargetingSource*);

    mutable std::mutex m_lock;
    std::shared_ptr<NRVNetworkService> m_networkService;
    std::map<std::string, std::string> m_substitutions;
    std::map<std::string, double> m_firingTimes;
    std::optional<std::string> m_videoCategory;
    std::optional<std::string> m_videoIdentifier;
    std::optional<std::string> m_videoTitle;
    platform::Value m_baseURLs;
    std::optional<std::filesystem::path> m_pendingConfiguration;
    bool m_hasReplacedDamagedFile { false };
    std::weak_ptr<NRVBeaconServiceDelegate> m_delegate;
    platform::Value m_adSubstitutions;
    Beacons m_beacons;
    std::shared_ptr<NRVBeaconTargetingSource> m_adParameters;
    bool m_hasConfiguration { false };
    // Held until the held ones before them have been fired, so that beacons fire in emitted order.
    std::vector<HeldBeacon> m_heldBeacons;
    // From the first configuration's arrival until the held beacons, and those queued behind them,
    // have all been fired.
    bool m_isFlushingHeldBeacons { false };
    bool m_hasDroppedHeldBeacon { false };
};
