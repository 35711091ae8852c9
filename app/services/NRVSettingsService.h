#pragma once

#include "app/services/NRVGenericService.h"
#include "kzcore/services/units/KZSettingsFileKeys.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// What the user chose (units, map, background and switch settings), what the system remembers
// for itself (push token, latest known version, forced upgrade), the Info.plist values for outside
// services and the store entry, the per-install identifier and whether ads are shown. The user's
// settings live in one property list in the caches folder, rewritten whole after every change.
class NRVSettingsService : public NRVGenericService, public KZSettingsFileKeys {
    PLATFORM_OBJECT(NRVSettingsService, NRVGenericService)
public:
    static constexpr const char* kSettingsAdsEnabledKey = "kSettingsAdsEnabledKey";
    static constexpr const char* kSettingsPushAlertsEnabledKey = "kSettingsPushAlertsEnabledKey";
    static constexpr const char* kSettingsWeatherDetailsViewVisible = "kSettingsWeatherDetailsViewVisible";
    static constexpr const char* kSettingsFineGridEnabledKey = "kSettingsFineGridEnabledKey";
    static constexpr const char* kSettingsOverlayWeatherOnCustomBackgrounddKey
        = "kSettingsOverlayWeatherOnCustomBackgrounddKey";
    static constexpr const char* kSettingsCustomTextColorSchemeKey = "kSettingsCustomTextColorSchemeKey";
    static constexpr const char* kSettingsLatestAppVersion = "kSettingsLatestAppVersion";
    static constexpr const char* kSettingsForceUpgrade = "kSettingsForceUpgrade";

    static std::shared_ptr<NRVSettingsService> sharedInstance();

    NRVSettingsService();

    // 0 imperial, 1 metric, 2 hybrid; the locale's system while none is stored.
    uint32_t unitOfMeasureSelection() const;
    // Also tells the formatting service when the selection changes.
    void setUnitOfMeasureSelection(uint32_t); // setUnitOfMeasureSelection:

    bool isPremiumApp() const { return true; }
    bool areAdsEnabled() const;
    void setAdsEnabled(bool); // setAdsEnabled:
    bool arePushAlertsEnabled() const { return true; }
    void setPushAlertsEnabled(bool); // setPushAlertsEnabled:
    // True while nothing is stored, and true is stored at that first read.
    bool isAppLocationServiceEnabled();
    void setAppLocationServiceEnabled(bool); // setAppLocationServiceEnabled:
    bool isWeatherDetailsViewVisible() const;
    void setIsWeatherDetailsViewVisible(bool); // setIsWeatherDetailsViewVisible:
    bool isFineGridEnabled() const { return true; }
    void setFineGridEnabled(bool); // setFineGridEnabled:
    bool isFutureRadarEnabled() const { return true; }
    void setFutureRadarEnabled(bool) { }
    bool overlayWeatherOnCustomBackground() const;
    void setOverlayWeatherOnCustomBackground(bool); // setOverlayWeatherOnCustomBackground:
    uint32_t customTextColorScheme() const;
    void setCustomTextColorScheme(uint32_t); // setCustomTextColorScheme:
    // The application may use the position: the user's switch, the device's services and the
    // application's authorization (granted or not yet asked).
    bool gpsEnabled();

    std::optional<std::string> latestAppVersion() const;
    // Null removes the stored version.
    void setLatestAppVersion(const std::optional<std::string>&); // setLatestAppVersion:
    bool forceUpgrade() const;
    void setForceUpgrade(bool); // setForceUpgrade:

    float mapAnimationSpeed() const;
    void setMapAnimationSpeed(float); // setMapAnimationSpeed:
    bool isMapAnimationSpeedDefault() const;
    float mapLayerTransparency() const;
    void setMapLayerTransparency(float); // setMapLayerTransparency:
    bool isMapLayerTransparencyDefault() const;
    int64_t mapBaseTileType() const;
    void setMapBaseTileType(int64_t); // setMapBaseTileType:
    bool gpsDotEnabled() const;
    void setGpsDotEnabled(bool); // setGpsDotEnabled:
    int64_t mapPOIType() const;
    void setMapPOIType(int64_t); // setMapPOIType:
    std::string mapLayer() const;
    // Null removes the stored layer, so the default applies again.
    void setMapLayer(const std::optional<std::string>&); // setMapLayer:

    std::optional<platform::Value::Data> apnDeviceToken() const;
    // Null removes the stored token.
    void setApnDeviceToken(const std::optional<platform::Value::Data>&); // setApnDeviceToken:

    // The version text as a number, major x 10000 + minor x 100 + patch (4.10 is above 4.9); 0 for null.
    static uint32_t versionStringAsNumber(const std::optional<std::string>&); // versionStringAsNumber:
    std::string currentVersionNumber() const;
    std::string currentBuildNumber() const;

    platform::URL pathURLWithFileName(const std::string&) const; // pathURLWithFileName:
    void loadSettingsFromStore();
    void writeSettingsToStore();
    // The shared boolean setter; the property name is carried for the record only.
    void setSettingsKeyForPropertyWithValue(
        const std::string& key, const std::string& property, bool value); // setSettingsKey:forProperty:withValue:

    double startPoint() const { return m_startPoint; }
    std::string guid() const;

    std::optional<std::string> twitterAPIKey() const;
    std::optional<std::string> twitterSecret() const;
    std::optional<std::string> twitterCallbackURLString() const;
    std::optional<std::string> pellixHost() const;
    std::optional<std::string> facebookAppID() const;
    std::optional<std::string> facebookAPIKey() const;
    std::optional<std::string> facebookAPISecret() const;
    std::optional<std::string> kickappsSiteID() const;
    std::optional<std::string> kickappsDeveloperKey() const;
    std::optional<std::string> appStoreID() const;
    std::optional<platform::URL> appStoreURL() const;
    bool productionApplication() const;

    // A copy of the settings as they stand.
    platform::Value settings() const;

private:
    std::optional<platform::Value> storedValue(const char* key) const;
    bool storedBool(const char* key, bool defaultValue) const;
    // Stores the value and writes the file.
    void storeValue(const char* key, platform::Value);
    void removeValue(const char* key);
    void setBoolComparingEffectiveValue(const char* key, bool value, bool defaultValue);

    mutable std::recursive_mutex m_lock;
    platform::Value m_settings;
    double m_startPoint { 0 };
};
