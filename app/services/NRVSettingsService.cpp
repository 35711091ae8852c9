/*
 * Keeps the user's settings in one dictionary in memory and mirrors it to an XML property list in
 * the caches folder. Getters go through storedValue and fall back to a default when a value is
 * absent or of the wrong type; setters change the dictionary under m_lock and then rewrite the
 * whole file. Several setters hold the lock while they call helpers that take it again, so it has
 * to be a lock the same thread can take repeatedly. Build facts such as versions and service keys
 * are read from the Info.plist instead, and the application's GUID from KZServiceDefaults.
 */
#include "app/services/NRVSettingsService.h"

#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/intl/UUID.h"
#include "platform/location/LocationServices.h"
#include "platform/values/PropertyList.h"

#include <cctype>
#include <iterator>
#include <system_error>

namespace {

// What the class reads once, when it is first used, and keeps for the process.
struct ClassValues {
    std::string guid;
};

const ClassValues& classValues()
{
    return *platform::singletonMadeOnce<ClassValues>([] {
        auto values = std::make_shared<ClassValues>();
        // An empty stored GUID counts as none. A new one is stored and synchronized at once, so
        // that the next run finds the same value instead of making another.
        auto stored = KZServiceDefaults::stringForKey(NRVSettingsService::kNRVApplicationGuid);
        if (stored && !stored->empty()) {
            values->guid = *stored;
        } else {
            values->guid = platform::UUID().uuidString();
            KZServiceDefaults::setObjectForKey(platform::Value(values->guid), NRVSettingsService::kNRVApplicationGuid);
            KZServiceDefaults::synchronize();
        }
        return values;
    });
}

// Read key by key: the whole dictionary would make the values that wait for their first reader.
std::optional<std::string> infoString(const char* key) { return NRVMainBundle::stringForInfoDictionaryKey(key); }

} // namespace

std::shared_ptr<NRVSettingsService> NRVSettingsService::sharedInstance()
{
    return sharedInstanceOf<NRVSettingsService>();
}

NRVSettingsService::NRVSettingsService()
    : m_settings(platform::Value::makeDictionary())
    , m_startPoint(platform::Clock::current().monotonicNow())
{
    // Makes sure the GUID exists from the start. The settings are loaded next, and only then is
    // the service marked ready, so readiness means that the stored values are in place.
    classValues();
    loadSettingsFromStore();
    setReady(true);
}

platform::URL NRVSettingsService::pathURLWithFileName(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    return platform::URL::fileURLWithPath(platform::Sandbox::caches() / name);
}

// Reads the file without holding the lock and takes it just to swap the result in. When the file
// yields no values an empty dictionary takes its place, so the getters answer their defaults.
// Anything in memory that never reached the file is lost by calling this again.
void NRVSettingsService::loadSettingsFromStore()
{
    auto path = pathURLWithFileName(kSettingsFileName).path();
    platform::Value loaded = platform::Value::makeDictionary();
    if (auto values = platform::readPropertyListFileSettingAsideDamaged(path, "Settings file"))
        loaded = platform::Value(std::move(*values));
    std::lock_guard lock(m_lock);
    m_settings = std::move(loaded);
}

void NRVSettingsService::writeSettingsToStore()
{
    std::filesystem::path path = pathURLWithFileName(kSettingsFileName).path();
    std::optional<platform::Value::Data> bytes;
    {
        // The dictionary is turned into bytes under the lock, so the file shows one consistent
        // state. This function's own hold ends before the disk work, though a setter that called
        // it with the lock held keeps it until the file is written.
        std::lock_guard lock(m_lock);
        bytes = platform::PropertyList::write(m_settings, platform::PropertyList::Format::XML);
    }
    if (!bytes)
        return;
    // A failure (a full disk) leaves the old file whole and the settings in memory for this run.
    auto files = platform::FileManager::defaultManager();
    platform::FileError error;
    // The folder is made first because it may not exist yet. If that fails the write is not tried,
    // and the same error object describes whichever step went wrong.
    if (!files->createDirectoryAtPathWithIntermediateDirectories(path.parent_path(), true, &error)
        || !files->writeDataToPathAtomically(*bytes, path, true, &error))
        platform::logFormat("The settings could not be kept: %@", error.description);
}

platform::Value NRVSettingsService::settings() const
{
    std::lock_guard lock(m_lock);
    return m_settings;
}

// Answers a copy, since a pointer into the dictionary could be invalid once the lock is released.
std::optional<platform::Value> NRVSettingsService::storedValue(const char* key) const
{
    std::lock_guard lock(m_lock);
    if (auto* value = m_settings.find(key))
        return *value;
    return std::nullopt;
}

