/*
 * Checks the prompt's counting and waiting rules on a clock the test moves itself, and that
 * recorded state does not pass from one test environment to the next.
 */
#include "platform/ui/RatingPrompt.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RatingPrompt, CountsUsesAndPromptsByTheKitsOwnRule)
{
    TestEnvironment env;
    auto prompt = RatingPrompt::sharedInstance();
    EXPECT_EQ(RatingPrompt::sharedInstance(), prompt);
    prompt->appLaunched(true);
    // Exact equality relies on the clock standing still between the launch and this read.
    EXPECT_EQ(RatingPrompt::state().firstUseDate, Date::now());
    // Starts at 1 because the launch was already one use: 1 + 19 makes 20.
    for (int use = 1; use < RatingPrompt::kDefaultUsesUntilPrompt; ++use)
        prompt->appEnteredForeground(true);
    prompt->userDidSignificantEvent(true);
    EXPECT_EQ(RatingPrompt::state().useCount, RatingPrompt::kDefaultUsesUntilPrompt);
    EXPECT_EQ(RatingPrompt::state().significantEventCount, 1);
    // The uses suffice, but no time has passed since the first one.
    EXPECT_FALSE(prompt->isPromptShowing());

    env.fastForwardBy(RatingPrompt::kDefaultDaysUntilPrompt * 86400);
    prompt->userDidSignificantEvent(true);
    EXPECT_TRUE(prompt->isPromptShowing());
    prompt->decline();
    EXPECT_TRUE(RatingPrompt::state().declinedToRate);
    EXPECT_FALSE(prompt->ratingConditionsHaveBeenMet());
}

TEST(RatingPrompt, EveryTestStartsWithAnEmptyState)
{
    {
        TestEnvironment env;
        RatingPromptState state;
        state.useCount = 7;
        state.ratedCurrentVersion = true;
        RatingPrompt::setState(state);
        RatingPrompt::setSharedInstance(std::make_shared<RatingPrompt>());
    }
    // Made after the first environment has ended, so anything left over would show here.
    TestEnvironment env;
    EXPECT_EQ(RatingPrompt::state().useCount, 0);
    EXPECT_FALSE(RatingPrompt::state().ratedCurrentVersion);
    EXPECT_FALSE(RatingPrompt::state().firstUseDate);
}
