/*
 * Checks the ad targeting values by giving a service a made-up place, device or screen state and
 * reading the values back, mostly through its targeting map. Each test creates its own test
 * environment first, and all but the last then call fixDevice before making a service, because the
 * values depend on device, version and locale. In the expectations "nl" stands for an entry
 * without a value. The first two tests go through single values; the others cover rebuilding the
 * map, token replacement, the shared order number, property paths and the video-ad address.
 */
#include "app/ads/AdParametersService.h"

#include "app/ads/AdGPSLocationSource.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVParameter.h"
#include "app/beacons/NRVBeaconTargetingSource.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVSevereWeather.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/intl/Device.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A phone on a fixed system, carrier, locale and version, with no GPS fix.
void fixDevice(platform::TestEnvironment& env)
{
    // The version comes back with underscores for dots, as "4_2_1" in "ver" and in the user agent.
    NRVRemoteServiceTestBundle::install(env.sandbox(), "4.2.1", {}, {});
    // The comma becomes an underscore too: "dvice" is expected to start with "iPhone5_2".
    platform::Device::setHardwareModelForTesting("iPhone5,2");
    platform::Device::setSystemNameForTesting("iPhone OS");
    platform::Device::setSystemVersionForTesting("6.1.3");
    // The outer blanks, the inner blank and the "&" are there to be stripped: "car" must read
    // "attmobility".
    platform::Device::setCarrierNameForTesting(" AT&T Mobility ");
    platform::Locale::setCurrentForTesting("en_US");
    platform::Locale::setPreferredLanguagesForTesting({ "en" });
}

// Fields that are not set here keep their defaults, so the place starts without alerts, pollen
// data or rain forecasts.
std::shared_ptr<NRVLocation> placeWith(int32_t icon, int32_t temperature)
{
    auto place = std::make_shared<NRVLocation>();
    auto conditions = std::make_shared<NRVCurrentConditions>();
    conditions->setWeatherIconNumber(icon);
    conditions->setTemperature(temperature);
    place->setCurrentConditions(conditions);
    return place;
}

// Keeps a key that is not in the map apart from an entry without a value: the first gives "(no
// entry)", the second "nl".
std::string valueOf(const AdParametersService& service, const std::string& key)
{
    return service.targetingValueForName(key).value_or("(no entry)");
}

} // namespace

