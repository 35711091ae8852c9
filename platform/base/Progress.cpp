#include "platform/base/Progress.h"

#include <algorithm>
#include <map>
#include <mutex>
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

    // Adds to one of the activity's counts, if it still lives.
    void count(ActivityId activity, uint64_t Registry::Counts::*which)
    {
        if (activity == kNone)
            return;
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        if (auto found = shared.counts.find(activity); found != shared.counts.end())
            ++(found->second.*which);
    }

    uint64_t countOf(ActivityId activity, uint64_t Registry::Counts::*which)
    {
        if (activity == kNone)
            return 0;
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        auto found = shared.counts.find(activity);
        return found == shared.counts.end() ? 0 : found->second.*which;
    }

} // namespace

void note(ActivityId activity)
{
    if (activity == kNone)
        return;
    // Read before the lock: the clock takes none of ours.
    TimeInterval now = Clock::current().monotonicNow();
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    if (auto found = shared.counts.find(activity); found != shared.counts.end()) {
        ++found->second.moves;
        found->second.lastMovedAt = std::max(found->second.lastMovedAt, now);
    }
}

void note() { note(t_current); }

uint64_t moves(ActivityId activity) { return countOf(activity, &Registry::Counts::moves); }

void noteFailure(ActivityId activity) { count(activity, &Registry::Counts::failures); }

uint64_t failures(ActivityId activity) { return countOf(activity, &Registry::Counts::failures); }

TimeInterval lastMovedAt(ActivityId activity)
{
    if (activity == kNone)
        return kNever;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    auto found = shared.counts.find(activity);
    return found == shared.counts.end() ? kNever : found->second.lastMovedAt;
}

} // namespace platform::Progress
