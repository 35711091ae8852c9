/*
 * Drives the analytics service through simulated launches, stops and days, and checks the session
 * in memory and the files it leaves in a sandbox. Each test builds a Fixture, which prepares the
 * version data, fetches the service and starts the registry; foreground and background then stand
 * for the application's changes of state. The simulated clock moves only when a test advances it,
 * and the expected stamps count from 08:00:00 on 2025-06-15. Failures of assertions and of the
 * file system are provoked on purpose, to check what is logged and what survives.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/analytics/KZAnalyticsService.h"
#include "kzcore/services/demographics/KZExpectAssertion.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "kzcore/weather/KZLocation.h"
#include "platform/foundation/FileManager.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/values/JSON.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using platform::Value;
using Service = KZAnalyticsService;

// 86400 seconds.
constexpr double kDay = 24 * 3600.0;

// A file that is missing or does not parse marks the test as failed but returns null, so the
// remaining checks still run.
Value readJSON(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    auto value = platform::JSON::parse(text.str());
    EXPECT_TRUE(value) << path;
    return value.value_or(Value());
}

// A folder that does not exist gives an empty list, the same as an empty folder. The tests compare
// the result with lists in name order.
std::vector<std::string> namesIn(const fs::path& folder)
{
    return platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder).value_or(
        std::vector<std::string> {});
}

struct Fixture {
    // Declared before the service, so it is destroyed after the fixture lets go of its service
    // pointer.
    platform::TestEnvironment env;
    std::shared_ptr<Service> service;

    // The application has launched, so the registry runs, unless `launched` is false.
    explicit Fixture(const char* lastVersion = nullptr, bool launched = true)
    {
        // The bundle's version and the stored last version must be in place before the service is
        // fetched, because that also fetches the version service which compares them. No stored
        // version stands for a first launch.
        KZServiceTestBundle::install(env.sandbox(), "2.0");
        if (lastVersion)
            KZServiceDefaults::setObjectForKey(
                lastVersion, KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        service = Service::sharedInstance();
        // Runs before tracking is on, so this start opens no session.
        if (launched)
            foreground();
    }

    // Spelled out rather than taken from sessionsPath(), so a change of the location in the
    // service makes tests fail.
    fs::path sessions() const { return env.sandbox() / "Library" / "PrivateDocuments" / "analytics" / "sessions"; }

    // The application goes to the background: the registry's stop step runs at the next turn.
    void background()
    {
        KZServiceManager::sharedInstance()->stopServices();
        env.runUntilIdle();
    }
    void foreground() { KZServiceManager::sharedInstance()->startServices(); }

    // The session files of a day, in name order (settings left out).
    std::vector<Value> sessionsOf(const std::string& day) const
    {
        // Names with a counter sort before the plain one, as "-" precedes "." in ASCII:
        // "20250615080000-2.js" comes before "20250615080000.js". Within one second the later
        // session is thus first in the list.
        std::vector<Value> list;
        for (auto& name : namesIn(sessions() / day)) {
            if (name != Service::kSettingsFileName)
                list.push_back(readJSON(sessions() / day / name));
        }
        return list;
    }
};

TEST(KZAnalyticsService, TheFirstKeyOfTheOptionsTableChoosesTheOpenReason)
{
    using namespace platform;
    struct Case {
        Value options;
        const char* open;
        // The key expected to carry the option's value; null means that neither "url" nor "app"
        // may appear.
        const char* extraKey;
        const char* extraValue;
    };
    // The first three rows hold no known key and give the foreground reason. A row with two
    // options names the losing one first, so a choice by the order of writing would fail.
    const Case cases[] = {
        { Value(), "FG", nullptr, nullptr },
        { Value::makeDictionary(), "FG", nullptr, nullptr },
        { Value::makeDictionary({ { "unrelated", 1 } }), "FG", nullptr, nullptr },
        { Value::makeDictionary({ { "LAUNCH", "LAUNCH" }, { "FIRST-TIME", "FIRST-TIME" } }), "FIRST-TIME", nullptr,
            nullptr },
        { Value::makeDictionary({ { UIApplicationLaunchOptionsURLKey, "nrv://x" }, { "UPGRADE", "UPGRADE" } }),
            "UPGRADE", nullptr, nullptr },
        { Value::makeDictionary({ { UIApplicationLaunchOptionsURLKey, "nrv://x" }, { "LAUNCH", 1 } }), "LAUNCH",
            nullptr, nullptr },
        { Value::makeDictionary({ { UIApplicationLaunchOptionsSourceApplicationKey, "com.example.mail" },
              { UIApplicationLaunchOptionsURLKey, "nrv://inseason/pollen" } }),
            "URL", "url", "nrv://inseason/pollen" },
        { Value::makeDictionary({ { UIApplicationLaunchOptionsRemoteNotificationKey, Value::makeDictionary() },
              { UIApplicationLaunchOptionsSourceApplicationKey, "com.example.mail" } }),
            "APP", "app", "com.example.mail" },
        { Value::makeDictionary({ { Service::UIApplicationLaunchOptionsLocalNotificationKey, 1 },
              { UIApplicationLaunchOptionsRemoteNotificationKey, Value::makeDictionary() } }),
            "PUSH", nullptr, nullptr },
        { Value::makeDictionary({ { Service::UIApplicationLaunchOptionsLocationKey, true },
              { Service::UIApplicationLaunchOptionsLocalNotificationKey, 1 } }),
            "LOCAL", nullptr, nullptr },
        { Value::makeDictionary({ { Service::UIApplicationLaunchOptionsNewsstandDownloadsKey, 1 },
              { Service::UIApplicationLaunchOptionsLocationKey, true } }),
            "GPS", nullptr, nullptr },
        { Value::makeDictionary({ { Service::UIApplicationLaunchOptionsNewsstandDownloadsKey, 1 } }), "NEWS", nullptr,
            nullptr },
    };
    Fixture f;
    // Opens a session of its own. Each start in the loop writes the session before it, so what is
    // examined is always a new session with its opening record alone.
    f.service->startTrackingAnalytics();
    for (auto& c : cases) {
        f.service->startSession(c.options);
        auto session = f.service->currentSession();
        ASSERT_TRUE(session);
        ASSERT_EQ(1u, session->size());
        auto& open = (*session)[0];
        EXPECT_EQ(Value(c.open), open["open"]) << c.open;
        EXPECT_EQ(Value("08:00:00"), open["time"]) << "local time of the start";
        for (auto* key : { "url", "app" }) {
            // Both keys are tested on every row, so a value carried along under the wrong reason
            // is noticed too.
            if (c.extraKey && std::string(key) == c.extraKey)
                EXPECT_EQ(Value(c.extraValue), open[key]) << c.open;
            else
                EXPECT_FALSE(open.contains(key)) << c.open << " " << key;
        }
    }
}

TEST(KZAnalyticsService, TheFirstSessionSaysWhetherThisLaunchIsTheFirstOrFollowsAnUpgrade)
{
    // Compared with the bundle version "2.0" that the fixture installs: none stored, an older one,
    // the same one.
    const std::pair<const char*, const char*> cases[] = {
        { nullptr, "FIRST-TIME" },
        { "1.0", "UPGRADE" },
        { "2.0", "LAUNCH" },
    };
    for (auto& [lastVersion, reason] : cases) {
        // A new fixture for each row, because tracking cannot be switched off again once it is on.
        Fixture f(lastVersion);
        EXPECT_FALSE(f.service->currentSession()) << "nothing is recorded before tracking is on";
        f.service->startTrackingAnalytics();
        auto session = f.service->currentSession();
        ASSERT_TRUE(session);
        EXPECT_EQ(Value(reason), (*session)[0]["open"]);

        f.env.advanceClock(5);
        f.service->startTrackingAnalytics();
        EXPECT_EQ(1u, f.service->currentSession()->size()) << "a second switch-on does nothing";
    }
}

TEST(KZAnalyticsService, ASessionListsItsEventsInOrderAndTimesItsPages)
{
    Fixture f;
    f.service->startTrackingAnalytics();
    auto location = std::make_shared<KZLocation>();
    // Key and type give the identifier "USNY0996:1" expected in the file below.
    location->setValueForKey("USNY0996", "key");
    location->setValueForKey(1, "type");

    f.env.advanceClock(2);
    // "viewPage" clashes with the record's own key on purpose: the page name must win, while "tab"
    // is kept.
    auto extra = Value::makeDictionary({ { "viewPage", "from the caller" }, { "tab", "weather" } });
    f.service->pageViewedLocationOtherData("now", location, extra);
    f.env.advanceClock(10);
    f.service->actionPerformedOtherData(
        "refresh", Value::makeDictionary({ { "action", "x" }, { "source", "header" } }));
    // The first page has now been open for 10 + 20.4 = 30.4 seconds, written as "30". The 2
    // seconds before it count only for the session.
    f.env.advanceClock(20.4);
    f.service->pageViewedLocationIdOtherData("maps", "USGA0028:1", Value());
    // Total and content length are equal, the limit that the check still allows. Neither the video
    // nor the article ends the "maps" page.
    f.service
        ->videoViewedWithNameTotalDurationContentDurationNumberOfAdsContentViewedNumberOfAdsViewedAdsViewTimeOtherData(
            "storm", 90, 90, 2, 45.5, 1, 15, Value());
    f.service->newsArticleViewedWithNameViewTimeNumberOfAdsOtherData("hurricane", 12.5, 3, Value());
    // The "maps" page ends with the session after 7.6 seconds, written as "8". The session itself
    // lasted 2 + 10 + 20.4 + 7.6 = 40 seconds.
    f.env.advanceClock(7.6);
    f.service->adClicked();
    f.background();

    EXPECT_FALSE(f.service->currentSession());
    auto written = f.sessionsOf("2025-06-15");
    ASSERT_EQ(1u, written.size());
    // Durations measured by the service are texts, while the lengths and counts handed in stay
    // numbers. Each page's duration stands in its own record, although it was added after later
    // events.
    auto expected = platform::JSON::parse(R"([
        {"open": "FIRST-TIME", "time": "08:00:00"},
        {"viewPage": "now", "tab": "weather", "location": "USNY0996:1", "duration": "30"},
        {"action": "refresh", "source": "header"},
        {"viewPage": "maps", "location": "USGA0028:1", "duration": "8"},
        {"video": "storm", "totalLength": 90, "contentLength": 90, "numberOfAds": 2,
         "contentViewingTime": 45.5, "adsViewed": 1, "adViewingTime": 15},
        {"action": "hurricane", "articleReadingTime": 12.5, "numberOfAds": 3},
        {"close": "AD-CLICK", "duration": "40"}
    ])");
    EXPECT_EQ(*expected, written[0]);
    EXPECT_EQ(Value(extra), Value::makeDictionary({ { "viewPage", "from the caller" }, { "tab", "weather" } }))
        << "the caller's extra data is never changed";

    // The next session starts fresh: no page carried over, no ad click.
    f.foreground();
    f.env.advanceClock(1);
    f.background();
    written = f.sessionsOf("2025-06-15");
    ASSERT_EQ(2u, written.size());
    // The second session began at 08:00:40, so its file sorts after the first and is found at
    // index 1.
    EXPECT_EQ(*platform::JSON::parse(R"([{"open": "FG", "time": "08:00:40"}, {"close": "BG", "duration": "1"}])"),
        written[1]);
}

TEST(KZAnalyticsService, EventsAreCheckedOnlyWhileTrackingIsOn)
{
    Fixture f;
    auto& s = *f.service;
    // Builds a deferred call. The arguments are copied into it, as it runs twice, long after this
    // helper has returned.
    auto video = [&s](std::optional<std::string> name, double total, double content, double viewed, double adsTime) {
        return [=, &s] {
            s.videoViewedWithNameTotalDurationContentDurationNumberOfAdsContentViewedNumberOfAdsViewedAdsViewTimeOtherData(
                name, total, content, 0, viewed, 0, adsTime, Value());
        };
    };
    // Each call breaks one rule and keeps the others, so the expected text shows which check
    // fired. The same list runs with tracking off and then on.
    const std::pair<std::function<void()>, const char*> checks[] = {
        { [&] { s.pageViewedLocationIdOtherData(std::nullopt, "a:1", Value()); }, "Page name cannot be nil" },
        { [&] { s.pageViewedLocationIdOtherData("", "a:1", Value()); }, "Page name cannot be empty" },
        { [&] { s.pageViewedLocationIdOtherData("now", std::nullopt, Value()); }, "Location ID cannot be nil" },
        { [&] { s.pageViewedLocationIdOtherData("now", "", Value()); }, "Location ID cannot be empty" },
        { [&] { s.actionPerformedOtherData(std::nullopt, Value()); }, "Action name cannot be nil" },
        { [&] { s.actionPerformedOtherData("", Value()); }, "Action name cannot be empty" },
        { video(std::nullopt, 10, 5, 0, 0), "Video name cannot be nil" },
        { video("", 10, 5, 0, 0), "Video name cannot be empty" },
        { video("v", 0, 5, 0, 0), "Total duration must be greater than zero" },
        { video("v", 10, 0, 0, 0), "Content duration must be greater than zero" },
        { video("v", 10, 10.5, 0, 0), "Content duration cannot be greater than total duration" },
        { video("v", 10, 5, -1, 0), "Content view time must be greater than or equal to zero" },
        { video("v", 10, 5, 0, -0.5), "Ads View Time viewed must be greater than or equal to zero" },
        { [&] { s.newsArticleViewedWithNameViewTimeNumberOfAdsOtherData(std::nullopt, 1, 0, Value()); },
            "Article name cannot be nil" },
        { [&] { s.newsArticleViewedWithNameViewTimeNumberOfAdsOtherData("", 1, 0, Value()); },
            "Article name cannot be empty" },
        { [&] { s.newsArticleViewedWithNameViewTimeNumberOfAdsOtherData("a", 0, 0, Value()); },
            "View Time must be greater than zero" },
    };
    for (auto& [call, text] : checks)
        EXPECT_NO_THROW(call()) << "tracking off: " << text;
    // The one check made with tracking off: the location is tested before the call is passed on to
    // the method that looks at the flag.
    expectAssertion([&] { s.pageViewedLocationOtherData("now", nullptr, Value()); }, "Location cannot be nil");

    s.startTrackingAnalytics();
    for (auto& [call, text] : checks)
        expectAssertion(call, text);
    // The record left is the opening one from the switch-on.
    EXPECT_EQ(1u, s.currentSession()->size()) << "a failed check records nothing";
}

TEST(KZAnalyticsService, SessionFilesAndTheDaysSettingsOverSimulatedDays)
{
    // Not launched yet, so tracking opens its session first and the registry's start then meets an
    // open session.
    Fixture f(nullptr, false);
    struct Provider : KZAnalyticsDataProvider {
        // Read at every request, so changing it between sessions shows when a settings file was
        // made.
        Value::Dictionary answer;
        std::optional<Value::Dictionary> analyticsDataForCategory(const std::string&) override { return answer; }
    };
    auto units = std::make_shared<Provider>();
    units->answer.set("units", "imperial");
    f.service->registerDataProviderForCategory(units, "settings");
    // Must precede the foreground call: this session has to be open when the registry starts.
    f.service->startTrackingAnalytics();
    f.foreground();
    auto firstDay = f.sessions() / "2025-06-15";
    EXPECT_EQ(std::vector<std::string>({ "20250615080000.js", "settings.js" }), namesIn(firstDay))
        << "the session that tracking opened is written when the registry opens the next";

    f.env.advanceClock(3600);
    // Changed before the second session is written. The day's settings file exists by then, so the
    // new value must not reach it.
    units->answer.set("units", "metric");
    f.background();
    EXPECT_EQ(
        std::vector<std::string>({ "20250615080000-2.js", "20250615080000.js", "settings.js" }), namesIn(firstDay))
        << "the registry's session began in the same second and gets a name of its own";
    auto sessionsOfFirstDay = f.sessionsOf("2025-06-15");
    ASSERT_EQ(2u, sessionsOfFirstDay.size());
    // Index 0 is the file with the counter, the registry's session, which ran for the hour
    // advanced above. The session that tracking opened is at index 1.
    EXPECT_EQ(Value("FG"), sessionsOfFirstDay[0][0]["open"]);
    EXPECT_EQ(Value("3600"), sessionsOfFirstDay[0][1]["duration"]);
    EXPECT_EQ(Value("FIRST-TIME"), sessionsOfFirstDay[1][0]["open"]);
    EXPECT_EQ(*platform::JSON::parse(R"({"settings": {"units": "imperial"}})"), readJSON(firstDay / "settings.js"))
        << "the settings stay as the day's first session found them";

    // 23:30 local; the session ends after midnight and is filed under the day it began.
    f.env.advanceClock(14.5 * 3600);
    f.foreground();
    f.env.advanceClock(3600);
    f.background();
    EXPECT_EQ(3u, f.sessionsOf("2025-06-15").size());
    // The clock now shows 00:30 on the 16th, but no session has begun on that day, so it has no
    // folder yet.
    EXPECT_FALSE(fs::exists(f.sessions() / "2025-06-16"));

    // A session on the next day gets its own folder and settings.
    f.foreground();
    // Starts and stops at the same moment, which is enough for a file. The new folder has no
    // settings, so the provider is asked again and answers "metric".
    f.background();
    EXPECT_EQ(1u, f.sessionsOf("2025-06-16").size());
    EXPECT_EQ(*platform::JSON::parse(R"({"settings": {"units": "metric"}})"),
        readJSON(f.sessions() / "2025-06-16" / "settings.js"));
}

TEST(KZAnalyticsService, NamesSessionsOfTheSameSecondApart)
{
    // The clock is never advanced here, so the three sessions share one stamp and only the counter
    // separates them.
    Fixture f;
    f.service->startTrackingAnalytics();
    f.background();
    for (int i = 0; i < 2; ++i) {
        f.foreground();
        f.background();
    }
    EXPECT_EQ(
        std::vector<std::string>({ "20250615080000-2.js", "20250615080000-3.js", "20250615080000.js", "settings.js" }),
        namesIn(f.sessions() / "2025-06-15"));
}

TEST(KZAnalyticsService, CleanUpKeepsTheLastThirtyDaysOfDayFoldersOnly)
{
    Fixture f;
    // With the clock on 2025-06-15 the limit is 2025-05-16, the first name here. The last name
    // lies in the future and stays as well.
    auto keep = { "2025-05-16", "2025-06-14", "2025-06-15", "2025-07-01" };
    // One reason each: a day past the limit, a year too old, sent although recent, no date at all,
    // a date without leading zeros, and a sent file rather than a folder.
    auto drop = { "2025-05-15", "2024-06-15", "2025-06-10-sent", "notes.txt", "2025-6-1", "settings.js-sent" };
    for (auto* name : keep)
        fs::create_directories(f.sessions() / name);
    for (auto* name : drop) {
        // A name with a dot becomes a file, the others become folders with something inside, so
        // removal has to cope with both.
        if (std::string(name).find('.') != std::string::npos)
            std::ofstream(f.sessions() / name) << "x";
        else
            fs::create_directories(f.sessions() / name / "inner");
    }

    f.background();
    // The four names to keep and the six to drop.
    EXPECT_EQ(10u, namesIn(f.sessions()).size()) << "with tracking off a stop removes nothing";

    f.foreground();
    f.service->startTrackingAnalytics();
    f.background();
    // The session just written went into the existing folder of 2025-06-15 and adds no name.
    EXPECT_EQ(std::vector<std::string>(keep.begin(), keep.end()), namesIn(f.sessions()));

    // Thirty-one days later the folder written today goes as well.
    f.env.advanceClock(31 * kDay);
    f.foreground();
    f.background();
    EXPECT_EQ(std::vector<std::string>({ "2025-07-01", "2025-07-16" }), namesIn(f.sessions()));
}

TEST(KZAnalyticsService, ASecondStopWritesNothing)
{
    Fixture f;
    f.service->startTrackingAnalytics();
    f.background();
    // The session file and the settings.
    EXPECT_EQ(2u, namesIn(f.sessions() / "2025-06-15").size());
    f.env.advanceClock(10);
    // A stray stop with no start since the last one.
    EXPECT_NO_THROW(f.service->serviceWillStop());
    EXPECT_EQ(2u, namesIn(f.sessions() / "2025-06-15").size());

    // Events with no session open go nowhere; a page viewed then does not spill into the next one.
    f.service->pageViewedLocationIdOtherData("now", "a:1", Value());
    f.service->actionPerformedOtherData("lost", Value());
    EXPECT_FALSE(f.service->currentSession());
    f.foreground();
    f.env.advanceClock(4);
    f.background();
    auto written = f.sessionsOf("2025-06-15");
    ASSERT_EQ(2u, written.size());
    // Only the opening and the closing record; the stray page and action left nothing behind.
    EXPECT_EQ(2u, written[1].size());
}

TEST(KZAnalyticsService, AnAdClickSeenWhileTrackingIsOffClosesTheNextWrittenSession)
{
    Fixture f;
    // Comes before tracking is on. The flag is kept and not cleared by the switch-on, only by the
    // first write.
    f.service->adClicked();
    f.service->startTrackingAnalytics();
    f.background();
    // Gives the second session a later stamp, so the files sort in the order of the sessions.
    f.env.advanceClock(60);
    f.foreground();
    f.background();
    auto written = f.sessionsOf("2025-06-15");
    ASSERT_EQ(2u, written.size());
    // With no events between, index 1 is the closing record.
    EXPECT_EQ(Value("AD-CLICK"), written[0][1]["close"]);
    EXPECT_EQ(Value("BG"), written[1][1]["close"]);
}

TEST(KZAnalyticsService, ProvidersMergeByCategoryInRegistrationOrder)
{
    Fixture f;
    struct Provider : KZAnalyticsDataProvider {
        std::optional<Value::Dictionary> answer;
        explicit Provider(std::optional<Value::Dictionary> a)
            : answer(std::move(a))
        {
        }
        std::optional<Value::Dictionary> analyticsDataForCategory(const std::string& category) override
        {
            if (!answer)
                return std::nullopt;
            auto copy = *answer;
            // Echoes the category, so the merged result shows which one the service asked for.
            copy.set("asked", category);
            return copy;
        }
    };
    auto& s = *f.service;
    EXPECT_EQ(Value(Value::Dictionary()), Value(s.collateSettingsFromDataProviders()));

    auto first = std::make_shared<Provider>(Value::Dictionary { { "a", 1 }, { "b", 1 } });
    auto second = std::make_shared<Provider>(Value::Dictionary { { "b", 2 } });
    auto silent = std::make_shared<Provider>(std::nullopt);
    // Uses the interface's default answer, which adds nothing.
    auto base = std::make_shared<KZAnalyticsDataProvider>();
    s.registerDataProviderForCategory(first, "app");
    s.registerDataProviderForCategory(second, "app");
    // The repeated registration is logged and leaves the order alone, so the second provider still
    // comes last and its "b" wins.
    s.registerDataProviderForCategory(first, "app");
    s.registerDataProviderForCategory(silent, "app");
    s.registerDataProviderForCategory(base, "device");
    s.registerDataProviderForCategory(second, "gone");
    // Takes away the only provider of "gone", which must stay listed as an empty dictionary. The
    // next line names a category that was never filed and must not create it.
    s.deregisterDataProviderForCategory(second, "gone");
    s.deregisterDataProviderForCategory(second, "never filed");
    EXPECT_EQ(
        1u, f.env.log().count("Suplied data provider is already registered for category: app; ignoring request."));
    EXPECT_EQ(*platform::JSON::parse(R"({"app": {"a": 1, "b": 2, "asked": "app"}, "device": {}, "gone": {}})"),
        Value(s.collateSettingsFromDataProviders()));

    // Both methods check their arguments before they take the registry, so a failed call does not
    // leave it held for the next one.
    expectAssertion([&] { s.registerDataProviderForCategory(first, std::nullopt); }, "Category cannot be nil");
    expectAssertion([&] { s.registerDataProviderForCategory(first, ""); }, "Category cannot be empty");
    expectAssertion([&] { s.registerDataProviderForCategory(nullptr, "app"); }, "dataProvider cannot be nil");
    expectAssertion([&] { s.deregisterDataProviderForCategory(first, ""); }, "Category cannot be empty");
    expectAssertion([&] { s.deregisterDataProviderForCategory(nullptr, "app"); }, "dataProvider cannot be nil");
}

TEST(KZAnalyticsService, ValuesJSONCannotSayDoNotCostTheSessionItsFile)
{
    Fixture f;
    f.service->startTrackingAnalytics();
    // A date, bytes and a non-number stand beside a plain text, which must come through unchanged.
    auto extra = Value::makeDictionary({ { "when", platform::Date(0) }, { "bytes", Value(Value::Data { 1, 2 }) },
        { "ratio", std::nan("") }, { "kept", "yes" } });
    f.service->actionPerformedOtherData("odd", extra);
    f.service
        ->videoViewedWithNameTotalDurationContentDurationNumberOfAdsContentViewedNumberOfAdsViewedAdsViewTimeOtherData(
            "v", INFINITY, 10, 0, 0, 0, 0, Value());
    f.background();
    auto written = f.sessionsOf("2025-06-15");
    ASSERT_EQ(1u, written.size());
    // Index 0 is the opening record, so the action is at 1 and the video at 2.
    auto& action = written[0][1];
    EXPECT_EQ(Value("yes"), action["kept"]);
    EXPECT_EQ(Value("1970-01-01 00:00:00 +0000"), action["when"]);
    EXPECT_TRUE(action["bytes"].isNull());
    EXPECT_TRUE(action["ratio"].isNull());
    EXPECT_TRUE(written[0][2]["totalLength"].isNull());
}

TEST(KZAnalyticsService, FileFailuresAreLoggedAndTheCleanUpStillRuns)
{
    Fixture f;
    // Far past the limit, so its removal proves that the clean-up ran after the failure.
    fs::create_directories(f.sessions() / "2020-01-01");
    f.service->startTrackingAnalytics();
    // Set just before the stop, so it hits the creation of the day folder. The session is then
    // dropped, and the sessions folder ends up empty.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::CreateDirectory);
    f.background();
    EXPECT_TRUE(f.env.log().contains("Error creating directory: "));
    EXPECT_EQ(std::vector<std::string>(), namesIn(f.sessions()));

    f.foreground();
    // Hits the first write of the stop, which is the session file. The settings are written after
    // it and succeed, so that file stands alone in the folder.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::Write);
    f.background();
    EXPECT_TRUE(f.env.log().contains("Error writing session " + (f.sessions() / "2025-06-15").string()));
    EXPECT_EQ(std::vector<std::string>({ "settings.js" }), namesIn(f.sessions() / "2025-06-15"));
    EXPECT_FALSE(f.service->currentSession()) << "the session is gone whether or not it was written";

    // Starts the last part with no folders left from the steps above.
    fs::remove_all(f.sessions());
    f.foreground();
    // Fails each removal until it is taken off again, while the other operations keep working.
    platform::FileManager::defaultManager()->setFailureInjector(
        [](platform::FileManager::Operation operation, const fs::path&) -> std::optional<int> {
            if (operation == platform::FileManager::Operation::Remove)
                return 13;
            return std::nullopt;
        });
    // Marked as sent, so the clean-up must try to remove it; the refusal is logged and the entry
    // stays.
    fs::create_directories(f.sessions() / "old-sent");
    f.background();
    // Taken off before the final checks, so they run against a file manager without injected
    // failures.
    platform::FileManager::defaultManager()->setFailureInjector(nullptr);
    EXPECT_TRUE(f.env.log().contains("Error removing directory: " + (f.sessions() / "old-sent").string()));
    EXPECT_EQ(std::vector<std::string>({ "2025-06-15", "old-sent" }), namesIn(f.sessions()));
}

} // namespace