// Each row changes one field of a fresh place and reads one key. Many rows sit on both sides of a
// limit, such as wind 5 and 6 or humidity 60 and 61, so moving that limit by one breaks a row.
TEST(AdParametersService, WeatherValuesOfTheCurrentPlace)
{
    platform::TestEnvironment env;
    fixDevice(env);
    struct Case {
        const char* key;
        std::function<void(NRVLocation&, NRVCurrentConditions&)> set;
        const char* expected;
    };
    // The helpers answer a function instead of setting the field at once, because a row's place
    // does not exist until the loop makes it.
    auto icon
        = [](int32_t code) { return [code](NRVLocation&, NRVCurrentConditions& c) { c.setWeatherIconNumber(code); }; };
    auto temperature = [](int32_t t) { return [t](NRVLocation&, NRVCurrentConditions& c) { c.setTemperature(t); }; };
    auto wind = [](int32_t s) { return [s](NRVLocation&, NRVCurrentConditions& c) { c.setWindSpeed(s); }; };
    auto humidity = [](int32_t h) { return [h](NRVLocation&, NRVCurrentConditions& c) { c.setHumidity(h); }; };
    auto uv = [](int32_t u) { return [u](NRVLocation&, NRVCurrentConditions& c) { c.setUvIndex(u); }; };
    // Values 2 and 4 give "me" and "hi"; a place without pollen data gives "lo", not "nl".
    auto pollen = [](uint32_t value) {
        return [value](NRVLocation& place, NRVCurrentConditions&) {
            auto information = std::make_shared<NRVPollenInformation>();
            information->addPollenValueDescriptionTypeForDate(value, "level", "TREEPOLLEN", platform::Date::now());
            place.setPollenData(information);
        };
    };
    // With no severe-alert rules defined, the code and significance do not change the result: each
    // alert adds one "oth", joined by commas.
    auto alerts = [](size_t count) {
        return [count](NRVLocation& place, NRVCurrentConditions&) {
            std::vector<std::shared_ptr<NRVSevereWeather>> list;
            for (size_t index = 0; index < count; ++index) {
                list.push_back(std::make_shared<NRVSevereWeather>());
                list.back()->setPhenomenaCode("TO");
                list.back()->setSignificance("W");
            }
            place.setSevereWeatherAlerts(list);
        };
    };
    auto nothing = [](NRVLocation&, NRVCurrentConditions&) {};
    // "tmp" names the ten degrees and their half: 20 gives "20l", 25 "20h", 94 "90l" and 95 "90h".
    // It runs from 20 to 100, with 100 still counted as "90h", and gives "nl" at 19 and 101.
    // "tmpr" is a coarser word for the same temperature and has a value there too: "icy" at 19 and
    // "xhot" at 101.
    const Case cases[] = {
        { "cnd", icon(0), "thdr" },
        { "cnd", icon(1), "rain" },
        { "cnd", icon(7), "ice" },
        { "cnd", icon(13), "snow" },
        { "cnd", icon(26), "cld" },
        { "cnd", icon(31), "clr" },
        { "cnd", icon(32), "sun" },
        { "cnd", icon(19), "nl" },
        { "cnd", icon(25), "nl" },
        { "cnd", icon(44), "nl" },
        { "cnd", icon(48), "nl" },
        { "cnd", icon(-1), "nl" },
        { "tmpr", temperature(19), "icy" },
        { "tmp", temperature(19), "nl" },
        { "tmp", temperature(20), "20l" },
        { "tmp", temperature(25), "20h" },
        { "tmpr", temperature(41), "thaw" },
        { "tmp", temperature(56), "50h" },
        { "tmp", temperature(94), "90l" },
        { "tmpr", temperature(95), "hot" },
        { "tmp", temperature(95), "90h" },
        { "tmpr", temperature(100), "xhot" },
        { "tmp", temperature(100), "90h" },
        { "tmpr", temperature(101), "xhot" },
        { "tmp", temperature(101), "nl" },
        { "wind", wind(5), "nl" },
        { "wind", wind(6), "lo" },
        { "wind", wind(30), "hi" },
        { "hmid", humidity(0), "nl" },
        { "hmid", humidity(60), "lo" },
        { "hmid", humidity(61), "hi" },
        { "uv", uv(4), "nl" },
        { "uv", uv(5), "hi" },
        { "plln", nothing, "lo" },
        { "plln", pollen(2), "me" },
        { "plln", pollen(4), "hi" },
        { "sev", nothing, "nl" },
        { "sev", alerts(3), "oth,oth,oth" },
        { "cc", [](NRVLocation& p, NRVCurrentConditions&) { p.setCountryCode("US"); }, "US" },
        { "cc", [](NRVLocation& p, NRVCurrentConditions&) { p.setCountryCode(""); }, "nl" },
        { "st", [](NRVLocation& p, NRVCurrentConditions&) { p.setState("GA"); }, "GA" },
        { "zip", nothing, "nl" },
        { "zip", [](NRVLocation& p, NRVCurrentConditions&) { p.setPostalCode("30339"); }, "30339" },
        { "dma", [](NRVLocation& p, NRVCurrentConditions&) { p.setDma("524"); }, "524" },
        { "cid", [](NRVLocation& p, NRVCurrentConditions&) { p.setClaritasID("07"); }, "07" },
    };
    for (auto& test : cases) {
        // The zeros are only a starting point; the row's function works on the same conditions
        // object and replaces the one it is about.
        auto place = placeWith(0, 0);
        test.set(*place, *place->currentConditions());
        AdParametersService service;
        service.setLocation(place);
        EXPECT_EQ(valueOf(service, test.key), test.expected) << test.key << " " << test.expected;
    }

    // Without a place every record reads as zero or empty.
    AdParametersService service;
    // Icon number 0 is a real weather code and 0 a real temperature, so these keys cannot tell a
    // missing place from an actual one.
    EXPECT_EQ(valueOf(service, "cnd"), "thdr");
    EXPECT_EQ(valueOf(service, "tmpr"), "icy");
    EXPECT_EQ(valueOf(service, "plln"), "lo");
    EXPECT_EQ(valueOf(service, "st"), "nl");
}

