/*
 * Keeps one table of live activities behind a lock, into which threads report what their work has
 * done and from which waits read it. An Activity adds its entry when made and erases it when
 * destroyed; a Work raises the entry's count when made and lowers it when it ends. Reports and
 * queries go through withRecord, which answers a default for an identifier not in the table. The
 * activity a thread works for sits in thread-local variables that Scope swaps and puts back, and
 * that Work::begin and Work::later read.
 */
#include "platform/base/Progress.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

namespace platform::Progress {

namespace {

    struct Registry {
        std::mutex lock;
        // Starts past kNone (0) and only counts up, so a late report for an ended activity finds
        // no entry instead of another activity's.
        ActivityId nextIdentifier { 1 };
        // Orders every move and failure noted, of any activity.
        uint64_t sequence { 0 };
        // Ordered by a counter of our own, so no outside key ever reaches it.
        std::map<ActivityId, Heard> activities;
        // Read without the lock by a wait that looks for a change.
        std::atomic<uint64_t> endsInFailure { 0 };
    };

    Registry& registry()
    {
        // Never destroyed: threads may note progress while the process ends.
        static auto* shared = new Registry;
        return *shared;
    }

    thread_local ActivityId t_current = kNone;
    thread_local bool t_followsFailure = false;

    // Hands `use` the activity's record while it lives, under the registry's lock; answers `absent`
    // for kNone and for an activity that has ended. `use` calls nothing outside the registry.
    template <typename Use, typename Answer = std::invoke_result_t<Use, Registry&, Heard&>>
    Answer withRecord(ActivityId activity, Answer absent, const Use& use)
    {
        if (activity == kNone)
            return absent;
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        auto found = shared.activities.find(activity);
        // `use` runs with the lock held, and the mutex is not recursive: calling note() or heard()
        // from it would deadlock.
        return found == shared.activities.end() ? absent : use(shared, found->second);
    }

    void noteMoveLocked(Registry& shared, Heard& record, TimeInterval now)
    {
        record.lastMove = ++shared.sequence;
        // Callers read the clock before they take the lock, so times can arrive out of order: if
        // 5.2 was stored first, a later 5.0 leaves it standing.
        record.lastMovedAt = std::max(record.lastMovedAt, now);
    }

} // namespace

Activity::Activity()
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    m_identifier = shared.nextIdentifier++;
    shared.activities.emplace(m_identifier, Heard {});
}

Activity::~Activity()
{
    if (m_identifier == kNone)
        return;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    shared.activities.erase(m_identifier);
}

Activity::Activity(Activity&& other) noexcept
    : m_identifier(std::exchange(other.m_identifier, kNone))
{
}

Activity& Activity::operator=(Activity&& other) noexcept
{
    if (this != &other) {
        // Takes the old identifier and erases its entry at the end of this block. Without the
        // self-check above, moving an activity onto itself would end it.
        Activity ended(std::move(*this));
        m_identifier = std::exchange(other.m_identifier, kNone);
    }
    return *this;
}

ActivityId current() { return t_current; }

void setCurrent(ActivityId activity) { t_current = activity; }

bool followsFailure() { return t_followsFailure; }

Scope::Scope(ActivityId activity, bool followsFailure)
    : m_previous(std::exchange(t_current, activity))
    , m_previousFollowsFailure(std::exchange(t_followsFailure, followsFailure))
{
}

Scope::~Scope()
{
    t_current = m_previous;
    t_followsFailure = m_previousFollowsFailure;
}

void note(ActivityId activity)
{
    // Read before the lock: the clock takes none of ours.
    TimeInterval now = activity == kNone ? kNever : Clock::current().monotonicNow();
    withRecord(activity, false, [now](Registry& shared, Heard& record) {
        noteMoveLocked(shared, record, now);
        return true;
    });
}

TimeInterval lastMovedAt(ActivityId activity)
{
    return withRecord(activity, kNever, [](Registry&, Heard& record) { return record.lastMovedAt; });
}

uint64_t failures(ActivityId activity)
{
    return withRecord(activity, uint64_t { 0 }, [](Registry&, Heard& record) { return record.failures; });
}

Heard heard(ActivityId activity)
{
    return withRecord(activity, Heard {}, [](Registry&, Heard& record) { return record; });
}

// Takes no lock. Work::end raises the count while it holds the lock, so a caller that sees the new
// count and then asks heard() gets the record as that end left it, or newer.
uint64_t endsInFailure() { return registry().endsInFailure.load(std::memory_order_acquire); }

Heard& Heard::operator+=(const Heard& other)
{
    lastMovedAt = std::max(lastMovedAt, other.lastMovedAt);
    onItsWay += other.onItsWay;
    failures += other.failures;
    // Sequence numbers are shared by all activities, so they compare across records: a failure at
    // 9 in one and a move at 12 in the other add up to work that has not ended in failure.
    lastMove = std::max(lastMove, other.lastMove);
    lastFailure = std::max(lastFailure, other.lastFailure);
    return *this;
}

Work Work::begin() { return Work(t_current, t_followsFailure); }

Work Work::later() { return Work(t_current, t_followsFailure, t_followsFailure); }

Work::Work(ActivityId activity, bool followsFailure)
    : Work(activity, followsFailure, true)
{
}

Work::Work(ActivityId activity, bool followsFailure, bool isOnItsWay)
    : m_activity(activity)
    , m_followsFailure(followsFailure)
{
    // Stays false when the activity has no entry, so that end() never takes off a count that was
    // not added here.
    m_isOnItsWay = isOnItsWay && withRecord(activity, false, [](Registry&, Heard& record) {
        ++record.onItsWay;
        return true;
    });
}

Work::Work(Work&& other) noexcept
    : m_activity(other.m_activity)
    , m_followsFailure(other.m_followsFailure)
    , m_isOnItsWay(std::exchange(other.m_isOnItsWay, false))
{
}

Work& Work::operator=(Work&& other) noexcept
{
    if (this != &other) {
        // The piece held so far ends first, as neither; otherwise its activity would count it as
        // on its way for ever.
        end();
        m_activity = other.m_activity;
        m_followsFailure = other.m_followsFailure;
        m_isOnItsWay = std::exchange(other.m_isOnItsWay, false);
    }
    return *this;
}

void Work::succeeded() { end(Outcome::Move); }

void Work::failed() { end(Outcome::Failure); }

void Work::end() { end(Outcome::Neither); }

void Work::end(Outcome outcome)
{
    // Clearing the flag first makes the destructor's end() do nothing after succeeded() or
    // failed().
    if (!std::exchange(m_isOnItsWay, false))
        return;
    ActivityId activity = m_activity;
    TimeInterval now = outcome == Outcome::Move ? Clock::current().monotonicNow() : kNever;
    withRecord(activity, false, [outcome, now](Registry& shared, Heard& record) {
        if (record.onItsWay > 0)
            --record.onItsWay;
        if (outcome == Outcome::Move) {
            noteMoveLocked(shared, record, now);
        } else if (outcome == Outcome::Failure) {
            ++record.failures;
            record.lastFailure = ++shared.sequence;
        }
        // Checked on every outcome: if one of two pieces fails, the count is still 1, and it is
        // the other's end as neither that makes this true.
        if (record.hasEndedInFailure())
            shared.endsInFailure.fetch_add(1, std::memory_order_release);
        return true;
    });
}

} // namespace platform::Progress
