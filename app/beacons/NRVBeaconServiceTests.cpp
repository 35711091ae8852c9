/*
 * Runs the beacon service under a TestEnvironment, whose clock, queued work and HTTP transport the
 * tests drive by hand. Many tests load a small configuration with serviceWithConfiguration, fire
 * beacons by name and compare what an NRVBeaconRecorder noted: which beacons fired and the
 * addresses built for them. runUntilIdle carries out the loading and firing that the service
 * queues, and requests left over are answered before the environment goes. Other tests look at the
 * substitution values directly, and the last one scans the application's sources for beacon names
 * and looks each up in the shipped list.
 */
#include "app/beacons/NRVBeaconService.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconServiceDelegate.h"
#include "app/beacons/NRVBeaconServiceParserDelegate.h"
#include "app/beacons/NRVBeaconSubstitutionValues.h"
#include "app/beacons/NRVBeaconTargetingSource.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTestPlaces.h"
#include "app/features/storms/NRVShareSheet.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/Device.h"
#include "platform/intl/Locale.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/Screen.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

using platform::Value;

namespace {

using Addresses = std::vector<std::string>;

// The service with its first copy loaded, then the test's configuration in force.
std::shared_ptr<NRVBeaconService> serviceWithConfiguration(platform::TestEnvironment& env, const std::string& beacons)
{
    // The first copy is loaded by queued work; run to the end here, it cannot replace the test's
    // configuration later.
    auto service = NRVBeaconService::sharedInstance();
    env.runUntilIdle();
    platform::XMLParseError error;
    // Every configuration gets the base address "b", so a body needs its own `baseurl` only for a
    // second one.
    bool loaded = service->updateServiceWithConfigurationError(
        "<beacons><baseurl name=\"b\">http://sample.norvane.test/b?</baseurl>" + beacons + "</beacons>", &error);
    EXPECT_TRUE(loaded) << error.description;
    return service;
}

// Fires the beacon and answers the requests it queued, so none is left at the end of the test.
void fire(platform::TestEnvironment& env, NRVBeaconService& service, const std::string& name)
{
    service.emitBeacon(name);
    env.runUntilIdle();
    // An answer may queue more work or further requests, so the queue is run after each until
    // respondToNext finds no request.
    while (env.transport()->respondToNext({}))
        env.runUntilIdle();
}

std::shared_ptr<NRVLocationIdentity> place(const char* key, const char* country) { return testPlace(key, country); }

// Gives each kind of answer a token can meet: a value for "pos", an empty one for "empty", and
// none for other names. An empty value and none must come out alike, as "nl".
class Targeting : public NRVBeaconTargetingSource {
public:
    std::optional<std::string> targetingValueForName(const std::string& name) const override
    {
        if (name == "pos")
            return std::string("top slot");
        if (name == "empty")
            return std::string();
        return std::nullopt;
    }
    std::string userAgent() const override { return "com_norvane_weather/4_2 (iPhone; iOS 7_1; en_US)"; }
};

// Runs its errand the first time the service asks it for a value, which the service does while it
// fires a beacon, its lock released.
class ErrandOnFirstQuestion : public NRVBeaconTargetingSource {
public:
    std::optional<std::string> targetingValueForName(const std::string&) const override
    {
        // exchange empties the errand before it runs, so a question asked while it is running does
        // not start it again.
        if (auto errand = std::exchange(m_errand, nullptr))
            errand();
        return std::nullopt;
    }
    std::string userAgent() const override { return {}; }
    void setErrand(std::function<void()> errand) { m_errand = std::move(errand); }

private:
    mutable std::function<void()> m_errand;
};

class Delegate : public NRVBeaconServiceDelegate {
public:
    std::vector<std::string> messages;
    void logMessage(const std::string& message) override { messages.push_back("log:" + message); }
    void showAlertWithMessage(const std::string& message) override { messages.push_back("alert:" + message); }
};

} // namespace

TEST(NRVBeaconService, FirstCopyLoadsAndMakesTheServiceReady)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    auto service = NRVBeaconService::sharedInstance();
    env.runUntilIdle();
    EXPECT_TRUE(service->ready());
    for (auto* name : { "launch:clean", "tab-selected:weather", "header-action:refresh-button-selected" })
        EXPECT_TRUE(service->beacons().contains(name)) << name;

    fire(env, *service, "tab-selected:weather");
    fire(env, *service, "no-such-beacon");
    ASSERT_EQ(recorder.names(), (std::vector<std::string> { "tab-selected:weather" }));
    EXPECT_EQ(recorder.addresses()[0].find("http://sample.norvane.test/usage/beacon?name=tab-selected:weather&"), 0u);
    EXPECT_EQ(recorder.addresses()[0].find("%%"), std::string::npos);
}