TEST(AdParametersService, DeviceLaunchAndScreenValues)
{
    platform::TestEnvironment env;
    fixDevice(env);
    AdParametersService service;
    EXPECT_EQ(valueOf(service, "ver"), "iphonestandard_4_2_1");
    EXPECT_EQ(valueOf(service, "locale"), "en_US");
    EXPECT_EQ(valueOf(service, "lat"), "nl");
    auto guid = NRVSettingsService::sharedInstance()->guid();
    // "rmid" is the settings' guid passed through normalizeName, so only its A-Z and 0-9
    // characters remain, 32 of them.
    auto rmid = valueOf(service, "rmid");
    EXPECT_EQ(rmid.size(), 32u);
    EXPECT_EQ(rmid, *AdParametersService::normalizeName(guid));
    // These three are read from the additional parameters, as they are substitutions and not
    // targeting entries.
    EXPECT_EQ(*service.additionalParameters().optionalString("car"), "attmobility");
    EXPECT_EQ(*service.additionalParameters().optionalString("os"), "ios_6_1_3");
    EXPECT_EQ(*service.additionalParameters().optionalString("dvice"), "iPhone5_2_ios_6_1_3");
    EXPECT_EQ(service.userAgent(), "com_norvane_tests/iphonestandard_4_2_1 (iPhone; iPhone OS 6_1_3; en_US)");

    struct Case {
        int32_t number;
        const char* vw;
        const char* ftl;
    };
    // One number drives both setters. "vw" has values from -1 to 3, while "ftl" knows only 1 and
    // 2; -2 and 4 lie just outside the wider range.
    const Case cases[] = { { -2, "nl", "nl" }, { -1, "-1", "nl" }, { 0, "0", "nl" }, { 1, "1", "new" },
        { 2, "2", "upgrade" }, { 3, "3", "nl" }, { 4, "nl", "nl" } };
    for (auto& test : cases) {
        service.setVwCount(test.number);
        service.setLaunchType(test.number);
        EXPECT_EQ(valueOf(service, "vw"), test.vw) << test.number;
        EXPECT_EQ(valueOf(service, "ftl"), test.ftl) << test.number;
    }

    // A fix exactly on the equator reads as no fix.
    AdGPSLocationSource::setReader([] { return AdGPSLocationSource::Coordinate { 0.0, -84.388 }; });
    // Each coordinate is judged by itself: latitude 0.0 gives "nl" while the longitude of the same
    // fix is still reported.
    EXPECT_EQ(valueOf(service, "lat"), "nl");
    EXPECT_EQ(valueOf(service, "lng"), "-84.388");

    // The device changes under an existing service, and no rebuild follows: the next read must
    // already give the new values.
    platform::Device::setHardwareModelForTesting("iPad3,4");
    platform::Device::setCarrierNameForTesting("");
    EXPECT_EQ(valueOf(service, "ver"), "ipadstandard_4_2_1");
    EXPECT_EQ(*service.additionalParameters().optionalString("car"), "nl");
    EXPECT_EQ(*service.valueForKey("deviceFamily").string(), "notiph");
    // Characters inside the text are dropped as well as the outer blanks, so " a-b_c 9\n" becomes
    // "ABC9". A missing text stays missing and does not turn into "nl".
    EXPECT_EQ(AdParametersService::normalizeName(std::string(" a-b_c 9\n")), "ABC9");
    EXPECT_FALSE(AdParametersService::normalizeName(std::nullopt));
}

TEST(AdParametersService, RebuildAddsAttributesRainAndMapAndSlotParametersStay)
{
    platform::TestEnvironment env;
    fixDevice(env);
    // The attributes are in place before the service is made, yet "zcs" reads "nl" until the
    // rebuild copies them in. The "cnd" attribute clashes with a weather key on purpose.
    NRVHyperLocalService::sharedInstance()->setIntelligence(
        platform::JSON::parse(R"({"zcs": [{"value": "a"}, {"value": "b"}], "cnd": [{"value": "attribute"}]})").value());
    AdParametersService service;
    auto place = placeWith(32, 72);
    auto rain = std::make_shared<NRVPrecipitationForecast>();
    rain->setEventType(3);
    // The first forecast keeps its default event type and the second has 3. Expecting "3" shows
    // that the first forecast alone does not decide "h2o".
    place->setPrecipForecasts({ std::make_shared<NRVPrecipitationForecast>(), rain });
    service.setLocation(place);
    // "h2o" has no entry at all before buildLocationRelatedParameters, whereas "zcs" already has
    // one without a value.
    EXPECT_EQ(valueOf(service, "h2o"), "(no entry)");
    EXPECT_EQ(valueOf(service, "zcs"), "nl");

    service.setMapLayer("radar");
    auto map = service.buildLocationRelatedParameters();
    EXPECT_EQ(*map.optionalString("h2o"), "3");
    EXPECT_EQ(*map.optionalString("map"), "radar");
    // Every attribute value is followed by a comma, the last one included.
    EXPECT_EQ(*map.optionalString("zcs"), "a,b,");
    // The weather keys win over attributes of the same name.
    EXPECT_EQ(*map.optionalString("cnd"), "sun");
    // The entry must exist here, even without a value, or its removal by the slot below would
    // prove nothing.
    EXPECT_EQ(*map.optionalString("tile"), "nl");

    // The three parameters cover the three outcomes: "pos" is stored, "tile" has no value and
    // removes its key, and the nameless one is passed over.
    auto slot = NRVAdSlot::instanceFromDictionary(platform::JSON::parse(
        R"({"parameters": [{"name": "pos", "value": "top"}, {"name": "tile"}, {"value": "nameless"}]})")
                                                      .value());
    map = service.buildSlotParameterDictionaryForSlot(slot);
    EXPECT_EQ(*map.optionalString("pos"), "top");
    EXPECT_FALSE(map.contains("tile"));
    // Values are computed when read: a new place shows at once, slot parameters stay.
    service.setLocation(placeWith(13, 20));
    service.setMapLayer(std::nullopt);
    // The rebuild works on the existing entries instead of starting empty, which is why "pos"
    // survives. Without forecasts or a map layer, "h2o" falls to "0" and "map" to "nl".
    map = service.buildLocationRelatedParameters();
    EXPECT_EQ(*map.optionalString("cnd"), "snow");
    EXPECT_EQ(*map.optionalString("pos"), "top");
    EXPECT_EQ(*map.optionalString("h2o"), "0");
    EXPECT_EQ(*map.optionalString("map"), "nl");
}

