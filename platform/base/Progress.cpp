#include "platform/base/Progress.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform::Progress {

namespace {

    struct Registry {
        std::mutex lock;
        ActivityId nextIdentifier { 1 };
        // Ordered by a counter of our own, so no outside key ever reaches it.
        std::map<ActivityId, uint64_t> moves;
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
    shared.moves.emplace(m_identifier, 0);
}

Activity::~Activity()
{
    if (m_identifier == kNone)
        return;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    shared.moves.erase(m_identifier);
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

void note(ActivityId activity)
{
    if (activity == kNone)
        return;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    if (auto found = shared.moves.find(activity); found != shared.moves.end())
        ++found->second;
}

void note() { note(t_current); }

uint64_t moves(ActivityId activity)
{
    if (activity == kNone)
        return 0;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    auto found = shared.moves.find(activity);
    return found == shared.moves.end() ? 0 : found->second;
}

} // namespace platform::Progress