// On a busy machine the launch may emit its first beacons before the worker has loaded the
// configuration. They are held and sent once it is loaded, in the order emitted (a beacon emitted
// after the load waits behind them), each with the moment it was emitted and under the rate limit
// counted from it; a name the configuration does not know is still dropped.
TEST(NRVBeaconService, BeaconsEmittedBeforeTheConfigurationIsLoadedAreSentOnceItIs)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    auto service = NRVBeaconService::sharedInstance();
    double emitted = env.now();
    for (auto* name : { "launch:clean", "tab-selected:weather", "tab-selected:weather", "no-such-beacon" })
        service->emitBeacon(name);
    EXPECT_TRUE(recorder.names().empty());

    // An hour passes between emitting and loading, so an address stamped with the time of sending
    // would differ from one stamped with the time of emitting.
    env.clock().setNow(emitted + 3600);
    // Loads at once on this thread, so the next beacon is emitted after the load for certain.
    service->loadFromCache(service->fullyQualifiedPathToCachedFile());
    service->emitBeacon("launch:clean");
    env.runUntilIdle();
    // Four held beacons and one later give three firings: the second "tab-selected:weather" has
    // the same moment as the first and falls under the rate limit, and the unknown name is
    // dropped. The second "launch:clean" is the one emitted an hour later.
    ASSERT_EQ(recorder.names(), (std::vector<std::string> { "launch:clean", "tab-selected:weather", "launch:clean" }));
    auto stamp = [](double time) {
        return "ts="
            + platform::percentEscapeURIComponent(NRVBeaconSubstitutionValues::timestamp(platform::Date(time)));
    };
    auto firings = recorder.firings();
    EXPECT_NE(firings[0].addresses.at(0).find(stamp(emitted)), std::string::npos) << firings[0].addresses[0];
    EXPECT_NE(firings[2].addresses.at(0).find(stamp(emitted + 3600)), std::string::npos) << firings[2].addresses[0];
    while (env.transport()->respondToNext({}))
        env.runUntilIdle();
}

// Two threads may read their moments in one order and queue their beacons in the other: a held
// beacon whose moment comes a little before that of the one fired ahead of it is a repeat within
// the rate limit, as one a little after it is.
TEST(NRVBeaconService, AHeldBeaconQueuedBehindALaterMomentFiresOnce)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    auto service = NRVBeaconService::sharedInstance();
    double emitted = env.now();
    // The later moment is queued first. The second beacon then lies 0.4 seconds before the last
    // firing; the distance counts, not its sign, so it is a repeat.
    env.clock().setNow(emitted + 0.4);
    service->emitBeacon("tab-selected:weather");
    env.clock().setNow(emitted);
    service->emitBeacon("tab-selected:weather");
    env.runUntilIdle();
    EXPECT_EQ(recorder.countOf("tab-selected:weather"), 1u);
    while (env.transport()->respondToNext({}))
        env.runUntilIdle();
}

// What is held before the load is bounded; the beacons past the bound are dropped, said once. Those
// emitted once it is loaded, queued behind the held ones until they have been fired, are not held
// for the configuration and count for nothing.
TEST(NRVBeaconService, BeaconsHeldBeforeTheConfigurationIsLoadedAreCapped)
{
    constexpr size_t kEmittedAfter = 5;
    // One round stands exactly at the bound and one five past it. Both must fire kMostHeldBeacons
    // + 5: in the second round five of the early ones are dropped, while the five emitted after
    // the load go through in both.
    for (size_t before : { NRVBeaconService::kMostHeldBeacons, NRVBeaconService::kMostHeldBeacons + 5 }) {
        SCOPED_TRACE(before);
        platform::TestEnvironment env;
        NRVBeaconRecorder recorder;
        auto service = NRVBeaconService::sharedInstance();
        for (size_t count = 0; count < before; ++count)
            service->emitBeacon("launch:clean");
        service->loadFromCache(service->fullyQualifiedPathToCachedFile());
        for (size_t count = 0; count < kEmittedAfter; ++count)
            service->emitBeacon("launch:clean");
        env.runUntilIdle();
        // The test does not move the clock between emissions, so the sum also needs "launch:clean"
        // to be free to fire repeatedly at one moment.
        EXPECT_EQ(recorder.countOf("launch:clean"), NRVBeaconService::kMostHeldBeacons + kEmittedAfter);
        EXPECT_EQ(env.log().count("emitted before the beacon configuration was loaded"),
            before > NRVBeaconService::kMostHeldBeacons ? 1u : 0u);
        while (env.transport()->respondToNext({}))
            env.runUntilIdle();
    }
}

// A beacon emitted on another thread while the held ones are being fired waits for them: they go
// in the order emitted, the service's lock released while each goes out.
TEST(NRVBeaconService, ABeaconEmittedWhileTheHeldOnesAreFiredGoesAfterThem)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    auto service = NRVBeaconService::sharedInstance();
    auto targeting = std::make_shared<ErrandOnFirstQuestion>();
    service->setAdParameters(targeting);
    service->emitBeacon("launch:clean");
    service->emitBeacon("tab-selected:weather");
    // Set after both beacons are held, so it runs in the middle of their firing. The join makes
    // the firing wait for the other thread; were the service's lock held during a firing,
    // emitBeacon there could not return and the test would hang.
    targeting->setErrand([&] { std::thread([&] { service->emitBeacon("launch:first-time"); }).join(); });
    env.runUntilIdle();
    EXPECT_EQ(recorder.names(),
        (std::vector<std::string> { "launch:clean", "tab-selected:weather", "launch:first-time" }));
    while (env.transport()->respondToNext({}))
        env.runUntilIdle();
}