bool NRVSettingsService::storedBool(const char* key, bool defaultValue) const
{
    auto value = storedValue(key);
    // A stored value that cannot be read as a boolean is treated like an absent one and gives the
    // default.
    auto flag = value ? value->boolValue() : std::nullopt;
    return flag.value_or(defaultValue);
}

void NRVSettingsService::storeValue(const char* key, platform::Value value)
{
    {
        std::lock_guard lock(m_lock);
        m_settings.set(key, std::move(value));
    }
    writeSettingsToStore();
}

void NRVSettingsService::removeValue(const char* key)
{
    {
        std::lock_guard lock(m_lock);
        // Nothing is written when the key was not there, so removing twice costs one file write.
        if (!m_settings.remove(platform::Value(key)))
            return;
    }
    writeSettingsToStore();
}

// Compares with what the getter would answer, not with what is stored. For a default of true and
// nothing stored, setting true writes nothing, while setting false stores it. The default passed
// here must therefore match the getter's, or a change could be dropped as no change. The lock
// spans the comparison and the store, so no other thread can change the value in between.
void NRVSettingsService::setBoolComparingEffectiveValue(const char* key, bool value, bool defaultValue)
{
    std::lock_guard lock(m_lock);
    if (storedBool(key, defaultValue) != value)
        storeValue(key, value);
}

// The property name is ignored; the key alone selects the setting, and an absent one counts as
// false.
void NRVSettingsService::setSettingsKeyForPropertyWithValue(const std::string& key, const std::string&, bool value)
{
    setBoolComparingEffectiveValue(key.c_str(), value, false);
}

uint32_t NRVSettingsService::unitOfMeasureSelection() const
{
    auto value = storedValue(kUOMSelectionKey);
    auto selection = value ? value->int64Value() : std::nullopt;
    // Only 0, 1 and 2 are accepted. A stored 3 or -1 is passed over and the locale decides, as it
    // does when nothing is stored.
    if (selection && *selection >= 0 && *selection <= 2)
        return static_cast<uint32_t>(*selection);
    return static_cast<uint32_t>(NSLocaleKZ::unitOfMeasure());
}

void NRVSettingsService::setUnitOfMeasureSelection(uint32_t selection)
{
    {
        std::lock_guard lock(m_lock);
        // Choosing the unit that already applies stores nothing, so a user who picks the locale's
        // own unit keeps following the locale.
        if (unitOfMeasureSelection() == selection)
            return;
        storeValue(kUOMSelectionKey, selection);
    }
    // Runs after this function's hold on the lock has ended, and only for a real change, so the
    // formatting service is not called from inside the locked block.
    NRVFormattingService::setUOM(static_cast<int>(selection));
}

bool NRVSettingsService::areAdsEnabled() const
{
    // A premium application shows no ads whatever is stored. The setter does not look at this and
    // compares with the stored flag alone.
    if (isPremiumApp())
        return false;
    return storedBool(kSettingsAdsEnabledKey, true);
}

void NRVSettingsService::setAdsEnabled(bool enabled)
{
    setBoolComparingEffectiveValue(kSettingsAdsEnabledKey, enabled, true);
}

void NRVSettingsService::setPushAlertsEnabled(bool enabled)
{
    setBoolComparingEffectiveValue(kSettingsPushAlertsEnabledKey, enabled, false);
}

// The first call stores the default of true, so this getter can write the file and is not const.
// The lock covers the check and the store, so a value set by another thread in between is not
// overwritten.
bool NRVSettingsService::isAppLocationServiceEnabled()
{
    std::lock_guard lock(m_lock);
    if (!storedValue(kSettingsAppLocationServiceEnabledKey)) {
        storeValue(kSettingsAppLocationServiceEnabledKey, true);
        return true;
    }
    return storedBool(kSettingsAppLocationServiceEnabledKey, true);
}

void NRVSettingsService::setAppLocationServiceEnabled(bool enabled)
{
    setBoolComparingEffectiveValue(kSettingsAppLocationServiceEnabledKey, enabled, true);
}

bool NRVSettingsService::isWeatherDetailsViewVisible() const
{
    return storedBool(kSettingsWeatherDetailsViewVisible, false);
}

void NRVSettingsService::setIsWeatherDetailsViewVisible(bool visible)
{
    setBoolComparingEffectiveValue(kSettingsWeatherDetailsViewVisible, visible, false);
}

void NRVSettingsService::setFineGridEnabled(bool enabled)
{
    setBoolComparingEffectiveValue(kSettingsFineGridEnabledKey, enabled, false);
}

bool NRVSettingsService::overlayWeatherOnCustomBackground() const
{
    return storedBool(kSettingsOverlayWeatherOnCustomBackgrounddKey, true);
}

