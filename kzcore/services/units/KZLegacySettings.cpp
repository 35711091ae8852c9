/*
 * Gives read access to settings kept in an older property list file. The file is read once, when
 * the shared object is made, and the getters answer from that copy, so later changes to the file
 * are not seen. A missing key gives the getter's default, while a key whose value cannot be
 * converted gives false, zero or empty text, which may differ from that default. The device token
 * can be replaced, but in memory only.
 */
#include "kzcore/services/units/KZLegacySettings.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/values/PropertyList.h"

std::shared_ptr<KZLegacySettings> KZLegacySettings::sharedInstance()
{
    return platform::singletonMadeOnce<KZLegacySettings>([] { return std::make_shared<KZLegacySettings>(); });
}

KZLegacySettings::KZLegacySettings()
    : m_settings(platform::Value::makeDictionary())
{
    // Comes from the defaults, not from the settings file, and is empty when none is stored.
    m_guid = KZServiceDefaults::stringForKey(kNRVApplicationGuid).value_or("");
    // A missing or damaged file reads as no settings at all, so every getter answers its default;
    // a damaged one is set aside so the next start (and the settings service) find it gone.
    if (auto values = platform::readPropertyListFileSettingAsideDamaged(
            pathURLWithFileName(kSettingsFileName).path(), "Settings file"))
        m_settings = platform::Value(std::move(*values));
}

platform::URL KZLegacySettings::pathURLWithFileName(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    return platform::URL::fileURLWithPath(platform::Sandbox::caches() / name);
}

bool KZLegacySettings::isAppLocationServiceEnabled() const
{
    auto* value = storedValue(kSettingsAppLocationServiceEnabledKey);
    // A missing key means enabled, but a stored value that is no boolean means disabled.
    return value ? value->boolValue().value_or(false) : true;
}

int32_t KZLegacySettings::unitOfMeasureSelection() const
{
    auto* value = storedValue(kUOMSelectionKey);
    if (!value)
        return -1;
    // Keeps the low 32 bits: a stored 4294967298 reads as 2, and 4294967295 as -1, the same answer
    // as for no selection.
    return static_cast<int32_t>(static_cast<uint32_t>(value->int64Value().value_or(0)));
}

bool KZLegacySettings::isMapAnimationSpeedDefault() const
{
    // A stored speed equal to the default also counts as default, so true does not prove that the
    // key is missing.
    return !storedValue(kSettingsMapAnimationKey) || mapAnimationSpeed() == kDefaultMapAnimationSpeed;
}

float KZLegacySettings::mapAnimationSpeed() const
{
    auto* value = storedValue(kSettingsMapAnimationKey);
    return value ? static_cast<float>(value->doubleValue().value_or(0)) : kDefaultMapAnimationSpeed;
}

bool KZLegacySettings::isMapLayerTransparencyDefault() const
{
    return !storedValue(kSettingsMapOverlayTransparencyKey) || mapLayerTransparency() == kDefaultMapLayerTransparency;
}

float KZLegacySettings::mapLayerTransparency() const
{
    auto* value = storedValue(kSettingsMapOverlayTransparencyKey);
    return value ? static_cast<float>(value->doubleValue().value_or(0)) : kDefaultMapLayerTransparency;
}

uint64_t KZLegacySettings::mapBaseTileType() const
{
    auto* value = storedValue(kSettingsMapUserMapViewTypeKey);
    return value ? static_cast<uint64_t>(value->int64Value().value_or(0)) : 0;
}

bool KZLegacySettings::gpsDotEnabled() const
{
    auto* value = storedValue(kSettingsMapGPSDotEnabledKey);
    return value && value->boolValue().value_or(false);
}

int64_t KZLegacySettings::mapPOIType() const
{
    auto* value = storedValue(kSettingsMapPOITypeKey);
    return value ? value->int64Value().value_or(0) : 0;
}

std::string KZLegacySettings::mapLayer() const
{
    auto* value = storedValue(kSettingsMapLayerKey);
    // No stored layer gives the default layer; a stored value that is no text gives an empty name
    // instead.
    if (!value)
        return kDefaultMapLayer;
    return value->stringValue().value_or("");
}

std::optional<platform::Value::Data> KZLegacySettings::apnDeviceToken() const
{
    {
        std::lock_guard lock(m_lock);
        // The flag tells a token set to nothing from one never set; without it, clearing the token
        // would bring the stored one back.
        if (m_hasSetApnDeviceToken)
            return m_apnDeviceToken;
    }
    auto* value = storedValue(kAPNDeviceTokenKey);
    return value ? value->dataValue() : std::nullopt;
}

void KZLegacySettings::setApnDeviceToken(const std::optional<platform::Value::Data>& token)
{
    std::lock_guard lock(m_lock);
    m_apnDeviceToken = token;
    m_hasSetApnDeviceToken = true;
}