TEST(NRVBeaconService, ADamagedKeptConfigurationIsSetAsideOnceForTheFirstCopy)
{
    // Three things at the kept file's path that cannot be read as a configuration: a document cut
    // off inside a tag, a folder with something in it, and a named pipe. Opening a pipe for
    // reading normally waits until a writer comes, so a service that simply opened it could hang
    // here.
    const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
        { "damaged document",
            [](const std::filesystem::path& kept) {
                ASSERT_TRUE(platform::FileManager::defaultManager()->writeStringToPathAtomically(
                    "<beacons><baseurl name=\"usage\">http://sample.norvane.test/usage/beacon?</baseurl><beacon name=",
                    kept));
            } },
        { "folder",
            [](const std::filesystem::path& kept) {
                std::filesystem::create_directories(kept / "inside");
                std::ofstream(kept / "inside" / "file") << "someone's";
            } },
        { "pipe", [](const std::filesystem::path& kept) { ASSERT_EQ(::mkfifo(kept.c_str(), 0644), 0); } },
    };
    for (auto& [what, make] : cases) {
        platform::TestEnvironment env;
        NRVBeaconRecorder recorder;
        auto folder
            = platform::Sandbox::library() / NRVGenericRemoteService::kPrivateDocumentsFolderName / "NRVBeaconService";
        std::filesystem::create_directories(folder);
        auto kept = folder / NRVGenericRemoteService::kDefaultCachedFileName;
        // Must come before sharedInstance, whose queued load reads this path.
        make(kept);
        auto service = NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        EXPECT_TRUE(service->beacons().contains("launch:clean")) << what << ": the first copy is read instead";
        // symlink_status looks at the entry itself, so a folder or pipe set aside counts just as a
        // file does.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(platform::damagedFilePath(kept)))) << what;
        EXPECT_EQ(env.log().count("The kept file of NRVBeaconService could not be read"), 1u) << what;
        fire(env, *service, "tab-selected:weather");
        EXPECT_EQ(recorder.names(), (std::vector<std::string> { "tab-selected:weather" })) << what;
        // The next start finds the first copy in its place and reads it without a word.
        service->loadFromCache(kept);
        EXPECT_TRUE(service->beacons().contains("launch:clean")) << what;
        EXPECT_EQ(env.log().count("could not be read"), 1u) << what;
    }
}

TEST(NRVBeaconService, AddressesAreRequestedInOrderAtVeryLowPriority)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    // The middle address names a base that is not defined; the ones on either side of it must
    // still go out, in their written order.
    auto service = serviceWithConfiguration(env,
        R"(<baseurl name="c">http://sample.norvane.test/c/</baseurl>
           <beacon name="a"><url baseurl="b">one=%%LOCALE%%</url><url baseurl="missing">x</url>
           <url baseurl="c">two?%%LOCALE%%</url></beacon>)");
    service->emitBeacon("a");
    env.runUntilIdle();

    Addresses expected { "http://sample.norvane.test/b?one=en_US", "http://sample.norvane.test/c/two?en_US" };
    EXPECT_EQ(recorder.addresses(), expected) << "an address without its base address is skipped";
    auto requests = env.transport()->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (size_t index = 0; index < requests.size(); ++index) {
        EXPECT_EQ(requests[index].url(), expected[index]);
        EXPECT_EQ(requests[index].request.priority(), platform::HTTPRequest::Priority::VeryLow);
    }
    while (env.transport()->respondToNext({}))
        env.runUntilIdle();
}

TEST(NRVBeaconService, RateLimitCountsWholeSecondsOnTheClock)
{
    struct Case {
        const char* rateLimit;
        std::vector<double> offsets;
        size_t firings;
    };
    // The time since the last firing is cut to whole seconds, and the beacon fires when that is
    // not below the limit. The default 0.5 holds back 0.99 (0 seconds) and lets 1.2 (1 second)
    // pass; "5s" holds back 4.9 and passes 5.0, and after a firing at 5.5 the 9.9 is only 4 whole
    // seconds on. A limit of 0 lets every firing pass.
    for (auto& [rateLimit, offsets, firings] : std::vector<Case> { { nullptr, { 0, 0.3 }, 1 },
             { nullptr, { 0, 0.99 }, 1 }, { nullptr, { 0, 1.2 }, 2 }, { "5s", { 0, 4.9, 5.0 }, 2 },
             { "5s", { 0, 4.9, 4.99, 5.5, 9.9 }, 2 }, { "0", { 0, 0, 0 }, 3 }, { "5", { 0, -3600 }, 2 },
             { nullptr, { 0, -0.4 }, 1 }, { "5", { 0, -4.9 }, 1 }, { "5", { 0, -3600, -3596 }, 2 } }) {
        platform::TestEnvironment env;
        NRVBeaconRecorder recorder;
        std::string attribute = rateLimit ? std::string(" rateLimit=\"") + rateLimit + "\"" : "";
        auto service = serviceWithConfiguration(env, "<beacon name=\"r\"" + attribute + "/>");
        double start = env.now();
        for (double offset : offsets) {
            // A clock set back counts by its distance: -0.4 and -4.9 are repeats, -3600 fires, and
            // -3596 is then 4 seconds after that firing and is held back.
            env.clock().setNow(start + offset);
            fire(env, *service, "r");
        }
        EXPECT_EQ(recorder.countOf("r"), firings) << (rateLimit ? rateLimit : "default") << " " << offsets.back();
    }
}

