/*
 * Checks how throttle documents are accepted or refused, how the dice is drawn, kept and compared,
 * and what an upgrade clears. The fixture installs a bundle without a shipped document and counts
 * update notifications; start() fetches the service separately, so a test can first plant defaults
 * or a cached document for it to find. Most decisions are checked with dice values set by hand,
 * and the draw itself with a seeded random source. Later tests cover the older keys, the shipped
 * first copy and the assertions.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/refresh/KZAbstractTimeBasedRefreshRule.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Exception.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/intl/SeededRandomSource.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::TestEnvironment;

platform::Value json(std::string_view text) { return *platform::JSON::parse(text); }

// A throttle service with no first copy, so each test starts from its own document.
struct Fixture {
    // Declared first, so it is destroyed last, after the service pointer has been released.
    TestEnvironment env;
    std::shared_ptr<KZThrottleService> service;
    int notifications { 0 };
    // The service is not made here: the upgrade tests need to write defaults before its
    // constructor reads them.
    explicit Fixture(const char* running = "1.0") { KZServiceTestBundle::install(env.sandbox(), running); }
    // The observer's lambda captures this and must not outlive the fixture.
    ~Fixture() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
    std::shared_ptr<KZThrottleService> start()
    {
        service = KZThrottleService::sharedInstance();
        platform::NotificationCenter::defaultCenter()->addObserver(
            this, KZThrottleService::kKZThrottleServiceUpdatedNotification, [this](auto&) { ++notifications; },
            service.get());
        return service;
    }
    // Writes under the key the service itself uses, so the next question finds a stored value and
    // draws nothing.
    void setDice(const char* action, int64_t value)
    {
        KZServiceDefaults::setObjectForKey(value, KZThrottleService::throttleValueKeyForAction(action));
    }
};

TEST(KZThrottleService, AcceptsOrRefusesWholeDocuments)
{
    Fixture f;
    auto service = f.start();
    // Puts a known document in force; a refusal has to leave this one standing.
    ASSERT_TRUE(service->updateServiceWithJSON(json(R"({"throttles":[{"name":"rateMe","percentageEnabled":50}]})")));
    EXPECT_EQ(1, f.notifications);

    struct Case {
        const char* what;
        const char* document;
        bool isAccepted;
        std::vector<std::pair<std::string, uint32_t>> throttles;
        const char* logLine;
    };
    // Expected throttles are listed in name order, since they are compared with the contents of a
    // sorted map. In the fourth case " high " is trimmed to "high", 150 falls back to 0 and the
    // text "40" reads as 40.
    const std::vector<Case> cases = {
        { "empty list", R"({"throttles":[]})", true, {}, nullptr },
        { "no list", R"({"version":"1.0"})", true, {}, nullptr },
        { "the later of two names counts",
            R"({"throttles":[{"name":"rateMe","percentageEnabled":10},{"name":"rateMe","percentageEnabled":90}]})",
            true, { { "rateMe", 90 } }, nullptr },
        { "out of range and text percentages",
            R"({"throttles":[{"name":" high ","percentageEnabled":150},{"name":"text","percentageEnabled":"40"}]})",
            true, { { "high", 0 }, { "text", 40 } }, "Value 150 greater than maximum 100; using default 0" },
        { "an element without a name", R"({"throttles":[{"name":"ok","percentageEnabled":5},{"percentageEnabled":5}]})",
            false, {}, "Bad Throttle Node" },
        { "a blank name", R"({"throttles":[{"name":"  ","percentageEnabled":5}]})", false, {}, "Bad Throttle Node" },
        { "an element that is no object", R"({"throttles":[7]})", false, {}, "Object must be an NSDictionary" },
        { "a list that is no array", R"({"throttles":{"name":"rateMe"}})", false, {},
            "Expected throttles to be an array" },
    };
    // Tracks what the service should hold after each case: the new list when accepted, the
    // previous one when refused.
    std::vector<std::pair<std::string, uint32_t>> inForce { { "rateMe", 50 } };
    for (auto& c : cases) {
        f.env.log().clear();
        // Read anew in each pass, so the extra update that restores a document at the end of a
        // pass does not disturb the count.
        int before = f.notifications;
        EXPECT_EQ(c.isAccepted, service->updateServiceWithJSON(json(c.document))) << c.what;
        // Even an accepted empty document is announced; a refused one is not.
        EXPECT_EQ(before + (c.isAccepted ? 1 : 0), f.notifications) << c.what;
        if (c.isAccepted) {
            inForce = c.throttles;
        } else {
            EXPECT_TRUE(f.env.log().contains("Error loading throttles")) << c.what;
        }
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.what;
        }
        std::vector<std::pair<std::string, uint32_t>> actual;
        for (auto& [name, throttle] : *service->throttles())
            actual.emplace_back(name, throttle->percentageEnabled());
        EXPECT_EQ(inForce, actual) << c.what;
        // Restore a known document for the next refusal to keep.
        if (c.isAccepted && c.throttles.empty()) {
            service->updateServiceWithJSON(json(R"({"throttles":[{"name":"rateMe","percentageEnabled":50}]})"));
            inForce = { { "rateMe", 50 } };
        }
    }
}

TEST(KZThrottleService, TheDiceDecidesAgainstThePercentage)
{
    Fixture f;
    auto service = f.start();
    service->updateServiceWithJSON(json(R"({"throttles":[
        {"name":"none","percentageEnabled":0},{"name":"one","percentageEnabled":1},
        {"name":"most","percentageEnabled":99},{"name":"all","percentageEnabled":100}]})"));
    struct Case {
        int64_t dice;
        bool none, one, most, all;
    };
    // The dice values sit on the edges of the comparison. Dice 1 passes a percentage of 1 because
    // equal is enough, dice 2 does not, and the highest dice, 99, still passes 99. Nothing passes
    // 0, as the lowest dice is 1.
    const Case cases[] = {
        { 1, false, true, true, true },
        { 2, false, false, true, true },
        { 99, false, false, true, true },
    };
    for (auto& c : cases) {
        // Each action has its own key, so all four need the value.
        for (auto* action : { "none", "one", "most", "all" })
            f.setDice(action, c.dice);
        EXPECT_EQ(c.none, service->shouldTakeActionWithName("none")) << c.dice;
        EXPECT_EQ(c.one, service->shouldTakeActionWithName("one")) << c.dice;
        EXPECT_EQ(c.most, service->shouldTakeActionWithName("most")) << c.dice;
        EXPECT_EQ(c.all, service->shouldTakeActionWithName("all")) << c.dice;
    }
}

TEST(KZThrottleService, DrawsOneDiceValuePerNamedActionAndKeepsIt)
{
    Fixture f;
    auto service = f.start();
    service->updateServiceWithJSON(json(R"({"throttles":[{"name":"rateMe","percentageEnabled":50}]})"));
    // The shared source and the local one below start from the same seed, so the first number of
    // each is the same and the expected dice can be worked out here.
    platform::RandomSource::seedForTesting(7);
    platform::SeededRandomSource same(7);
    uint32_t expected = same.nextUInt32() % 99 + 1;

    // Asked before "rateMe" on purpose: if an unknown action drew a number, "rateMe" would get the
    // second one and miss the expected value.
    EXPECT_FALSE(service->shouldTakeActionWithName("unknown"));
    EXPECT_FALSE(KZServiceDefaults::objectForKey(KZThrottleService::throttleValueKeyForAction("unknown")));

    EXPECT_EQ(expected <= 50, service->shouldTakeActionWithName("rateMe"));
    // The key is spelled out rather than built by the helper, which pins its stored form. A
    // changed form would no longer find the dice that installations already hold.
    EXPECT_EQ(expected, KZServiceDefaults::integerForKey("kKZThrottleServiceThrottleValue-rateMe"));
    EXPECT_TRUE(f.env.log().contains(platform::format("Set User Value for rateMe to %u", expected)));
    EXPECT_EQ(expected, service->userValueForAction("rateMe"));
    // Drops the defaults object in memory, so the next read depends on what was saved.
    platform::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(expected, service->userValueForAction("rateMe")) << "kept across a relaunch";
    // Several questions were asked but a single draw was logged; the rest used the stored value.
    EXPECT_EQ(1u, f.env.log().count("Set User Value for"));

    // Each name is new, so each pass makes a real draw and tests the range of 1 to 99.
    for (int draw = 0; draw < 500; ++draw) {
        uint32_t value = service->userValueForAction("action" + std::to_string(draw));
        ASSERT_GE(value, 1u);
        ASSERT_LE(value, 99u);
    }
}

TEST(KZThrottleService, AnUpgradeDrawsAgainForMarkedActionsAndClearsTheOlderKeysOnce)
{
    Fixture f("2.0");
    // A last run of 1.0 with 2.0 running is what makes this launch an upgrade.
    KZServiceDefaults::setObjectForKey("1.0", KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
    // Both older keys share the prefix; neither the kind of value nor the action behind it matters
    // for the clean-up.
    KZServiceDefaults::setObjectForKey(12, "ThrottleValueForrateMe");
    KZServiceDefaults::setObjectForKey("x", "ThrottleValueForOther");
    f.setDice("rateMe", 40);
    f.setDice("enableSponsoredBackgrounds", 60);
    // The cached copy of the last run's download.
    auto cached
        = f.env.sandbox() / "Library" / "PrivateDocuments" / "services" / "KZThrottleService" / "configuration.js";
    std::filesystem::create_directories(cached.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // service starts. "yes" as text has to count as true, and the second throttle leaves the flag
    // out, which counts as false.
    std::ofstream(cached) << R"({"version":"1.0","throttles":[
        {"name":"rateMe","percentageEnabled":30,"resetsOnUpgrade":"yes"},
        {"name":"enableSponsoredBackgrounds","percentageEnabled":30}]})";

    // Making the service clears the older keys, and registering it removes the dice of the marked
    // action.
    auto service = f.start();
    EXPECT_FALSE(KZServiceDefaults::objectForKey(KZThrottleService::throttleValueKeyForAction("rateMe")));
    // Not marked, so its dice survives. The older-key clean-up passes it by as well, because the
    // newer keys begin with "kKZThrottleService" and not with the old prefix.
    EXPECT_EQ(60,
        KZServiceDefaults::integerForKey(KZThrottleService::throttleValueKeyForAction("enableSponsoredBackgrounds")));
    EXPECT_FALSE(KZServiceDefaults::objectForKey("ThrottleValueForrateMe"));
    EXPECT_FALSE(KZServiceDefaults::objectForKey("ThrottleValueForOther"));
    // With this marker stored, a later upgrade leaves keys of the older form alone.
    EXPECT_EQ("Upgraded", KZServiceDefaults::stringForKey(KZThrottleService::kKZThrottleServiceUserDefaultsUpgraded));
}

TEST(KZThrottleService, OlderKeysStayWithoutAnUpgradeOrOnceTheMarkerIsSet)
{
    struct Case {
        const char* what;
        std::optional<std::string> lastVersion;
        bool hasMarker;
    };
    // Each case stops the clean-up for a different reason: no earlier version to upgrade from, no
    // change of version, or a real upgrade from 0.9 with the marker already set.
    const Case cases[] = {
        { "fresh install", std::nullopt, false },
        { "same version", "1.0", false },
        { "upgrade after the clean-up", "0.9", true },
    };
    for (auto& c : cases) {
        Fixture f("1.0");
        if (c.lastVersion)
            KZServiceDefaults::setObjectForKey(
                *c.lastVersion, KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        if (c.hasMarker)
            KZServiceDefaults::setObjectForKey("Upgraded", KZThrottleService::kKZThrottleServiceUserDefaultsUpgraded);
        KZServiceDefaults::setObjectForKey(12, "ThrottleValueForrateMe");
        f.start();
        EXPECT_TRUE(KZServiceDefaults::objectForKey("ThrottleValueForrateMe")) << c.what;
        // In the first two cases the marker must stay absent; setting it there would cancel the
        // clean-up at the first real upgrade.
        EXPECT_EQ(c.hasMarker,
            KZServiceDefaults::objectForKey(KZThrottleService::kKZThrottleServiceUserDefaultsUpgraded).has_value())
            << c.what;
    }
}

TEST(KZThrottleService, ShipsAFirstCopyAndRefreshesHourly)
{
    TestEnvironment env;
    // No document is fed in by this test, so the throttles checked below have to come from the
    // installed first copy.
    KZServiceTestBundle::install(env.sandbox(), "1.0", true);
    auto service = KZThrottleService::sharedInstance();
    EXPECT_EQ("KZ Throttle Service", service->name());
    EXPECT_EQ("1.0", service->fileVersion());
    // No dice is set, so this holds for every possible draw only while the shipped percentage is
    // 99 or 100.
    EXPECT_TRUE(service->shouldTakeActionWithName("rateMe"));
    EXPECT_EQ(3u, service->throttles()->size());
    auto rule = std::dynamic_pointer_cast<KZAbstractTimeBasedRefreshRule>(service->refreshRule());
    // The cast gives null for a rule of another kind, and the test must stop before using it.
    ASSERT_TRUE(rule);
    EXPECT_EQ(3600u, rule->heartbeatTimeInterval());
    EXPECT_EQ(service.get(), dynamic_cast<KZThrottleService*>(rule->delegate().get()));
}

TEST(KZThrottleService, MissingNamesAndDocumentsFailAssertions)
{
    Fixture f;
    auto service = f.start();
    // userValueForAction is called directly as well, since it makes its own check and does not
    // rely on its caller's. A default-made value is null, which fails the assertion instead of
    // being refused with false.
    const std::pair<std::function<void()>, const char*> cases[] = {
        { [&] { service->shouldTakeActionWithName(std::nullopt); }, "Action name cannot be nil" },
        { [&] { service->userValueForAction(std::nullopt); }, "Action name cannot be nil" },
        { [&] { service->updateServiceWithJSON(platform::Value()); }, "Root JSON object cannot be nil" },
    };
    for (auto& [call, description] : cases) {
        try {
            call();
            // Reached only when the call returned normally, which means that the assertion did not
            // fire.
            ADD_FAILURE() << description;
        } catch (const platform::AssertionFailure& failure) {
            EXPECT_EQ(description, failure.reason());
        }
    }
}

} // namespace
