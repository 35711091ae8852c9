/*
 * Builds the short text codes that stand for device, app, place, time and user settings in a
 * beacon. Each function reads the shared services or platform calls afresh and keeps no state
 * here, so the functions can be called in any order. Functions that depend on time take the date
 * from the caller instead of reading a clock. A missing value becomes a fixed fallback code or,
 * for the carrier and user agent, nullopt. The two settings functions pack several codes into one
 * string, with "^" between them.
 */
#include "app/beacons/NRVBeaconSubstitutionValues.h"

#include "app/beacons/NRVBeaconTargetingSource.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Format.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/Device.h"
#include "platform/intl/Locale.h"
#include "platform/intl/Screen.h"
#include "platform/intl/UnicodeCharacters.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <array>

namespace NRVBeaconSubstitutionValues {

namespace {

    // The user default that holds the name of the user's own background photo.
    constexpr const char* kCustomBackgroundImageNameKey = "kCustomBackgroundImageNameKey";

    bool isPlace(const std::shared_ptr<NRVLocationIdentity>& place)
    {
        // A place object can exist and still be of the empty type, so a null check alone does not
        // show that a place is saved.
        return place && place->type() != NRVLocationIdentity::kTypeEmpty;
    }

    // The place must not be null, since it is dereferenced unchecked; both callers test that
    // first. A place without a country code is written with "nl".
    std::string placeCode(const std::shared_ptr<NRVLocationIdentity>& place)
    {
        return platform::format("%@:%@", place->identifierAsString(), place->countryCode().value_or("nl"));
    }

    // The prefix stays even when nothing is saved, so an unset home gives "hNONE" and the code
    // keeps its slot in the joined string.
    std::string savedPlaceCode(const char* prefix, const std::shared_ptr<NRVLocationIdentity>& place)
    {
        return std::string(prefix) + (isPlace(place) ? placeCode(place) : std::string("NONE"));
    }

    std::string pointOfInterestCode(int64_t type)
    {
        switch (type) {
        case 1:
            return "PoiCity";
        case 5:
            return "PoiGolf";
        case 9:
            return "PoiArprt";
        case 11:
            return "PoiSki";
        case 13:
            return "PoiRecArea";
        case 16:
            return "PoiXing";
        case 17:
            return "PoiSchl";
        case 18:
            return "PoiMall";
        case 19:
            return "PoiPark";
        case 20:
            return "PoiStdm";
        case 21:
            return "PoiLake";
        default:
            return "PoiNone";
        }
    }

    std::string unitsCode(uint32_t selection)
    {
        // This test must come first: a selection equal to the locale's own unit is reported as
        // "uomDEF", even when it is also the English or hybrid value.
        if (static_cast<int>(selection) == NSLocaleKZ::unitOfMeasure())
            return "uomDEF";
        if (selection == NSLocaleKZ::UnitOfMeasureEnglish)
            return "uomImp";
        if (selection == NSLocaleKZ::UnitOfMeasureHybrid)
            return "uomHyb";
        return "uomMet";
    }