TEST(NRVBeaconService, EveryTokensValueUnderFixedDeviceLocaleClockAndSettings)
{
    platform::TestEnvironment env;
    platform::Device::setHardwareModelForTesting("iPhone5,2");
    platform::Device::setSystemVersionForTesting("7.1.2");
    platform::Device::setCarrierNameForTesting(" Big-Carrier & Co.\n");
    platform::Device::setOrientationForTesting(platform::DeviceOrientation::LandscapeRight);
    platform::Screen::setBoundsForTesting({ 320, 568 });
    platform::Screen::setScaleForTesting(2);
    platform::Locale::setCurrentForTesting("en_US");
    KZServiceDefaults::setObjectForKey(Value("ab-cd-ef"), NRVSettingsService::kNRVApplicationGuid);
    NRVBeaconTargetingSource::setMaker([] { return std::make_shared<Targeting>(); });
    NRVLocationManager::sharedInstance()->setCurrentLocation(place("USGA0028", "US"));
    auto service = NRVBeaconService::sharedInstance();
    service->setVideoTitle(std::string("Storm: Day 1"));
    service->updateDateSubstitutions();

    // How some values come about: the dashes leave the GUID; 320 by 568 points at scale 2 give 640
    // by 1136; only the carrier's letters stay, in capitals; the video has a title alone, so "nl"
    // stands for its category and clip. 12:00 UTC is 8:00 in the morning in the tests' zone, four
    // hours behind, on a Sunday.
    std::map<std::string, std::string> expected {
        { "APP_GUID", "abcdef" },
        { "SCREEN_SIZE", "640.000000x1136.000000" },
        { "LOCALE", "en_US" },
        { "APP_VERSION", "4.2.1" },
        { "CARRIER", "BIGCARRIERCO" },
        { "OS_VERSION", "OS_7.1.2" },
        { "DEVICE", UIDeviceKZ::mappedDeviceType() },
        { "PLATFORM", UIDeviceKZ::mappedPlatform() },
        { "USER_AGENT", "com_norvane_weather/4_2 (iPhone; iOS 7_1; en_US)" },
        { "AD_ENABLED", "ads_n" },
        { "VIDEO_IDENTIFIER", "nl:Storm%3A%20Day%201:nl" },
        { "TIMESTAMP", "2025-06-15 12:00:00 +0000" },
        { "LOCATION", "USGA0028" },
        { "DAY_OF_WEEK", "Sun" },
        { "DAY_TYPE", "Weekend" },
        { "TIME_OF_DAY", "8:00AM" },
    };
    for (auto& [name, value] : expected)
        EXPECT_EQ(service->substitutionForName(name), value) << name;
    EXPECT_FALSE(service->substitutionForName("ORIENTATION")) << "set at each firing";

    serviceWithConfiguration(env, R"(<beacon name="o"><url baseurl="b">%%ORIENTATION%%</url></beacon>)");
    fire(env, *service, "o");
    EXPECT_EQ(service->substitutionForName("ORIENTATION"), "Landscape");
}

TEST(NRVBeaconService, DateTokensInTheDeviceZone)
{
    struct Case {
        double secondsAfterStart;
        const char* dayOfWeek;
        const char* dayType;
        const char* timeOfDay;
    };
    // The tests start on Sunday 2025-06-15 at 12:00 UTC; the device zone of the tests is
    // US-Eastern, four hours behind UTC in June.
    for (auto [secondsAfterStart, dayOfWeek, dayType, timeOfDay] :
        std::initializer_list<Case> { { 4 * 3600, "Sun", "Weekend", "12:00PM" }, // Sunday 12:00 local
            { 16 * 3600, "Mon", "Weekday", "12:00AM" }, // Monday 00:00
            { 30 * 3600 - 1, "Mon", "Weekday", "1:00PM" }, // Monday 13:59:59
            { 5 * 86400 + 16 * 3600 - 1, "Fri", "Weekday", "11:00PM" }, // Friday 23:59:59
            { 5 * 86400 + 16 * 3600, "Sat", "Weekend", "12:00AM" } }) {
        platform::TestEnvironment env(platform::TestEnvironment::kStartDate + secondsAfterStart);
        auto utc = secondsAfterStart;
        auto service = NRVBeaconService::sharedInstance();
        service->updateDateSubstitutions();
        // The day changes at local midnight, not at UTC's: one second before it the answer is
        // still "Fri", although UTC is nearly four hours into Saturday.
        EXPECT_EQ(service->substitutionForName("DAY_OF_WEEK"), dayOfWeek) << utc;
        EXPECT_EQ(service->substitutionForName("DAY_TYPE"), dayType) << utc;
        // The time is cut to the hour: 13:59:59 reads "1:00PM". Midnight is "12:00AM" and noon
        // "12:00PM".
        EXPECT_EQ(service->substitutionForName("TIME_OF_DAY"), timeOfDay) << utc;
        EXPECT_EQ(service->substitutionForName("LOCATION"), "nl") << "no current place";
    }
}

