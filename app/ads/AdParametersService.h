#pragma once

#include "app/beacons/NRVBeaconTargetingSource.h"
#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NRVAdSlot;
class NRVLocation;
class SevereParameterRule;

// The targeting values of ad requests, built from the current place's weather, the device, the
// launch and the screen state. The same values fill the "%%name%%" tokens of beacon addresses and
// of the video-ad address.
//
// Each entry of the targeting map is either a property path of this service ("conditionText",
// "location.state"), whose value is computed whenever the entry is read, or a value given from
// outside (a slot parameter, a location attribute, the order number of the last reset). Every
// reader gets values, never the name of a property: "nl" stands for a property without a value.
// The map and the additional parameters are replaced as a whole, so readers on other threads see
// the old or the new one.
class AdParametersService : public platform::Object, public NRVBeaconTargetingSource {
    PLATFORM_OBJECT(AdParametersService, platform::Object)
public:
    static constexpr const char* kMissingValue = "nl";

    // Draws a new process-wide order number and builds the initial map.
    AdParametersService();

    // Lets the beacon service make an instance of its own for the user agent. Installed at launch,
    // before the services start.
    static void installBeaconTargetingMaker();

    void loadParametersMap();
    // Copies in the location attributes of the last position, then binds the weather, place,
    // device and launch keys (which win over attributes of the same name); answers the map.
    platform::Value buildLocationRelatedParameters();
    // The slot's parameters in order: a parameter without a value removes its key, one without a
    // name is passed over. Answers the map.
    platform::Value buildSlotParameterDictionaryForSlot(
        const std::shared_ptr<const NRVAdSlot>&); // buildSlotParameterDictionaryForSlot:
    // "sz" becomes "<width>x<height>" without decimals; "adunit" the ad unit, or no entry.
    void setAdSubstutionsWithSizeAdUnit(
        double width, double height, const std::optional<std::string>& adUnit); // setAdSubstutionsWithSize:adUnit:
    // Draws a new order number, stores it as "ord" and answers it.
    std::string resetOrdParameter();

    // The targeting map's values (the key/value targeting of ad requests).
    platform::Value parametersMap() const;
    // "car", "os", "dvice", "sz" and "adunit": substitutions that are not sent with ad requests.
    platform::Value additionalParameters() const;
    // The map's values with the additional parameters over them.
    platform::Value adSubstitutions() const;
    // Every "%%name%%" becomes the value of the map's entry for the name, escaped as a URI
    // component ("nl" without an entry or a value). A token never closed runs to the end of the
    // text; the character after a token's closing "%" is skipped; a lone "%" is dropped.
    std::string replaceTokensInString(std::string_view) const; // replaceTokensInString:
    // An address template (the video-ad address) with each "%%name%%" replaced by the
    // substitution of that name escaped as a URI component, "nl" when there is none; the rest of
    // the template, its own escapes included, stays as it is.
    static std::string addressFillingTokensWithSubstitutions(
        std::string_view address, const platform::Value& substitutions);
    std::string userAgent() const override;
    std::optional<std::string> targetingValueForName(const std::string&) const override;

    // Trimmed, upper-cased, only A-Z and 0-9 kept; nothing for no text.
    static std::optional<std::string> normalizeName(const std::optional<std::string>&); // normalizeName:

    // Property paths: names joined by "." read left to right. A name that is not a property gives
    // "nl", and so does a property without a value.
    platform::Value valueForKeyPath(std::string_view) const; // valueForKeyPath:
    platform::Value valueForKey(std::string_view) const; // valueForKey:
    platform::Value valueForUndefinedKey(std::string_view) const; // valueForUndefinedKey:

    // The severe-alert rules by phenomena code; none are defined, so every alert counts as "oth".
    static const std::map<std::string, std::shared_ptr<SevereParameterRule>>& severeMap();

    // The order number shared by every instance: 16 decimal digits, drawn when first read.
    static std::string dfpRandomNumber();
    static void updateDfpRandomNumber();
    static std::string randomNumber();

    std::shared_ptr<NRVLocation> location() const;
    void setLocation(std::shared_ptr<NRVLocation>); // setLocation:
    std::optional<std::string> mapLayer() const;
    void setMapLayer(std::optional<std::string>); // setMapLayer:
    int32_t vwCount() const;
    void setVwCount(int32_t); // setVwCount:
    int32_t launchType() const;
    void setLaunchType(int32_t); // setLaunchType:
    uint32_t category() const { return m_category; }
    void setCategory(uint32_t category) { m_category = category; }
    uint32_t npoints() const { return m_npoints; }
    void setNpoints(uint32_t npoints) { m_npoints = npoints; }
    uint32_t clip() const { return m_clip; }
    void setClip(uint32_t clip) { m_clip = clip; }
    bool displayingMap() const { return m_displayingMap; }
    void setDisplayingMap(bool displayingMap) { m_displayingMap = displayingMap; }

    // The value operations, each readable by its name as a property.
    std::string conditionText() const;
    std::string temperatureIncrementsText() const;
    std::string temperatureRangesText() const;
    std::string uvIndex() const;
    std::string windSpeed() const;
    std::string humidity() const;
    std::string pollen() const;
    std::string countryCode() const;
    std::string state() const;
    std::string postalCode() const;
    std::string dma() const;
    std::string claritas() const;
    std::string locale() const;
    std::string version() const;
    std::string latitude() const;
    std::string longitude() const;
    std::string vwString() const;
    std::string launchTypeString() const;
    std::string severe() const;
    std::string rainStartStop() const;
    std::string mapLayerText() const;
    std::string carrier() const;
    std::string deviceType() const;
    std::string deviceOS() const;
    std::string dvice() const;
    std::string time() const;
    std::string day() const;
    std::string deviceFamily() const;
    std::string adsEnabled() const;
    std::optional<std::string> guid() const;

private:
    struct Entry {
        bool isPropertyPath { false };
        std::string text;
    };
    using Entries = std::vector<std::pair<std::string, Entry>>;

    static void setEntry(Entries&, const std::string& key, Entry);
    static void removeEntry(Entries&, const std::string& key);
    static Entry path(std::string text) { return { true, std::move(text) }; }
    static Entry given(std::string text) { return { false, std::move(text) }; }

    std::shared_ptr<const Entries> map() const;
    std::shared_ptr<const Entries> additional() const;
    void storeMap(Entries);
    void storeAdditional(Entries);
    // The entry's value as text; "nl" when it has none.
    std::string valueOfEntry(const Entry&) const;
    platform::Value valuesOf(const Entries&) const;
    std::string tokenValue(const std::string& name) const;

    mutable std::mutex m_lock;
    std::shared_ptr<const Entries> m_parametersMap;
    // Where each name of m_parametersMap stands in it, stored with it.
    std::shared_ptr<const std::map<std::string, size_t, std::less<>>> m_parametersIndex;
    std::shared_ptr<const Entries> m_additionalParameters;
    std::shared_ptr<NRVLocation> m_location;
    std::optional<std::string> m_mapLayer;
    int32_t m_vwCount { 0 };
    int32_t m_launchType { 0 };
    uint32_t m_category { 0 };
    uint32_t m_npoints { 0 };
    uint32_t m_clip { 0 };
    bool m_displayingMap { false };
};
