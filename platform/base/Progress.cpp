#include "platform/base/Progress.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

namespace platform::Progress {

namespace {

    struct Registry {
        std::mutex lock;
        ActivityId nextIdentifier { 1 };
        struct Counts {
            uint64_t moves { 0 };
            uint64_t failures { 0 };
            TimeInterval lastMovedAt { kNever };
        };
        // Ordered by a counter of our own, so no outside key ever reaches it.
        std::map<ActivityId, Counts> counts;
    };

    Registry& registry()
    {
        // Never destroyed: threads may note progress while the process ends.
        static auto* shared = new Registry;
        return *shared;
    }

    thread_local ActivityId t_current = kNone;

} // namespace

Activity::Activity()
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    m_identifier = shared.nextIdentifier++;
    shared.counts.emplace(m_identifier, Registry::Counts {});
}

Activity::~Activity()
{
    if (m_identifier == kNone)
        return;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    shared.counts.erase(m_identifier);
}

Activity::Activity(Activity&& other) noexcept
    : m_identifier(std::exchange(other.m_identifier, kNone))
{
}

Activity& Activity::operator=(Activity&& other) noexcept
{
    if (this != &other) {
        Activity ended(std::move(*this));
        m_identifier = std::exchange(other.m_identifier, kNone);
    }
    return *this;
}

ActivityId current() { return t_current; }

void setCurrent(ActivityId activity) { t_current = activity; }

Scope::Scope(ActivityId activity)
    : m_previous(std::exchange(t_current, activity))
{
}

Scope::~Scope() { t_current = m_previous; }

namespace {

    // Hands `use` the activity's counts while it lives, under the registry's lock; answers `absent`
    // for kNone and for an activity that has ended.
    template <typename Use, typename Answer = std::invoke_result_t<Use, Registry::Counts&>>
    Answer withCounts(ActivityId activity, Answer absent, const Use& use)
    {
        if (activity == kNone)
            return absent;
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        auto found = shared.counts.find(activity);
        return found == shared.counts.end() ? absent : use(found->second);
    }

} // namespace

void note(ActivityId activity)
{
    // Read before the lock: the clock takes none of ours.
    TimeInterval now = activity == kNone ? kNever : Clock::current().monotonicNow();
    withCounts(activity, false, [now](Registry::Counts& counts) {
        ++counts.moves;
        counts.lastMovedAt = std::max(counts.lastMovedAt, now);
        return true;
    });
}

void note() { note(t_current); }

uint64_t moves(ActivityId activity)
{
    return withCounts(activity, uint64_t { 0 }, [](Registry::Counts& counts) { return counts.moves; });
}

void noteFailure(ActivityId activity)
{
    withCounts(activity, false, [](Registry::Counts& counts) {
        ++counts.failures;
        return true;
    });
}

uint64_t failures(ActivityId activity)
{
    return withCounts(activity, uint64_t { 0 }, [](Registry::Counts& counts) { return counts.failures; });
}

TimeInterval lastMovedAt(ActivityId activity)
{
    return withCounts(activity, kNever, [](Registry::Counts& counts) { return counts.lastMovedAt; });
}

} // namespace platform::Progress