TEST(NRVBeaconService, LaunchSubstitutionsOfSavedPlacesAndSettings)
{
    struct Case {
        bool isChanged;
        const char* locations;
        const char* other;
    };
    // Each text is a list joined with "^". The first begins with the number of saved places and
    // then names each as key:1:country; the second gives one code per setting, where "DEF" marks a
    // map speed, transparency or unit left untouched.
    for (auto [isChanged, locations, other] : std::initializer_list<Case> {
             { false, "0",
                 "hNONE^pNONE^sNONE^NoCstmBg^LTxt^LBSOptIn^MapLyrradar^MapTrnspDEF^PoiNone^MGPSDotOff^MapSpdDEF^MapStd^"
                 "uomDEF" },
             { true, "2^USGA0028:1:US^CAXX0504:1:CA",
                 "hUSGA0028:1:US^pCAXX0504:1:CA^sUSGA0028:1:US^CstmBgWKZ^DTxt^LBSOptOut^MapLyrsatellite^MapTrnsp_30^"
                 "PoiSki^MGPSDotOn^MapSpd_80^MapHybrid^uomHyb" } }) {
        platform::TestEnvironment env;
        auto settings = NRVSettingsService::sharedInstance();
        auto places = NRVLocationManager::sharedInstance();
        // Set in both rounds, so "PoiNone" and "MGPSDotOff" do not rest on the settings' own
        // defaults.
        settings->setMapPOIType(0);
        settings->setGpsDotEnabled(false);
        if (isChanged) {
            places->addFavoriteLocation(place("USGA0028", "US"));
            places->addFavoriteLocation(place("CAXX0504", "CA"));
            places->setHomeLocation(place("USGA0028", "US"));
            places->setPollenPushLocation(place("CAXX0504", "CA"));
            places->setPushLocation(place("USGA0028", "US"));
            KZServiceDefaults::setObjectForKey(Value("photo.png"), "kCustomBackgroundImageNameKey");
            settings->setOverlayWeatherOnCustomBackground(true);
            settings->setCustomTextColorScheme(1);
            settings->setAppLocationServiceEnabled(false);
            settings->setMapLayer(std::string("satellite"));
            // A fraction that the code writes in hundredths: 0.3 becomes "MapTrnsp_30", as 0.8
            // becomes "MapSpd_80" below.
            settings->setMapLayerTransparency(0.3f);
            settings->setMapPOIType(11);
            settings->setGpsDotEnabled(true);
            settings->setMapAnimationSpeed(0.8f);
            settings->setMapBaseTileType(2);
            settings->setUnitOfMeasureSelection(2);
        }
        auto service = NRVBeaconService::sharedInstance();
        service->updateLaunchSubstitions();
        EXPECT_EQ(service->substitutionForName("SETTING_LOCATIONS"), locations);
        EXPECT_EQ(service->substitutionForName("SETTING_OTHER"), other);
        EXPECT_TRUE(env.log().contains(std::string("Settings Other: ") + other));
        env.runUntilIdle();
        while (env.transport()->respondToNext({}))
            env.runUntilIdle();
    }
}

TEST(NRVBeaconService, VariablesSetBeforeAndAfterLiveAcrossBeacons)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    // "a" has limit 0 because it fires twice without the clock being moved. "b" reads SECTION,
    // which only "a" sets: variables belong to the service, not to the beacon that set them.
    auto service = serviceWithConfiguration(env, R"(
        <beacon name="a" rateLimit="0"><url baseurl="b">a=%%SECTION%%&amp;l=%%LOCALE%%</url>
            <setbefore><var name="LOCALE">mine</var></setbefore>
            <setafter><var name="SECTION">weather</var></setafter></beacon>
        <beacon name="b"><url baseurl="b">b=%%SECTION%%&amp;u=%%UNDEFINED%%&amp;p=%%pos%%&amp;e=%%empty%%</url></beacon>)");
    // At this point SECTION has no value and the address gets an empty text, because `setafter` is
    // applied once the address is built. LOCALE is "mine": a variable goes before the device's own
    // value.
    fire(env, *service, "a");
    fire(env, *service, "b");
    service->setAdParameters(std::make_shared<Targeting>());
    // The ads' SECTION does not show in the second firing of "a": the variable "weather" from its
    // first firing is preferred.
    service->setAdSubstitutions(Value::makeDictionary({ { "SECTION", "from ads" }, { "n", 5 } }));
    fire(env, *service, "a");
    EXPECT_EQ(recorder.addresses(),
        (Addresses { "http://sample.norvane.test/b?a=&l=mine",
            "http://sample.norvane.test/b?b=weather&u=&p=&e=", "http://sample.norvane.test/b?a=weather&l=mine" }));

    // "b" has the default limit of half a second and has fired already; a whole second must pass
    // before it may again.
    env.advanceClock(1);
    serviceWithConfiguration(env,
        R"(<beacon name="b"><url baseurl="b">u=%%UNDEFINED%%&amp;p=%%pos%%&amp;e=%%empty%%&amp;n=%%n%%</url></beacon>)");
    recorder.clear();
    fire(env, *service, "b");
    EXPECT_EQ(recorder.addresses(), (Addresses { "http://sample.norvane.test/b?u=nl&p=top%20slot&e=nl&n=5" }))
        << "with the targeting object, a token without a value becomes nl";
}

