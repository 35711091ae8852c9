#include "platform/runloop/QuietCount.h"

#include <algorithm>

namespace platform {

QuietCount::QuietCount(TimeInterval bound, TimeInterval ceiling, Watch watch)
    : m_bound(std::max(0.0, bound))
    , m_ceiling(std::max(0.0, ceiling))
    , m_watch(std::move(watch))
    , m_seen(m_watch ? m_watch() : 0)
{
}

void QuietCount::listen()
{
    if (!m_watch)
        return;
    if (auto moved = m_watch(); moved != m_seen) {
        m_seen = moved;
        m_quiet = 0;
    }
}

void QuietCount::countLook(TimeInterval looked, TimeInterval leapt, TimeInterval meant)
{
    looked = std::max(0.0, looked);
    leapt = std::clamp(leapt, 0.0, looked);
    TimeInterval idle = leapt + std::min(looked - leapt, std::max(0.0, meant) + kLateLook);
    m_quiet += idle;
    m_counted += idle;
}

void QuietCount::countTask(TimeInterval took) { m_counted += std::clamp(took, 0.0, kLongestTask); }

TimeInterval QuietCount::remaining() const { return std::max(0.0, std::min(m_bound - m_quiet, m_ceiling - m_counted)); }

} // namespace platform