    platform::DateComponents componentsInDeviceZone(platform::Date date)
    {
        return platform::Calendar::gregorian().components(date);
    }

} // namespace

// Inner spaces and punctuation are dropped too, so a name made only of punctuation gives an empty
// string.
std::string normalizeName(const std::string& name)
{
    // Letters and digits of every script count, so "Télé 2" gives "TÉLÉ2".
    return platform::lettersAndDecimalDigits(platform::uppercaseString(platform::trimWhitespaceAndNewlines(name)));
}

std::string appGuid()
{
    auto guid = NRVSettingsService::sharedInstance()->guid();
    std::erase(guid, '-');
    return guid;
}

std::string screenSize()
{
    auto bounds = platform::Screen::bounds();
    // Bounds are multiplied by the scale, so a width of 390 at scale 3 is reported as 1170. An
    // unknown scale counts as 1.
    double scale = platform::Screen::scale().value_or(1);
    return platform::format("%fx%f", bounds.width * scale, bounds.height * scale);
}

std::string locale() { return platform::Locale::current().identifier(); }

std::string appVersion()
{
    // The two parts are joined without a separator, and a missing key adds nothing.
    return NRVMainBundle::stringForInfoDictionaryKey("NRVOmnitureBaseVersion").value_or("")
        + NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
}

std::optional<std::string> carrier()
{
    auto name = platform::Device::carrierName();
    // The raw name is tested before normalizing, so nullopt means that the device reported no
    // carrier name.
    if (name.empty())
        return std::nullopt;
    return normalizeName(name);
}

std::string osVersion() { return "OS_" + platform::Device::systemVersion(); }

std::string device() { return UIDeviceKZ::mappedDeviceType(); }

std::string platformName() { return UIDeviceKZ::mappedPlatform(); }

std::optional<std::string> userAgent()
{
    auto targeting = NRVBeaconTargetingSource::make();
    if (!targeting)
        return std::nullopt;
    return targeting->userAgent();
}

std::string adEnabled() { return NRVSettingsService::sharedInstance()->areAdsEnabled() ? "ads_y" : "ads_n"; }

std::string orientation()
{
    auto orientation = platform::Device::orientation();
    bool isLandscape = orientation == platform::DeviceOrientation::LandscapeLeft
        || orientation == platform::DeviceOrientation::LandscapeRight;
    // Every orientation other than the two landscape ones, such as lying flat, counts as portrait.
    return isLandscape ? "Landscape" : "Portrait";
}

std::string timestamp(platform::Date date) { return formatDescription(date); }

std::string location()
{
    auto place = NRVLocationManager::sharedInstance()->currentLocation();
    auto key = place ? place->key() : std::nullopt;
    // A missing place, a missing key and an empty key all give "nl".
    return key && !key->empty() ? *key : std::string("nl");
}

std::string dayOfWeek(platform::Date date)
{
    static constexpr std::array<const char*, 7> names { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    int weekday = componentsInDeviceZone(date).weekday.value_or(1);
    // Weekdays run from 1 for Sunday to 7 for Saturday, so adding 6 modulo 7 gives the index: 1
    // becomes 0 ("Sun") and 7 becomes 13 % 7 = 6 ("Sat"). A missing weekday counts as Sunday.
    return names[static_cast<size_t>((weekday + 6) % 7)];
}

std::string dayType(platform::Date date)
{
    int weekday = componentsInDeviceZone(date).weekday.value_or(1);
    return weekday == 1 || weekday == 7 ? "Weekend" : "Weekday";
}

std::string timeOfDay(platform::Date date)
{
    int hour = componentsInDeviceZone(date).hour.value_or(0);
    // Minutes are dropped and hours 0 and 12 both become 12: 00:20 gives "12:00AM", 12:05 gives
    // "12:00PM" and 13:45 gives "1:00PM".
    int twelveHour = hour % 12 == 0 ? 12 : hour % 12;
    return platform::format("%i:00%@", twelveHour, hour < 12 ? "AM" : "PM");
}

// The number of favorites comes first, then one place code for each, as in "2^id1:nl^id2:nl";
// without favorites the text is just "0".
std::string settingLocations()
{
    auto favorites = NRVLocationManager::sharedInstance()->favoriteLocations();
    std::string text = platform::format("%i", static_cast<int>(favorites.size()));
    for (auto& favorite : favorites) {
        if (favorite)
            text += "^" + placeCode(favorite);
    }
    return text;
}

std::string settingOther()
{
    auto places = NRVLocationManager::sharedInstance();
    auto settings = NRVSettingsService::sharedInstance();
    // Only the presence of the stored name matters here; its value is not read.
    bool hasCustomBackground = KZServiceDefaults::objectForKey(kCustomBackgroundImageNameKey).has_value();

    // Codes are told apart partly by position, so their order is part of the format. The array
    // size must match the number of entries: a larger size would leave empty strings and add stray
    // "^" marks at the end. The text color setting counts only with a custom background; otherwise
    // the code is "LTxt". Transparency and speed are written as whole hundredths, so 0.5 gives
    // "MapTrnsp_50", unless the setting is at its default.
    std::array<std::string, 13> codes {
        savedPlaceCode("h", places->homeLocation()),
        savedPlaceCode("p", places->pollenPushLocation()),
        savedPlaceCode("s", places->pushLocation()),
        !hasCustomBackground                               ? "NoCstmBg"
            : settings->overlayWeatherOnCustomBackground() ? "CstmBgWKZ"
                                                           : "CstmBgOnly",
        hasCustomBackground && settings->customTextColorScheme() == 1 ? "DTxt" : "LTxt",
        settings->gpsEnabled() ? "LBSOptIn" : "LBSOptOut",
        "MapLyr" + settings->mapLayer(),
        settings->isMapLayerTransparencyDefault()
            ? std::string("MapTrnspDEF")
            : platform::format("MapTrnsp_%i", platform::int32OfReal(settings->mapLayerTransparency() * 100.0f)),
        pointOfInterestCode(settings->mapPOIType()),
        settings->gpsDotEnabled() ? "MGPSDotOn" : "MGPSDotOff",
        settings->isMapAnimationSpeedDefault()
            ? std::string("MapSpdDEF")
            : platform::format("MapSpd_%i", platform::int32OfReal(settings->mapAnimationSpeed() * 100.0f)),
        settings->mapBaseTileType() == 1       ? "MapSat"
            : settings->mapBaseTileType() == 2 ? "MapHybrid"
                                               : "MapStd",
        unitsCode(settings->unitOfMeasureSelection()),
    };
    // Starting from the first code and adding "^" before each later one avoids a separator at
    // either end.
    std::string text = codes[0];
    for (size_t index = 1; index < codes.size(); ++index)
        text += "^" + codes[index];
    return text;
}

} // namespace NRVBeaconSubstitutionValues