TEST(NRVBeaconService, HostileValuesAreEscapedOnceWhereInserted)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    // The value of S holds a token itself. That token must not be filled in turn; its percent
    // signs are escaped like the rest of the value, giving "%25%25LOCALE%25%25".
    auto service = serviceWithConfiguration(env, R"(
        <beacon name="h"><url baseurl="b">v=%%VIDEO_IDENTIFIER%%&amp;s=%%S%%&amp;kept=%2F&amp;blank=a b&lt;%%PIQ_KEYWORDS%%</url>
            <setbefore><var name="S">x&amp;admin=1#frag %%LOCALE%% 100% é</var></setbefore></beacon>)");
    // videoId escapes each part itself, and the whole is escaped again where it is inserted: "a&b"
    // becomes "a%26b" and then "a%2526b", and the colons between the parts become "%3A". The title
    // was not set, so "nl" stands in the middle.
    service->setVideoCategory(std::string("a&b"));
    service->setVideoClipId(std::string("../x?y"));
    // The name and the value of an attribute are escaped separately, while the "&" and "=" that
    // join them stay: "&k%26y=v%3D1%26w".
    NRVHyperLocalService::sharedInstance()->setIntelligence(*platform::JSON::parse(R"({"k&y":[{"value":"v=1&w"}]})"));
    fire(env, *service, "h");
    ASSERT_EQ(recorder.addresses().size(), 1u);
    // The configuration's own text is treated more lightly: its "%2F" stays as written, and only
    // what an address cannot hold, here the blank and "<", is escaped.
    EXPECT_EQ(recorder.addresses()[0],
        "http://sample.norvane.test/"
        "b?v=a%2526b%3Anl%3A..%252Fx%253Fy&s=x%26admin%3D1%23frag%20%25%25LOCALE%25%25%20100%25%20%C3%A9"
        "&kept=%2F&blank=a%20b%3C&k%26y=v%3D1%26w");
    EXPECT_TRUE(platform::URL::create(recorder.addresses()[0]));
}

TEST(NRVBeaconService, ManyVariablesOverALongAddressFillItInOnePass)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    // Large enough that a search through the whole address for each variable would be plainly
    // slow; one pass meets each token once and looks up its name.
    constexpr size_t count = 20000;
    std::string fragment;
    std::string variables;
    std::string expected = "http://sample.norvane.test/b?";
    for (size_t i = 0; i < count; ++i) {
        fragment += "v" + std::to_string(i) + "=%%V" + std::to_string(i) + "%%&amp;";
        variables += "<var name=\"V" + std::to_string(i) + "\">" + std::to_string(i) + "</var>";
        expected += "v" + std::to_string(i) + "=" + std::to_string(i) + "&";
    }
    // A variable fills its token before an ad substitution of the same name, and an ad
    // substitution before the location attributes.
    fragment += "s=%%S%%&amp;%%PIQ_KEYWORDS%%";
    expected += "s=own&";
    auto service = serviceWithConfiguration(env,
        "<beacon name=\"m\"><url baseurl=\"b\">" + fragment + "</url><setbefore>" + variables
            + "<var name=\"S\">own</var></setbefore></beacon>");
    // S is set as a variable too and stays "own". PIQ_KEYWORDS has a value from the ads and one
    // from the location; the ads' text is used, and as an ordinary value it is escaped whole, "&"
    // and "=" included.
    service->setAdSubstitutions(Value::makeDictionary({ { "S", "ad" }, { "PIQ_KEYWORDS", "&ad=1" } }));
    NRVHyperLocalService::sharedInstance()->setIntelligence(*platform::JSON::parse(R"({"k":[{"value":"v"}]})"));
    fire(env, *service, "m");
    ASSERT_EQ(recorder.addresses().size(), 1u);
    EXPECT_EQ(recorder.addresses()[0], expected + "%26ad%3D1");
}