void NRVSettingsService::setOverlayWeatherOnCustomBackground(bool overlay)
{
    setBoolComparingEffectiveValue(kSettingsOverlayWeatherOnCustomBackgrounddKey, overlay, true);
}

uint32_t NRVSettingsService::customTextColorScheme() const
{
    auto value = storedValue(kSettingsCustomTextColorSchemeKey);
    auto scheme = value ? value->int64Value() : std::nullopt;
    // A negative or unreadable number falls back to scheme 0. There is no upper limit here, so
    // callers have to cope with a number they do not know.
    return scheme && *scheme >= 0 ? static_cast<uint32_t>(*scheme) : 0;
}

void NRVSettingsService::setCustomTextColorScheme(uint32_t scheme)
{
    std::lock_guard lock(m_lock);
    if (customTextColorScheme() != scheme)
        storeValue(kSettingsCustomTextColorSchemeKey, scheme);
}

bool NRVSettingsService::gpsEnabled()
{
    if (!isAppLocationServiceEnabled() || !platform::LocationServices::locationServicesEnabled())
        return false;
    auto status = platform::LocationServices::authorizationStatus();
    // An undecided permission counts as enabled, because the user has not refused yet. Both the
    // application's own switch and the system-wide one must be on before the permission is looked
    // at.
    return status == platform::LocationAuthorizationStatus::Authorized
        || status == platform::LocationAuthorizationStatus::NotDetermined;
}

std::optional<std::string> NRVSettingsService::latestAppVersion() const
{
    auto value = storedValue(kSettingsLatestAppVersion);
    return value ? value->stringValue() : std::nullopt;
}

// No version removes the entry, so the getter answers nothing again. A version equal to the stored
// one causes no write.
void NRVSettingsService::setLatestAppVersion(const std::optional<std::string>& version)
{
    std::lock_guard lock(m_lock);
    if (!version) {
        removeValue(kSettingsLatestAppVersion);
        return;
    }
    if (latestAppVersion() != version)
        storeValue(kSettingsLatestAppVersion, *version);
}

bool NRVSettingsService::forceUpgrade() const { return storedBool(kSettingsForceUpgrade, false); }

void NRVSettingsService::setForceUpgrade(bool force)
{
    std::lock_guard lock(m_lock);
    auto value = storedValue(kSettingsForceUpgrade);
    // An absent flag counts as 0, so clearing a flag that was never set leaves the file alone.
    auto stored = value ? value->int64Value().value_or(0) : 0;
    if (stored != (force ? 1 : 0))
        storeValue(kSettingsForceUpgrade, force);
}

float NRVSettingsService::mapAnimationSpeed() const
{
    auto value = storedValue(kSettingsMapAnimationKey);
    auto speed = value ? value->doubleValue() : std::nullopt;
    return speed ? static_cast<float>(*speed) : kDefaultMapAnimationSpeed;
}

// Writes the file on every call, even for an unchanged speed, unlike the setters that compare
// first. The map setters below that store a plain value do the same.
void NRVSettingsService::setMapAnimationSpeed(float speed) { storeValue(kSettingsMapAnimationKey, speed); }

// An exact comparison works for the unset case, because the getter then answers the very same
// constant. Storing the default explicitly is not told apart from never having chosen.
bool NRVSettingsService::isMapAnimationSpeedDefault() const { return mapAnimationSpeed() == kDefaultMapAnimationSpeed; }

float NRVSettingsService::mapLayerTransparency() const
{
    auto value = storedValue(kSettingsMapOverlayTransparencyKey);
    auto transparency = value ? value->doubleValue() : std::nullopt;
    return transparency ? static_cast<float>(*transparency) : kDefaultMapLayerTransparency;
}

void NRVSettingsService::setMapLayerTransparency(float transparency)
{
    storeValue(kSettingsMapOverlayTransparencyKey, transparency);
}

bool NRVSettingsService::isMapLayerTransparencyDefault() const
{
    return mapLayerTransparency() == kDefaultMapLayerTransparency;
}

int64_t NRVSettingsService::mapBaseTileType() const
{
    auto value = storedValue(kSettingsMapUserMapViewTypeKey);
    return value ? value->int64Value().value_or(0) : 0;
}

void NRVSettingsService::setMapBaseTileType(int64_t type) { storeValue(kSettingsMapUserMapViewTypeKey, type); }

bool NRVSettingsService::gpsDotEnabled() const { return storedBool(kSettingsMapGPSDotEnabledKey, false); }

void NRVSettingsService::setGpsDotEnabled(bool enabled) { storeValue(kSettingsMapGPSDotEnabledKey, enabled); }

