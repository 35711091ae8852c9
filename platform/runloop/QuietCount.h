#pragma once

#include "platform/base/Clock.h"

namespace platform {

// What a wait whose bound measures silence keeps: when what it waits for last moved (as its watch
// tells it, on the clock's monotonic time), how long it has been quiet since, how long it has
// counted in all, and whether what it waits for has ended in failure (nothing of it on its way any
// more, the last of it failed), which ends it at once. Only time in which the waiting thread could have seen a change counts: a leap of
// the clock whole, an idle look for as long as it was meant to last and a little more, a task of its
// own a little. So a stopped or starved process, whose looks come late, counts less than the clock
// moved and is never given up on for it, while a silent server is given up on within the bound.
class QuietCount {
public:
    // How much later than it was meant to end an idle look still counts whole.
    static constexpr TimeInterval kLateLook = 0.05;
    // The most a task of the waiting thread's own counts towards the ceiling.
    static constexpr TimeInterval kLongestTask = 0.25;

    // Why it is over.
    enum class End { NotYet, Quiet, Failed, Ceiling };

    // Quiet for `bound` ends the wait; so does `ceiling` counted in all, whatever moved. What it
    // waits for last moved at `lastMovedAt` before the wait began.
    QuietCount(TimeInterval bound, TimeInterval ceiling, TimeInterval lastMovedAt);

    // Between tasks: a move since the last look starts the silence again.
    void heard(TimeInterval lastMovedAt);
    // Nothing of what it waits for is on its way any more and the last of it failed: nothing can
    // move it again, and the wait is over.
    void heardItFail() { m_hasFailed = true; }
    // An idle look of `looked` seconds of the clock, `leapt` of them in the clock's leaps, meant to
    // last `meant`, that ended at `now`; what it waits for last moved at `lastMovedAt`. Of a look in
    // which it moved only the part after the move is quiet: the clock leaps only once everything is
    // idle, so a leap of that look mostly came after it.
    void countLook(TimeInterval looked, TimeInterval leapt, TimeInterval meant, TimeInterval lastMovedAt,
        TimeInterval now);
    // A task of the waiting thread's own that took `took` seconds of the clock.
    void countTask(TimeInterval took);

    End end() const;
    bool isOver() const { return end() != End::NotYet; }
    // How long an idle look may last before the silence or the ceiling runs out.
    TimeInterval remaining() const;
    TimeInterval quiet() const { return m_quiet; }
    TimeInterval counted() const { return m_counted; }

private:
    const TimeInterval m_bound;
    const TimeInterval m_ceiling;
    TimeInterval m_lastMovedAt;
    TimeInterval m_quiet { 0 };
    TimeInterval m_counted { 0 };
    bool m_hasFailed { false };
};

// How a main loop's quiet wait ended: whether its condition held, and if not, why it gave up (the
// silence, the failure of what it waited for, the ceiling; NotYet for a loop told to stop).
struct QuietWaitResult {
    bool done { false };
    QuietCount::End gaveUp { QuietCount::End::NotYet };

    explicit operator bool() const { return done; }
    // It gave up at once as nothing of what it waited for was on its way any more, the last of it
    // failed.
    bool hasWorkFailed() const { return !done && gaveUp == QuietCount::End::Failed; }
};

} // namespace platform