TEST(NRVBeaconService, DelegateHearsLogAndAlertTexts)
{
    platform::TestEnvironment env;
    auto delegate = std::make_shared<Delegate>();
    // An empty `log` still counts as a message, the empty one. "m" shows that a token in the text
    // is handed over unfilled and that markup from a CDATA section arrives as written.
    auto service = serviceWithConfiguration(env, R"(
        <beacon name="l"><log/></beacon>
        <beacon name="m"><log>logged %%LOCALE%%</log><alert><![CDATA[<b>shown</b>]]></alert></beacon>)");
    service->setDelegate(delegate);
    fire(env, *service, "l");
    fire(env, *service, "m");
    EXPECT_EQ(delegate->messages, (std::vector<std::string> { "log:", "log:logged %%LOCALE%%", "alert:<b>shown</b>" }));
}

TEST(NRVBeaconService, ABrokenConfigurationKeepsTheOneInForce)
{
    platform::TestEnvironment env;
    auto service = serviceWithConfiguration(env, R"(<beacon name="kept"/>)");
    // One document for each way to fail: a required attribute left out, an end that comes too
    // early, and a variable without a beacon to hold it. A new configuration takes effect only
    // once it was read whole.
    for (auto* document : { "<beacons><beacon/></beacons>", "<beacons><beacon name=\"x\">",
             "<beacons><setbefore/><var name=\"X\">x</var></beacons>" }) {
        platform::XMLParseError error;
        EXPECT_FALSE(service->updateServiceWithConfigurationError(std::string(document), &error)) << document;
        EXPECT_FALSE(error.description.empty()) << document;
        EXPECT_TRUE(service->beacons().contains("kept")) << document;
    }
    // No document at all is a success that changes nothing.
    EXPECT_TRUE(service->updateServiceWithConfigurationError(std::nullopt));
    EXPECT_TRUE(service->beacons().contains("kept"));
}

TEST(NRVBeaconService, VideoIdAndNormalizedNames)
{
    platform::TestEnvironment env;
    auto service = NRVBeaconService::sharedInstance();
    EXPECT_EQ(service->videoId(), "nl:nl:nl");
    EXPECT_FALSE(service->substitutionForName("VIDEO_IDENTIFIER"));
    service->setVideoTitle(std::string("Title"));
    EXPECT_EQ(service->videoId(), "nl:Title:nl");
    service->setVideoCategory(std::string("must see"));
    service->setVideoClipId(std::string("42"));
    // Each part is escaped by itself, so a colon in a part cannot be taken for one that separates
    // them; those stay plain.
    EXPECT_EQ(service->videoId(), "must%20see:Title:42");
    EXPECT_EQ(service->substitutionForName("VIDEO_IDENTIFIER"), "must%20see:Title:42");

    // Letters and digits are kept and put in capitals, blanks and punctuation go. This works on
    // characters rather than bytes: "é" becomes "É", "ß" becomes "SS", and the wide digit stays.
    for (auto [name, normalized] : std::initializer_list<std::pair<const char*, const char*>> {
             { " at&t-Mobile 4G\n", "ATTMOBILE4G" }, { "", "" }, { " \t\n", "" }, { "Vodafone.de", "VODAFONEDE" },
             { "Télé 2", "TÉLÉ2" }, { "  Straße-Ω ３", "STRASSEΩ３" } })
        EXPECT_EQ(NRVBeaconService::normalizeName(name), normalized) << name;
}

