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
// A thread runs on behalf of one activity at a time: the scheduler runs each task in the activity it
// was posted in, a request carries the activity it was started in to the network thread, and a
// repeating timer's fire belongs to none. A wait whose bound measures silence reads how often the
// activities it watches have moved, and starts its bound again whenever that changed.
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

    // The calling thread works for the activity while this lives.
    class Scope {
    public:
        explicit Scope(ActivityId);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ActivityId m_previous;
    };

    // The activity moved; kNone and an activity that has ended take nothing.
    void note(ActivityId);
    // The calling thread's activity moved.
    void note();
    // How often the activity has moved so far: it only grows while the activity lives; 0 once it
    // has ended or for kNone.
    uint64_t moves(ActivityId);
    // When it last moved, on the clock's monotonic time; kNever when it has not, has ended, or for
    // kNone.
    inline constexpr TimeInterval kNever = -std::numeric_limits<TimeInterval>::infinity();
    TimeInterval lastMovedAt(ActivityId);

    // A piece of the activity's work ended without success (a request failed, was refused or ran
    // past its own deadline): not a move, but what a wait that gave up can tell.
    void noteFailure(ActivityId);
    // How many pieces of its work failed so far; 0 once it has ended or for kNone.
    uint64_t failures(ActivityId);

} // namespace Progress

} // namespace platform