TEST(AdParametersService, SubstitutionsAreValuesNeverPropertyNames)
{
    platform::TestEnvironment env;
    fixDevice(env);
    AdParametersService service;
    service.setLocation(placeWith(32, 72));
    auto substitutions = service.adSubstitutions();
    // The count covers the targeting map and the additional parameters together, so adding or
    // dropping a key in either means changing it.
    ASSERT_EQ(substitutions.size(), 30u);
    // If an entry's property path were handed out instead of its computed value, one of these
    // names would turn up as a value.
    const char* propertyNames[] = { "conditionText", "windspeed", "carrier", "size", "adunit", "tile", "position",
        "hyperLocal", "placeIQ", "dfpRandomNumber", "lat", "vwCount", "launchType" };
    for (auto& [key, value] : *substitutions.dictionary()) {
        ASSERT_TRUE(value.string()) << *key.string();
        for (auto* name : propertyNames)
            EXPECT_NE(*value.string(), name) << *key.string();
    }
    EXPECT_EQ(*substitutions.optionalString("cnd"), "sun");
    // The place has no wind speed set, which falls below the lowest band. "sz" likewise has an
    // entry before any size is given.
    EXPECT_EQ(*substitutions.optionalString("wind"), "nl");
    EXPECT_EQ(*substitutions.optionalString("sz"), "nl");
    EXPECT_EQ(*substitutions.optionalString("ord"), AdParametersService::dfpRandomNumber());

    service.setAdSubstutionsWithSizeAdUnit(320, 50, std::string("/1/us/now"));
    substitutions = service.adSubstitutions();
    EXPECT_EQ(*substitutions.optionalString("sz"), "320x50");
    EXPECT_EQ(*substitutions.optionalString("adunit"), "/1/us/now");
    // The additional parameters are substitutions only, never targeting.
    EXPECT_FALSE(service.parametersMap().contains("sz"));
    // Sizes are rounded to the nearest whole number, not cut off: 250.6 gives 251. Passing no ad
    // unit also removes the "adunit" stored by the call before.
    service.setAdSubstutionsWithSizeAdUnit(300.4, 250.6, std::nullopt);
    EXPECT_EQ(*service.adSubstitutions().optionalString("sz"), "300x251");
    EXPECT_FALSE(service.adSubstitutions().contains("adunit"));
}

