#pragma once

#include "app/startup/NRVScreenshotRun.h"
#include "platform/runloop/QuietCount.h"
#include "platform/testing/TestEnvironment.h"

#include <functional>

// The run's wait on the test's clock, as the program's main loop waits: the condition is looked
// at between steps of time, and the wait gives up at once once all that it hears (the step the
// main thread works for, and the work it was given) has ended and the last of it failed, or once
// the limit has passed.
inline platform::QuietWaitResult quietWaitOn(platform::TestEnvironment& env, const std::function<bool()>& done,
    double limit, const NRVScreenshotRun::Work& work, double step = 0.01)
{
    auto heard = NRVScreenshotRun::stepAnd(work);
    bool isDone = false;
    bool hasFailed = false;
    env.fastForwardUntil(
        [&] {
            isDone = done();
            return isDone || (hasFailed = NRVScreenshotRun::heardOf(heard).hasEndedInFailure());
        },
        limit, step);
    if (isDone)
        return { true };
    return { false, hasFailed ? platform::QuietCount::End::Failed : platform::QuietCount::End::Quiet };
}

inline NRVScreenshotRun::Pump quietPumpOf(platform::TestEnvironment& env)
{
    return [&env](const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work& work) {
        return quietWaitOn(env, done, limit, work);
    };
}
