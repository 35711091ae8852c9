/*
 * Checks the prompter against a real configuration document loaded by the remote configuration
 * service, on the test environment's virtual clock. The first test writes prompt states directly
 * and tries each condition at its boundary; the second reaches the same state through the kit's
 * own calls and follows a prompt through reminder and rating; the third covers missing thresholds
 * and a missing message. The prompt state is set through a static call, so it belongs to no single
 * prompter.
 */
#include "app/config/NRVRatingPrompter.h"

#include "app/config/NRVAppRatingConfig.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr double kDay = 86400;

// Installs a bundle whose configuration asks for 2 days, 3 uses and 1 event, together with the
// given string table. Needs a live test environment, whose sandbox receives the files.
void installConfiguration(platform::TestEnvironment& env, const std::string& strings = {})
{
    NRVRemoteServiceTestBundle::install(env.sandbox(), "4.2",
        { { "NRVAppRemoteConfigServiceIOS", { "http://127.0.0.1:8080/appconfig/config.xml" } } },
        { { "NRVAppRemoteConfigServiceIOS.xml",
              "<iphoneconfig><apprating daysUntilPrompt=\"2\" usesUntilPrompt=\"3\" eventsUntilPrompt=\"1\"/>"
              "</iphoneconfig>" },
            { "en.lproj/Localizable.strings", strings } });
    // The service is asked for only after its bundle is in place, so that it reads the document
    // above. Running until idle lets the load finish; without it the thresholds could still be 0.
    NRVAppRemoteConfigServiceIOS::sharedInstance();
    env.runUntilIdle();
}

// A kit state that meets every condition of the configuration above.
platform::RatingPromptState readyState()
{
    platform::RatingPromptState state;
    // Exactly on the boundary: 172800 seconds have passed and 172800 are needed.
    state.firstUseDate = platform::Date::now().dateByAddingTimeInterval(-2 * kDay);
    // One more than each threshold (4 over 3 uses, 2 over 1 event), the smallest counts that pass.
    state.useCount = 4;
    state.significantEventCount = 2;
    return state;
}

} // namespace

TEST(NRVRatingPrompter, MeetsItsConditionsOnlyWhenEveryOneHolds)
{
    platform::TestEnvironment env;
    installConfiguration(env);
    NRVRatingPrompter prompter;
    EXPECT_EQ(prompter.daysUntilPrompt(), 2 * kDay);

    // Each case makes one change to a ready state, so a refusal can only come from the condition
    // it names. The boundary cases leave 171799 of 172800 seconds since the first use, or 86399 of
    // 86400 since the reminder.
    struct Case {
        const char* name;
        std::function<void(platform::RatingPromptState&)> change;
        bool met;
    };
    const Case cases[] = {
        { "all conditions hold", [](auto&) {}, true },
        { "a second short of the days",
            [](auto& state) { state.firstUseDate = platform::Date::now().dateByAddingTimeInterval(-2 * kDay + 1); },
            false },
        { "uses only equal to the threshold", [](auto& state) { state.useCount = 3; }, false },
        { "events only equal to the threshold", [](auto& state) { state.significantEventCount = 1; }, false },
        { "declined", [](auto& state) { state.declinedToRate = true; }, false },
        { "rated", [](auto& state) { state.ratedCurrentVersion = true; }, false },
        { "reminder asked for a second less than a day ago",
            [](auto& state) { state.reminderRequestDate = platform::Date::now().dateByAddingTimeInterval(-kDay + 1); },
            false },
        { "reminder asked for a day ago",
            [](auto& state) { state.reminderRequestDate = platform::Date::now().dateByAddingTimeInterval(-kDay); },
            true },
    };
    for (auto& test : cases) {
        // Built anew for each case, so no change carries over to the next.
        auto state = readyState();
        test.change(state);
        platform::RatingPrompt::setState(state);
        EXPECT_EQ(prompter.ratingConditionsHaveBeenMet(), test.met) << test.name;
    }
}

TEST(NRVRatingPrompter, ThePromptComesOnceTheVirtualDaysHavePassed)
{
    platform::TestEnvironment env;
    installConfiguration(env, "\"apprating.prompt.text\" = \"Enjoying the forecast? Rate us.\";\n");
    auto prompter = std::make_shared<NRVRatingPrompter>();
    for (int use = 0; use < 4; ++use)
        prompter->appEnteredForeground(true);
    prompter->userDidSignificantEvent(true);
    prompter->userDidSignificantEvent(true);
    // Four uses and two events already pass their thresholds; only the two days are still missing.
    EXPECT_FALSE(prompter->isPromptShowing());

    env.fastForwardBy(2 * kDay);
    // The throttle's answer decides whether a prompt may come at all.
    prompter->appEnteredForeground(false);
    EXPECT_FALSE(prompter->isPromptShowing());
    prompter->appEnteredForeground(true);
    EXPECT_TRUE(prompter->isPromptShowing());
    EXPECT_EQ(prompter->shownMessage(), "Enjoying the forecast? Rate us.");

    // "Remind me later" holds the next prompt off for a day.
    prompter->remindLater();
    // No time has passed since the reminder was asked for, so the 86400 seconds are not yet over.
    prompter->appEnteredForeground(true);
    EXPECT_FALSE(prompter->isPromptShowing());
    env.fastForwardBy(kDay);
    prompter->appEnteredForeground(true);
    EXPECT_TRUE(prompter->isPromptShowing());
    prompter->rate();
    env.fastForwardBy(kDay);
    // The reminder's day is long over here, so it is the rating that keeps a third prompt away;
    // the two counted are the one after two days and the one after the reminder.
    prompter->appEnteredForeground(true);
    EXPECT_EQ(prompter->promptCount(), 2);
}

TEST(NRVRatingPrompter, WithoutConfigurationOrMessage)
{
    platform::TestEnvironment env;
    installConfiguration(env);
    NRVRatingPrompter prompter;
    EXPECT_EQ(prompter.ratingMessage(), "");

    // Before any document with rating numbers, each threshold counts as 0.
    NRVAppRemoteConfigServiceIOS::sharedInstance()->setAppRatingConfig(nullptr);
    EXPECT_EQ(prompter.daysUntilPrompt(), 0);
    // The first use is left unset and so reads as now: 0 seconds have passed, which is not less
    // than 0 days, and one use and one event exceed 0.
    platform::RatingPromptState state;
    state.useCount = 1;
    state.significantEventCount = 1;
    platform::RatingPrompt::setState(state);
    EXPECT_TRUE(prompter.ratingConditionsHaveBeenMet());

    // Only the days given: uses and events stay at the largest number, so the prompt never comes.
    auto onlyDays = std::make_shared<NRVAppRatingConfig>();
    // Zero days pass at once, which leaves the uses and events as the only possible reason for the
    // refusal.
    onlyDays->setDaysUntilPrompt(0);
    NRVAppRemoteConfigServiceIOS::sharedInstance()->setAppRatingConfig(onlyDays);
    state.useCount = 1000000;
    state.significantEventCount = 1000000;
    platform::RatingPrompt::setState(state);
    EXPECT_FALSE(prompter.ratingConditionsHaveBeenMet());
}
