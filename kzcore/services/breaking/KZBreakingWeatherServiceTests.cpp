/*
 * Runs the real service against a fake transport and a sandboxed bundle, and checks what it
 * publishes, logs and posts. Fixture installs the bundle, counts change notifications and, through
 * refreshWith, plays one download from request to response. The document and notice helpers build
 * the JSON. Many tests first have a good document accepted and then send others, because both
 * group expansion and the refusal rules depend on what was accepted before. Expected log lines
 * show at which step a document was refused.
 */
#include "kzcore/services/breaking/KZBreakingWeatherService.h"

#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::FakeTransport;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Written into the Info.plist by the fixture and compared with the requested address in
// refreshWith, so both must use this constant.
constexpr const char* kDocumentAddress = "http://127.0.0.1/kzcore/KZBreakingWeatherService/configuration.js";

// The services run with the shipped first copy and the document's address in the Info.plist; the
// first refresh has been answered with `firstDocument`.
struct Fixture {
    // The bundle and its Info.plist must be complete before the service is created, since it finds
    // its first copy and its address through them. No refresh is made here, so a test starts with
    // no request pending and issues its own.
    Fixture()
    {
        auto folder = KZServiceTestBundle::install(env.sandbox(), "1.0");
        // The real resource file is used, so the tests that expect no notices at the start depend
        // on its list being empty.
        std::filesystem::copy_file(
            std::filesystem::path(NRV_SOURCE_DIR) / "kzcore/resources/KZCore.bundle/KZBreakingWeatherService.js",
            folder / "KZCore.bundle/KZBreakingWeatherService.js");
        platform::Value::Dictionary info;
        info.set("CFBundleIdentifier", "com.norvane.tests");
        // The key is the service's class name and the value a list, here with one address.
        info.set("KZBreakingWeatherService", platform::Value::makeArray({ kDocumentAddress }));
        auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
        // The stream is a temporary, closed at the end of this statement, so the file is fully
        // written before the bundle path is set.
        std::ofstream(folder / "Info.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        platform::Bundle::setMainBundlePath(folder);
        // The block reads `service` when a notification arrives, not when it is registered, so it
        // compares with the instance assigned below.
        platform::NotificationCenter::defaultCenter()->addObserver(this,
            KZBreakingWeatherService::kKZBreakingWeatherServiceChangedNotification,
            [this](const platform::Notification& note) {
                EXPECT_EQ(note.object, service);
                ++changes;
            });
        service = KZBreakingWeatherService::sharedInstance();
    }
    // The observer block holds a plain pointer to the fixture, so it has to be removed before the
    // fixture goes away.
    ~Fixture() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

    // Refreshes and answers the request with the document; answers the number of change
    // notifications it caused.
    int refreshWith(const std::string& body)
    {
        // The difference is returned rather than the counter, so a test can refresh repeatedly
        // without resetting anything.
        int before = changes;
        service->refresh();
        // Lets the queued operation reach the transport. Without it there would be no pending
        // request to answer.
        env.runUntilIdle();
        // Exactly one request also shows that no earlier one was left unanswered, which would
        // otherwise receive this body.
        EXPECT_EQ(transport->pendingRequests().size(), 1u);
        EXPECT_EQ(transport->lastRequest()->url(), kDocumentAddress);
        transport->respondToNext({ 200, body, { { "Content-Type", "application/json" } }, 0, std::nullopt });
        // Runs the success block and the notification, so the count and the published state are
        // final when the caller looks.
        env.runUntilIdle();
        return changes - before;
    }

    Strings headlines(const KZBreakingWeatherService::Notices& notices)
    {
        Strings list;
        // A notice without a headline appears as "-" instead of being left out, so the list keeps
        // the number and order of the notices.
        for (auto& notice : notices)
            list.push_back(notice->headline().value_or("-"));
        return list;
    }

    // Declared first because `transport` is initialized from it. Members are destroyed in reverse
    // order, so the fixture lets go of the service and transport before the environment ends.
    TestEnvironment env;
    std::shared_ptr<FakeTransport> transport { env.transport() };
    std::shared_ptr<KZBreakingWeatherService> service;
    int changes { 0 };
};

// `groups` is spliced in right after the version, so it must begin with a comma when not empty.
// document("") gives {"version":"1.0","breakingWeather":[]}, a valid document without notices.
std::string document(const std::string& notices, const std::string& groups = "", const char* version = "1.0")
{
    return platform::format(R"({"version":"%s"%s,"breakingWeather":[%s]})", version, groups, notices);
}

// `countries` is inserted as raw JSON, so a test can pass a malformed or empty list such as [] to
// have the notice refused.
std::string notice(const std::string& headline, const std::string& countries)
{
    return platform::format(R"({"countries":%s,"text":[{"language":"en","headline":"%s"}]})", countries, headline);
}

TEST(KZBreakingWeatherService, StartsFromItsFirstCopyAndRefreshesEveryFiveMinutes)
{
    Fixture f;
    EXPECT_EQ(f.service->name(), "KZ Breaking Weather Service");
    EXPECT_TRUE(f.service->breakingWeather()->empty());
    EXPECT_TRUE(f.service->breakingWeatherForCurrentCountry().empty());
    EXPECT_FALSE(f.env.log().contains("Unable to load default configuration"));

    // Starting the services makes the first request at once, without waiting for the five minutes
    // to pass.
    KZServiceManager::sharedInstance()->startServices();
    f.env.runUntilIdle();
    ASSERT_EQ(f.transport->requestCount(), 1u);
    EXPECT_EQ(f.transport->lastRequest()->url(), kDocumentAddress);
    EXPECT_TRUE(f.env.log().contains("Refreshing KZ Breaking Weather Service"));
    // The first download is made to fail so that the next step shows two things: the failure posts
    // nothing, and the schedule goes on.
    f.transport->fail(f.transport->lastRequest()->identifier);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Error retrieving "));
    EXPECT_EQ(f.changes, 0);

    // 300 seconds is the "5m" of the refresh rule, so a second request is due exactly now.
    f.env.fastForwardBy(300);
    EXPECT_EQ(f.transport->requestCount(), 2u);
    f.transport->respondToNext(
        { 200, document(notice("Heat", R"(["US"])")), { { "Content-Type", "application/json" } }, 0, std::nullopt });
    f.env.runUntilIdle();
    // The notice lists only US, so this also relies on the test environment's locale having US as
    // its region.
    EXPECT_EQ(f.headlines(f.service->breakingWeatherForCurrentCountry()), Strings { "Heat" });
}

TEST(KZBreakingWeatherService, AnswersTheNoticesListingACountry)
{
    Fixture f;
    // Four notices give one change, as the notification is posted per document.
    EXPECT_EQ(f.refreshWith(document(notice("Everywhere", R"(["GLOBAL"])") + "," + notice("Heat", R"(["US","CA"])")
                  + "," + notice("Snow", R"(["CA"])") + "," + notice("Flood", R"(["us"])"))),
        1);
    // "us" is upper-cased and finds "Heat". "Flood" lists "us" in lower case and is not matched,
    // and "Everywhere" is not added for a real country.
    EXPECT_EQ(f.headlines(f.service->breakingWeatherForCountry("us")), (Strings { "Heat" }));
    EXPECT_EQ(f.headlines(f.service->breakingWeatherForCountry("CA")), (Strings { "Heat", "Snow" }));
    EXPECT_EQ(f.headlines(f.service->breakingWeatherForCountry("global")), (Strings { "Everywhere" }));
    EXPECT_TRUE(f.service->breakingWeatherForCountry("FR").empty());
    EXPECT_THROW(f.service->breakingWeatherForCountry(std::nullopt), platform::AssertionFailure);
}

TEST(KZBreakingWeatherService, ADocumentIsTakenWholeOrNotAtAll)
{
    Fixture f;
    std::string groups = R"(,"customCountries":[{"id":"EU","countries":["FR","DE"]}])";
    // Sets the state that the refused documents below must leave untouched: the notice "Heat" and
    // the group EU.
    ASSERT_EQ(f.refreshWith(document(notice("Heat", R"(["US"])"), groups)), 1);
    ASSERT_EQ(f.service->customCountries()->count("EU"), 1u);

    struct Case {
        std::string document;
        const char* logLine;
        Strings errors;
    };
    // The document with an "errors" text comes last on purpose. Refusals over groups or notices do
    // not touch the stored errors, so "server down" would remain and fail such a case if it came
    // after. The first case puts a good notice before the bad one, to show that the good one is
    // not kept.
    const Case cases[] = {
        { document(notice("Good", R"(["US"])") + "," + notice("Bad", "[]")), "Bad Breaking Weather Node", {} },
        { document(notice("Good", R"(["US"])"), R"(,"customCountries":[{"id":"X","countries":[]}])"),
            "Error loading custom countries", {} },
        { document(notice("Good", R"(["US"])"), R"(,"customStates":[{"id":7,"states":["GA"]}])"),
            "Error loading custom states", {} },
        { R"({"version":"1.0","breakingWeather":{}})", "Error loading breaking weather", {} },
        { "[]", "Error processing JSON", {} },
        { document(notice("Good", R"(["US"])"), "", "0.9"), "Version number is bad", {} },
        { document(notice("Good", R"(["US"])"), R"(,"errors":["server down"])"), "Found error property",
            { "server down" } },
    };
    for (auto& c : cases) {
        // The accepted document above logged its notification, and earlier cases logged their
        // refusals. Without clearing, those lines would answer for this case.
        f.env.log().clear();
        EXPECT_EQ(f.refreshWith(c.document), 0) << c.document << ": a refused document posts nothing";
        EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.document;
        EXPECT_FALSE(f.env.log().contains("Sending Breaking Weather Change Notification")) << c.document;
        EXPECT_EQ(f.headlines(*f.service->breakingWeather()), Strings { "Heat" }) << c.document;
        EXPECT_EQ(f.service->customCountries()->count("EU"), 1u) << c.document;
        EXPECT_EQ(f.service->errors(), c.errors) << c.document;
    }
}

TEST(KZBreakingWeatherService, GroupsExpandThroughTheGroupsOfTheDocumentAcceptedBefore)
{
    Fixture f;
    // No groups are published yet, so "eu" finds nothing and stays as written, lower case
    // included, although EU is defined beside it. Without notices before or after, nothing is
    // posted.
    ASSERT_EQ(f.refreshWith(document("", R"(,"customCountries":[{"id":"EU","countries":["FR","DE"]},
                                             {"id":"ALPS","countries":["eu","CH"]}])")),
        0);
    EXPECT_EQ(f.service->customCountries()->at("ALPS"), (Strings { "eu", "CH" })) << "no group of the same document";

    // ALPS finds "eu" in the first document's groups and becomes FR, DE, CH. The notice then uses
    // this document's groups: "alps" gives those three, and "eu", no longer defined, stays itself.
    ASSERT_EQ(f.refreshWith(document(notice("Foehn", R"(["alps","eu"])"),
                  R"(,"customCountries":[{"id":"ALPS","countries":["eu","CH"]}],
                     "customStates":[{"id":"SOUTH","states":["GA","FL"]}])")),
        1);
    EXPECT_EQ(f.service->customCountries()->at("ALPS"), (Strings { "FR", "DE", "CH" }));
    auto notices = f.service->breakingWeather();
    ASSERT_EQ(notices->size(), 1u);
    EXPECT_EQ(notices->front()->countries(), (Strings { "FR", "DE", "CH", "eu" }))
        << "a notice expands through its own document's groups, where EU is gone";
    EXPECT_EQ(f.service->customStates()->at("SOUTH"), (Strings { "GA", "FL" }));
}

TEST(KZBreakingWeatherService, ChangesArePostedWhenThereAreNoticesOrWereSome)
{
    Fixture f;
    // The sequence goes through the combinations of before and after: none to none is silent, none
    // to some posts, the same notices again post, some to none posts, and none to none is silent
    // again.
    EXPECT_EQ(f.refreshWith(document("")), 0);
    EXPECT_EQ(f.refreshWith(document("")), 0);
    EXPECT_EQ(f.refreshWith(document(notice("Heat", R"(["US"])"))), 1);
    EXPECT_EQ(f.refreshWith(document(notice("Heat", R"(["US"])"))), 1);
    EXPECT_EQ(f.refreshWith(R"({"version":"1.0"})"), 1) << "a document without notices empties the list";
    EXPECT_TRUE(f.service->breakingWeather()->empty());
    EXPECT_EQ(f.refreshWith(document("")), 0);
    EXPECT_TRUE(f.env.log().contains("Sending Breaking Weather Change Notification"));
}

TEST(KZBreakingWeatherService, FoldedListsAndLongMembersAreBoundedToo)
{
    Fixture f;
    constexpr size_t limit = KZBreakingWeather::kMaximumExpandedEntries;
    // One group of `limit` members, one of them `fold`, takes in a document's group of the previous one.
    auto bigGroup = [&](const char* fold) {
        std::string members = std::string("[\"") + fold + "\"";
        for (size_t i = 1; i < limit; ++i)
            members += ",\"C" + std::to_string(i) + "\"";
        return R"(,"customCountries":[{"id":"G","countries":)" + members + "]}]";
    };
    for (const char* fold : { "GLOBAL", "NON-US" }) {
        // The result is not checked because it differs between rounds: 0 in the first, when there
        // were no notices, and 1 in the second, when "Keep" from the round before is removed.
        f.refreshWith(document("", bigGroup(fold)));
        ASSERT_EQ(f.service->customCountries()->at("G").size(), limit);
        // Groups and notices are counted separately, so a group of 100,000 members and a notice
        // expanding to 100,000 entries both just fit.
        ASSERT_EQ(f.refreshWith(document(notice("Keep", R"(["G"])"), bigGroup(fold))), 1) << fold;
        // Each notice folds to one entry, yet each expanded to the whole group first.
        f.env.log().clear();
        // Notice A uses up the whole allowance and B would take the total to 200,000. Counting
        // after folding would see two entries and let the document through.
        EXPECT_EQ(f.refreshWith(document(notice("A", R"(["G"])") + "," + notice("B", R"(["G"])"), bigGroup(fold))), 0)
            << fold;
        EXPECT_TRUE(f.env.log().contains("Custom groups expand to more than 100000 entries")) << fold;
        EXPECT_EQ(f.headlines(*f.service->breakingWeather()), Strings { "Keep" }) << fold;
        // The kept notice holds the one folded entry, which confirms that folding took place
        // although the full expansion was counted.
        ASSERT_EQ(f.service->breakingWeather()->front()->countries(), Strings { fold });
    }

    // A member longer than any code refuses the document; one at the length is kept.
    auto member = [](size_t length) {
        return R"(,"customCountries":[{"id":"L","countries":[")" + std::string(length, 'x') + R"("]}])";
    };
    const size_t longest = KZBreakingWeather::kMaximumGroupMemberLength;
    // The group is named by a notice too, so a member of the full 64 bytes is shown to pass
    // through both expansions.
    ASSERT_EQ(f.refreshWith(document(notice("Kept", R"(["L"])"), member(longest))), 1);
    ASSERT_EQ(f.service->customCountries()->at("L"), Strings { std::string(longest, 'x') });
    // One byte over the limit tests the boundary, and a million bytes a text far beyond any code.
    for (size_t length : { longest + 1, size_t(1000000) }) {
        f.env.log().clear();
        EXPECT_EQ(f.refreshWith(document(notice("Many", R"(["L"])"), member(length))), 0) << length;
        EXPECT_TRUE(f.env.log().contains("Error loading custom countries")) << length;
        EXPECT_EQ(f.headlines(*f.service->breakingWeather()), Strings { "Kept" }) << length;
        EXPECT_EQ(f.service->customCountries()->at("L"), Strings { std::string(longest, 'x') }) << length;
    }
}

} // namespace

// Repeats a modest group of 1,000 members until the total passes the limit, in one list, in
// states, across notices and across groups, and checks that what was accepted before survives.
TEST(KZBreakingWeatherService, GroupsNamedOverAndOverAreBoundedInAll)
{
    Fixture f;
    // A group of 1,000 members, named `times` times in a list.
    auto names = [](const char* name, size_t times) {
        std::string list = "[";
        for (size_t i = 0; i < times; ++i)
            list += std::string(i ? "," : "") + "\"" + name + "\"";
        return list + "]";
    };
    std::string members = "[";
    for (size_t i = 0; i < 1000; ++i)
        members += std::string(i ? "," : "") + "\"C" + std::to_string(i) + "\"";
    members += "]";
    // Countries and states both call their group BIG. They are kept in separate maps, so the same
    // name does not clash.
    auto groups = R"(,"customCountries":[{"id":"BIG","countries":)" + members
        + R"(}],"customStates":[{"id":"BIG","states":)" + members + "}]";
    // Publishes BIG, and the accepted document after it does so again, so that the last refused
    // document can build groups out of it.
    ASSERT_EQ(f.refreshWith(document(notice("Big", names("BIG", 1)), groups)), 1);
    constexpr size_t limit = KZBreakingWeather::kMaximumExpandedEntries;
    // The cases divide the limit by 1,000 to get a number of names. With a remainder, the "Edge"
    // document would stop short of the exact limit.
    static_assert(limit % 1000 == 0);

    // Right up to the limit a document is taken whole.
    ASSERT_EQ(f.refreshWith(document(
                  notice("Edge", names("BIG", limit / 1000 - 1)) + "," + notice("Next", names("BIG", 1)), groups)),
        1);
    auto notices = f.service->breakingWeather();
    ASSERT_EQ(notices->size(), 2u);
    // 99 names of 1,000 members give 99,000 entries. The same codes repeat 99 times, so duplicates
    // are kept and counted.
    EXPECT_EQ(notices->front()->countries().size(), limit - 1000);
    EXPECT_EQ(notices->front()->countries().back(), "C999");

    // Each of these comes to 101 names of a 1,000-member group, so 101,000 entries. Where the load
    // is split, it is 51 and 50 names: either part alone would be accepted, and only the shared
    // total refuses them.
    const std::string refused[] = {
        // One list past it.
        document(notice("One", names("BIG", limit / 1000 + 1)), groups),
        // Its states past it.
        document(R"({"countries":["US"],"states":)" + names("BIG", limit / 1000 + 1) + "}", groups),
        // Notices each within it, together past it.
        document(notice("A", names("BIG", limit / 2000 + 1)) + "," + notice("B", names("BIG", limit / 2000)), groups),
        // Groups naming the previous document's group, together past it.
        document("",
            R"(,"customCountries":[{"id":"X","countries":)" + names("BIG", limit / 2000) + R"(},{"id":"Y","countries":)"
                + names("BIG", limit / 2000 + 1) + "}]"),
    };
    for (auto& text : refused) {
        f.env.log().clear();
        f.refreshWith(text);
        EXPECT_TRUE(f.env.log().contains("Custom groups expand to more than 100000 entries")) << text.substr(0, 200);
        // A refused document changes nothing, so the cases do not affect one another and all meet
        // the same "Edge" and "Next".
        EXPECT_EQ(f.headlines(*f.service->breakingWeather()), (Strings { "Edge", "Next" })) << text.substr(0, 200);
        // Matters for the last document, whose group X was within the limit by itself. It must not
        // be published when Y fails.
        EXPECT_EQ(f.service->customCountries()->count("X"), 0u);
    }
}