int64_t NRVSettingsService::mapPOIType() const
{
    auto value = storedValue(kSettingsMapPOITypeKey);
    return value ? value->int64Value().value_or(0) : 0;
}

void NRVSettingsService::setMapPOIType(int64_t type) { storeValue(kSettingsMapPOITypeKey, type); }

std::string NRVSettingsService::mapLayer() const
{
    auto value = storedValue(kSettingsMapLayerKey);
    auto layer = value ? value->stringValue() : std::nullopt;
    return layer.value_or(kDefaultMapLayer);
}

// Passing nothing removes the choice, and mapLayer answers the default layer from then on.
void NRVSettingsService::setMapLayer(const std::optional<std::string>& layer)
{
    if (!layer) {
        removeValue(kSettingsMapLayerKey);
        return;
    }
    storeValue(kSettingsMapLayerKey, *layer);
}

std::optional<platform::Value::Data> NRVSettingsService::apnDeviceToken() const
{
    auto value = storedValue(kAPNDeviceTokenKey);
    return value ? value->dataValue() : std::nullopt;
}

void NRVSettingsService::setApnDeviceToken(const std::optional<platform::Value::Data>& token)
{
    std::lock_guard lock(m_lock);
    if (!token) {
        removeValue(kAPNDeviceTokenKey);
        return;
    }
    // Push registration passes the token with each call, so the comparison spares a file write
    // when it has not changed. No token removes the entry.
    if (apnDeviceToken() != token)
        storeValue(kAPNDeviceTokenKey, *token);
}

uint32_t NRVSettingsService::versionStringAsNumber(const std::optional<std::string>& version)
{
    if (!version)
        return 0;
    // The core library's numbering, over the first three parts: a stored or served version with a
    // fourth part must not stop the application.
    std::string_view text(*version);
    size_t end = std::string_view::npos;
    size_t from = 0;
    for (int part = 0; part < 3; ++part) {
        end = text.find('.', from);
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    return NSBundleKZ::convertVersionStringToInteger(std::string(text.substr(0, end)));
}

std::string NRVSettingsService::currentVersionNumber() const
{
    return NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
}

std::string NRVSettingsService::currentBuildNumber() const
{
    return NRVMainBundle::stringForInfoDictionaryKey("CFBundleVersion").value_or("");
}

std::string NRVSettingsService::guid() const { return classValues().guid; }

std::optional<std::string> NRVSettingsService::twitterAPIKey() const { return infoString("NRVTwitterAPIKey"); }
std::optional<std::string> NRVSettingsService::twitterSecret() const { return infoString("NRVTwitterSecret"); }

std::optional<std::string> NRVSettingsService::twitterCallbackURLString() const
{
    auto scheme = infoString("NRVTwitterCallbackURLScheme");
    auto host = infoString("NRVTwitterCallbackURLHost");
    // Both parts are required; with either missing there is no address rather than half of one.
    if (!scheme || !host)
        return std::nullopt;
    return platform::format("%@://%@", *scheme, *host);
}

// Reads the same Info.plist entry as the host of the Twitter callback address, so changing that
// entry changes both.
std::optional<std::string> NRVSettingsService::pellixHost() const { return infoString("NRVTwitterCallbackURLHost"); }
std::optional<std::string> NRVSettingsService::facebookAppID() const { return infoString("NRVFacebookAppID"); }
std::optional<std::string> NRVSettingsService::facebookAPIKey() const { return infoString("NRVFacebookAPIKey"); }
std::optional<std::string> NRVSettingsService::facebookAPISecret() const { return infoString("NRVFacebookAPISecret"); }
std::optional<std::string> NRVSettingsService::kickappsSiteID() const { return infoString("NRVKickappsSiteID"); }
std::optional<std::string> NRVSettingsService::kickappsDeveloperKey() const
{
    return infoString("NRVKickappsDeveloperKey");
}
std::optional<std::string> NRVSettingsService::appStoreID() const { return infoString("NRVAppStoreID"); }

std::optional<platform::URL> NRVSettingsService::appStoreURL() const
{
    auto text = infoString("NRVAppStoreURL");
    // Nothing is answered for a missing entry and also for a text that does not form a valid URL.
    return text ? platform::URL::create(*text) : std::nullopt;
}

// A missing or unreadable mark means no production build, and NRVPushRegister then registers the
// device under the enterprise platform names.
bool NRVSettingsService::productionApplication() const
{
    auto value = NRVMainBundle::objectForInfoDictionaryKey("NRVProductionApp");
    auto flag = value ? value->boolValue() : std::nullopt;
    return flag.value_or(false);
}