TEST(NRVBeaconService, SettingCodesOfEveryChoice)
{
    platform::TestEnvironment env;
    platform::Locale::setCurrentForTesting("fr_FR");
    auto settings = NRVSettingsService::sharedInstance();
    auto service = NRVBeaconService::sharedInstance();
    // Rebuilds the substitutions after a setting was changed and returns one part of SETTING_OTHER
    // by its place, counted from 0: 3 is the background, 4 the text colour, 8 the points of
    // interest, 11 the map type, 12 the units.
    auto code = [&](size_t index) {
        service->updateLaunchSubstitions();
        auto other = service->substitutionForName("SETTING_OTHER").value_or("");
        std::vector<std::string> codes;
        // Each round starts behind the last "^". When none is left, end is npos, the rest is taken
        // as the last part and the loop ends.
        for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = other.find('^', start);
            codes.push_back(other.substr(start, end == std::string::npos ? end : end - start));
        }
        EXPECT_EQ(codes.size(), 13u) << other;
        return codes.size() > index ? codes[index] : std::string();
    };

    for (auto [type, name] :
        std::initializer_list<std::pair<int64_t, const char*>> { { 1, "PoiCity" }, { 5, "PoiGolf" }, { 9, "PoiArprt" },
            { 11, "PoiSki" }, { 13, "PoiRecArea" }, { 16, "PoiXing" }, { 17, "PoiSchl" }, { 18, "PoiMall" },
            { 19, "PoiPark" }, { 20, "PoiStdm" }, { 21, "PoiLake" }, { 2, "PoiNone" }, { 0, "PoiNone" } }) {
        settings->setMapPOIType(type);
        EXPECT_EQ(code(8), name) << type;
    }
    for (auto [type, name] : std::initializer_list<std::pair<int64_t, const char*>> {
             { 1, "MapSat" }, { 2, "MapHybrid" }, { 0, "MapStd" }, { 3, "MapStd" } }) {
        settings->setMapBaseTileType(type);
        EXPECT_EQ(code(11), name) << type;
    }
    // A French device counts metric as its own units.
    for (auto [units, name] :
        std::initializer_list<std::pair<uint32_t, const char*>> { { 1, "uomDEF" }, { 0, "uomImp" }, { 2, "uomHyb" } }) {
        settings->setUnitOfMeasureSelection(units);
        EXPECT_EQ(code(12), name) << units;
    }
    KZServiceDefaults::setObjectForKey(Value("photo.png"), "kCustomBackgroundImageNameKey");
    settings->setOverlayWeatherOnCustomBackground(false);
    settings->setCustomTextColorScheme(0);
    EXPECT_EQ(code(3), "CstmBgOnly");
    EXPECT_EQ(code(4), "LTxt");
}

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Every beacon name written in the application's code: the quoted names of the form "a:b" (with
// more parts), and those that the code composes from a quoted prefix.
std::set<std::string> beaconNamesInTheCode()
{
    // Quoted texts of that form that are no beacon.
    const std::set<std::string> notBeacons { "host:port", "media:keywords", "urn:ebu", "urn:simple" };
    // Prefixes the code completes, with what it adds to each.
    const Strings scrollSuffixes { ":scrolled-up", ":scrolled-down" };
    const Strings pickerSuffixes { ":displayed", ":cancel-pressed" };
    // The scan finds only the quoted prefix, so the names made from it are listed by hand:
    // "weather:hourly" stands for "weather:hourly:scrolled-up" and "weather:hourly:scrolled-down".
    // A new composed name must be added here, or the prefix alone is looked for in the list.
    const std::map<std::string, Strings> prefixes {
        { "weather:hourly", scrollSuffixes },
        { "inseason:marine", scrollSuffixes },
        { "settings:home", pickerSuffixes },
        { "settings:pollen-push", pickerSuffixes },
        { "settings:severe-push", pickerSuffixes },
        { "video:category-", { "must-see-pressed", "local-pressed", "world-pressed", "on-tv-pressed" } },
    };
    // The whole quoted text must match: a small letter first, then at least one more part after a
    // colon. "tab-selected:weather" matches; a text with a blank or a capital does not.
    const std::regex quoted("\"([a-z][a-z0-9-]*(?::[a-z0-9-]+)+)\"");
    std::set<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(fs::path(NRV_SOURCE_DIR) / "app")) {
        auto file = entry.path().filename().string();
        auto extension = entry.path().extension();
        // Test, benchmark and fuzz sources use names of their own that the shipped list need not
        // hold.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")
            || file.find("Tests") != std::string::npos || file.find("TestSupport") != std::string::npos
            || file.find("Benchmark") != std::string::npos || file.find("Fuzz") != std::string::npos
            || entry.path().string().find("/testdata/") != std::string::npos)
            continue;
        std::ifstream stream(entry.path());
        for (std::string line; std::getline(stream, line);) {
            if (line.find(":") == std::string::npos || line.find('"') == std::string::npos)
                continue;
            for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
                std::string name = (*it)[1];
                if (notBeacons.contains(name))
                    continue;
                if (auto prefix = prefixes.find(name); prefix != prefixes.end()) {
                    for (auto& suffix : prefix->second)
                        names.insert(name + suffix);
                    continue;
                }
                names.insert(name);
            }
        }
    }
    // The share sheets' beacons, one per service and subject.
    for (auto* activity : { platform::ActivityTypePostToFacebook, platform::ActivityTypePostToTwitter,
             platform::ActivityTypeMail, platform::ActivityTypeMessage }) {
        // The share sheet is asked for these names instead of relying on the scan. A pair without
        // a name adds "(none)", which then shows up as a name the list does not hold.
        for (auto* subject : { "tropical-image", "tropical-update", "severe" })
            names.insert(NRVShareSheet::beaconForActivity(activity, subject).value_or("(none)"));
    }
    return names;
}

} // namespace

// The service drops a name its list does not hold, so every name the code emits must be in the list
// that ships with the application (the page tests install lists of their own).
TEST(NRVBeaconService, TheShippedListHoldsEveryBeaconTheCodeEmits)
{
    platform::TestEnvironment env;
    std::ifstream stream(fs::path(NRV_APP_RESOURCES_DIR) / "NRVBeaconService.xml");
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string document((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    ASSERT_TRUE(reader->parseDocument(document));
    auto emitted = beaconNamesInTheCode();
    // Guards against a scan that finds nothing, as with a wrong folder: an empty set would pass
    // the check below.
    ASSERT_GT(emitted.size(), 200u);
    // Collected rather than checked one by one, so a failure shows every name at once.
    Strings missing;
    for (auto& name : emitted) {
        if (!reader->beacons().contains(name))
            missing.push_back(name);
    }
    EXPECT_EQ(missing, Strings {});
}
