#pragma once

#include "platform/base/Clock.h"

#include <cstdint>
#include <limits>

namespace platform {

// What a wait may be waiting for moved: a byte of an answer came in, an exchange ended well, a
// worker finished a piece of work that was not a timer's. Progress is noted for an activity (the
// work that a step of the program started, and the work that work started in turn), so that a wait
// hears only what it waits for: another service's retry, housekeeping or a timer moves activities of
// their own, or none.
//
// An activity also knows what of it is on its way (a task queued or running, an operation queued
// or running, a request in line or in flight), as an idling resource does, and whether the last of
// it to end failed: a wait whose work has all ended, the last of it without success, need not wait
// for it to move again.
//
// A thread runs on behalf of one activity at a time. Work is handed on in one way everywhere: where
// it is handed on (a task posted, an operation added, a request sent) a Work is taken in the
// activity the handing thread works for; it counts the piece as on its way until it ends, sets the
// activity for the piece's run, and notes its end as a move, a failure or neither. A repeating
// timer's fire belongs to no activity; a delayed task is on its way only as a retry after a
// failure. A wait whose bound measures silence reads what the activities it watches have done, and
// starts its bound again whenever they moved.
namespace Progress {

    using ActivityId = uint64_t;
    // Work on behalf of nothing that a wait watches.
    inline constexpr ActivityId kNone = 0;

    // An activity, known while this lives; what notes progress for it after that is not heard.
    class Activity {
    public:
        Activity();
        ~Activity();
        Activity(Activity&&) noexcept;
        Activity& operator=(Activity&&) noexcept;
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;

        ActivityId identifier() const { return m_identifier; }

    private:
        ActivityId m_identifier { kNone };
    };

    // The activity the calling thread works for.
    ActivityId current();
    // Sets it for the calling thread, for work it does between tasks (the main thread's step of the
    // program); tasks and scopes set their own and put this one back.
    void setCurrent(ActivityId);
    // Whether the calling thread's work goes on from a piece of work that ended without success (a
    // failed or cancelled request's completion, and what that hands on in turn): such work is not a
    // move when it ends.
    bool followsFailure();

    // The calling thread works for the activity while this lives, following a failure or not.
    class Scope {
    public:
        explicit Scope(ActivityId, bool followsFailure = false);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ActivityId m_previous;
        bool m_previousFollowsFailure;
    };

    // The activity moved; kNone and an activity that has ended take nothing.
    void note(ActivityId);
    // When it last moved, on the clock's monotonic time; kNever when it has not, has ended, or for
    // kNone.
    inline constexpr TimeInterval kNever = -std::numeric_limits<TimeInterval>::infinity();
    TimeInterval lastMovedAt(ActivityId);
    // How many pieces of its work ended without success so far (a request failed, was refused or
    // ran past its own deadline); 0 once it has ended or for kNone.
    uint64_t failures(ActivityId);

    // What a wait hears of the work it watches: of one activity, or of several added together.
    struct Heard {
        // When it last moved, on the clock's monotonic time.
        TimeInterval lastMovedAt { kNever };
        // Pieces of it on their way.
        uint64_t onItsWay { 0 };
        uint64_t failures { 0 };
        // The order of its last move and of its last failure among all that was noted (0: none).
        uint64_t lastMove { 0 };
        uint64_t lastFailure { 0 };

        // Nothing of it is on its way any more, and the last of it to end failed: nothing it waits
        // for can move again.
        bool hasEndedInFailure() const { return onItsWay == 0 && lastFailure > lastMove; }
        Heard& operator+=(const Heard&);
    };
    // Nothing for kNone or an activity that has ended.
    Heard heard(ActivityId);
    // How many times an activity's work has ended in failure (Heard::hasEndedInFailure became
    // true) in the whole process: a wait that looked before the count changed looks again.
    uint64_t endsInFailure();

    // One piece of an activity's work on its way, from where it is handed on until it ends: moved
    // along with the work (a task in its queue, an operation in its queue, a request in its client).
    class Work {
    public:
        // No work.
        Work() = default;
        // A piece of the calling thread's activity's work, following a failure as the thread's
        // work does.
        static Work begin();
        // The same for a piece handed on for later (a delayed task): it runs in that activity, but
        // is on its way only when it follows a failure, as a retry of what failed does. Any other
        // delayed step (a poll, a player's tick, an animation's end) is its step's clock, which
        // nothing of the step waits on: it keeps no step whose work has all failed on its way.
        static Work later();
        // A piece of the activity's work; nothing for kNone or an activity that has ended.
        explicit Work(ActivityId, bool followsFailure = false);
        // Ends it as neither a move nor a failure, unless it has ended already.
        ~Work() { end(); }
        Work(Work&&) noexcept;
        Work& operator=(Work&&) noexcept;
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

        ActivityId activity() const { return m_activity; }
        bool followsFailure() const { return m_followsFailure; }
        // Runs `run` on the calling thread in the work's activity, following its failure if it
        // does: what it hands on is this work's.
        template <typename Run> void run(const Run& run) const
        {
            Scope scope(m_activity, m_followsFailure);
            run();
        }
        // It ended: as a move (an answer came, a worker's step of work was done), as a failure (a
        // request failed, was refused or ran past its deadline), or as neither (a main-thread or
        // timed task, a cancellation, work dropped). Later ends do nothing.
        void succeeded();
        void failed();
        void end();
        // A task that ran to its end: a move when it counts as one, unless it follows a failure.
        void ran(bool countsAsMove) { countsAsMove && !m_followsFailure ? succeeded() : end(); }

    private:
        enum class Outcome { Neither, Move, Failure };
        Work(ActivityId, bool followsFailure, bool isOnItsWay);
        void end(Outcome);

        ActivityId m_activity { kNone };
        bool m_followsFailure { false };
        // Counted among its activity's work on its way, until it ends.
        bool m_isOnItsWay { false };
    };

} // namespace Progress

} // namespace platform
