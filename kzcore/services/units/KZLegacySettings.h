#pragma once

#include "kzcore/services/units/KZSettingsFileKeys.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A read-only view of the application's settings property list and of the per-install
// identifier, for the core library, which cannot reach the application's settings service. Both
// are read once, when the object is made.
class KZLegacySettings : public platform::Object, public KZSettingsFileKeys {
    PLATFORM_OBJECT(KZLegacySettings, platform::Object)
public:
    static std::shared_ptr<KZLegacySettings> sharedInstance();

    KZLegacySettings();

    bool isAppLocationServiceEnabled() const;
    // 0, 1 or 2 as stored; -1 when the file holds no choice.
    int32_t unitOfMeasureSelection() const;
    std::string guid() const { return m_guid; }
    platform::URL pathURLWithFileName(const std::string&) const; // pathURLWithFileName:
    bool isMapAnimationSpeedDefault() const;
    float mapAnimationSpeed() const;
    bool isMapLayerTransparencyDefault() const;
    float mapLayerTransparency() const;
    uint64_t mapBaseTileType() const;
    bool gpsDotEnabled() const;
    int64_t mapPOIType() const;
    std::string mapLayer() const;
    // The token as the file holds it, or the one set on this object since.
    std::optional<platform::Value::Data> apnDeviceToken() const;
    bool fineGridEnabled() const { return false; }
    bool appLocationServiceEnabled() const { return false; }
    bool isWeatherDetailsViewVisible() const { return false; }
    // Kept on this object only: the settings file belongs to the application and is never written here.
    void setApnDeviceToken(const std::optional<platform::Value::Data>&); // setApnDeviceToken:

    platform::Value settings() const { return m_settings; }

private:
    const platform::Value* storedValue(const char* key) const { return m_settings.find(key); }

    mutable std::mutex m_lock;
    platform::Value m_settings;
    std::string m_guid;
    std::optional<platform::Value::Data> m_apnDeviceToken;
    bool m_hasSetApnDeviceToken { false };
};
