/*
 * Adds up silence and total counted time from the looks and tasks it is told of, and derives from
 * the two sums whether the wait is over and how long it may still idle.
 */
#include "platform/runloop/QuietCount.h"

#include <algorithm>

namespace platform {

QuietCount::QuietCount(TimeInterval bound, TimeInterval ceiling, TimeInterval lastMovedAt)
    : m_bound(std::max(0.0, bound))
    , m_ceiling(std::max(0.0, ceiling))
    , m_lastMovedAt(lastMovedAt)
{
}

void QuietCount::heard(TimeInterval lastMovedAt)
{
    if (lastMovedAt > m_lastMovedAt) {
        m_lastMovedAt = lastMovedAt;
        m_quiet = 0;
    }
}

void QuietCount::countLook(
    TimeInterval looked, TimeInterval leapt, TimeInterval meant, TimeInterval lastMovedAt, TimeInterval now)
{
    looked = std::max(0.0, looked);
    leapt = std::clamp(leapt, 0.0, looked);
    // A look of 45 s without leaps, meant to last 0.02 s, counts 0.07 s.
    TimeInterval idle = leapt + std::min(looked - leapt, std::max(0.0, meant) + kLateLook);
    m_counted += idle;
    if (lastMovedAt > m_lastMovedAt) {
        m_lastMovedAt = lastMovedAt;
        // A look of 29.5 s, all leaps, with a move 0.5 s before its end leaves 0.5 s of silence.
        m_quiet = std::clamp(now - lastMovedAt, 0.0, idle);
        return;
    }
    m_quiet += idle;
}

void QuietCount::countTask(TimeInterval took) { m_counted += std::clamp(took, 0.0, kLongestTask); }

QuietCount::End QuietCount::end() const
{
    if (m_hasFailed)
        return End::Failed;
    // Checked before the ceiling, so Quiet is the answer when both are reached.
    if (m_quiet >= m_bound)
        return End::Quiet;
    return m_counted >= m_ceiling ? End::Ceiling : End::NotYet;
}

TimeInterval QuietCount::remaining() const { return std::max(0.0, std::min(m_bound - m_quiet, m_ceiling - m_counted)); }

} // namespace platform
