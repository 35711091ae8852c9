/*
 * Checks the shared stopwatch against a test clock that is moved by hand, so the expected seconds
 * are exact.
 */
#include "app/images/NRVTimeLogger.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NRVTimeLoggerTests, ElapsedTimeRunsFromTheStartTime)
{
    platform::TestEnvironment env;
    auto logger = NRVTimeLogger::sharedInstance();
    EXPECT_EQ(logger, NRVTimeLogger::sharedInstance());
    EXPECT_EQ(logger->elapsedTime(), 0);

    logger->setStartTime(platform::Date::now());
    env.advanceClock(2.5);
    EXPECT_DOUBLE_EQ(logger->elapsedTime(), 2.5);

    // A start in the future counts down.
    logger->setStartTime(platform::Date::now().dateByAddingTimeInterval(10));
    // Now minus a start 10 seconds ahead gives -10; the result is not held at 0.
    EXPECT_DOUBLE_EQ(logger->elapsedTime(), -10);
}

} // namespace