TEST(AdParametersService, ReplacesTokensWithEscapedValues)
{
    platform::TestEnvironment env;
    fixDevice(env);
    AdParametersService service;
    auto place = placeWith(32, 72);
    place->setPostalCode("A 1&2");
    service.setLocation(place);
    struct Case {
        const char* text;
        const char* expected;
    };
    // A token's name ends at the next "%", and one more character is then skipped whatever it is:
    // "%%cnd%x1" loses the "x" and gives "sun1". "%%%%" and "%%" both hold an empty name, which
    // has no entry and so gives "nl". In the "x=" row the "&" of the value is escaped while the
    // "&" of the text stays.
    const Case cases[] = {
        { "", "" },
        { "100%%cnd%%", "100sun" },
        { "50%", "50" },
        { "a%b", "ab" },
        { "x=%%zip%%&y=1", "x=A%201%262&y=1" },
        { "z=%%zip", "z=A%201%262" },
        { "%%unknown%%!", "nl!" },
        { "%%cnd%x1", "sun1" },
        { "%%%%", "nl" },
        { "%%", "nl" },
        { "%%wind%%/%%tile%%", "nl/nl" },
    };
    for (auto& test : cases)
        EXPECT_EQ(service.replaceTokensInString(test.text), test.expected) << test.text;

    // A postal code cannot end the query or add a parameter.
    place->setPostalCode("1?x=2#y");
    // The place is changed without telling the service, which reads the new code through the
    // shared object.
    EXPECT_EQ(service.replaceTokensInString("zip=%%zip%%"), "zip=1%3Fx%3D2%23y");
}

// Making a service draws a new shared number. The initial "ord" is computed on reading, so "first"
// follows the number drawn by "second" and the two agree.
TEST(AdParametersService, SharesOneOrderNumberUntilItIsReset)
{
    platform::TestEnvironment env;
    fixDevice(env);
    AdParametersService first;
    auto drawn = AdParametersService::dfpRandomNumber();
    EXPECT_EQ(drawn.size(), 16u);
    EXPECT_EQ(drawn.find_first_not_of("0123456789"), std::string::npos);
    AdParametersService second;
    EXPECT_EQ(valueOf(first, "ord"), valueOf(second, "ord"));

    // From here "ord" in "first" is a stored text and no longer follows the shared number.
    auto reset = first.resetOrdParameter();
    EXPECT_EQ(valueOf(first, "ord"), reset);
    // The stored number stays while another instance draws a new one.
    AdParametersService third;
    EXPECT_EQ(valueOf(first, "ord"), reset);
    EXPECT_EQ(valueOf(third, "ord"), AdParametersService::dfpRandomNumber());
}

TEST(AdParametersService, ReadsPropertyPaths)
{
    platform::TestEnvironment env;
    fixDevice(env);
    AdParametersService service;
    // Without a place the path breaks at its first name, and the whole path gives "nl".
    EXPECT_EQ(service.valueForKeyPath("location.state"), platform::Value("nl"));
    auto place = placeWith(32, 72);
    place->setState("GA");
    service.setLocation(place);
    EXPECT_EQ(service.valueForKeyPath("location.state"), platform::Value("GA"));
    EXPECT_EQ(service.valueForKeyPath("location.noSuchField"), platform::Value("nl"));
    EXPECT_EQ(service.valueForKeyPath("conditionText"), platform::Value("sun"));
    // A text has no properties of its own, so going on past "conditionText" gives "nl" even though
    // that name has a value.
    EXPECT_EQ(service.valueForKeyPath("conditionText.length"), platform::Value("nl"));
    EXPECT_EQ(service.valueForKeyPath("adsEnabled"), platform::Value("ads_y"));
    EXPECT_EQ(service.valueForKeyPath("guid"), platform::Value());
    EXPECT_EQ(service.valueForKeyPath(""), platform::Value("nl"));

    // The beacon service's own instance comes from the maker installed at launch.
    EXPECT_FALSE(NRVBeaconTargetingSource::make());
    AdParametersService::installBeaconTargetingMaker();
    auto made = NRVBeaconTargetingSource::make();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->userAgent(), service.userAgent());
}

// The function is static and takes its values from the dictionary alone, so no service or fixed
// device is needed.
TEST(AdParametersService, FillsTheVideoAdAddressWithEscapedSubstitutions)
{
    platform::TestEnvironment env;
    auto substitutions = platform::Value::makeDictionary({ { "sz", "320x50" }, { "zip", "1 & 2" }, { "empty", "" } });
    // An empty value counts as missing and gives "nl". The "%2F" already in the address is not
    // escaped again. The unclosed "%%sz" at the end stays as written, unlike in
    // replaceTokensInString, where it would run to the end as a token.
    EXPECT_EQ(
        AdParametersService::addressFillingTokensWithSubstitutions(
            "http://127.0.0.1/v?iu=%2Fa&sz=%%sz%%&zip=%%zip%%&x=%%missing%%&e=%%empty%%&open=%%sz", substitutions),
        "http://127.0.0.1/v?iu=%2Fa&sz=320x50&zip=1%20%26%202&x=nl&e=nl&open=%%sz");
    EXPECT_EQ(AdParametersService::addressFillingTokensWithSubstitutions("", substitutions), "");
}
