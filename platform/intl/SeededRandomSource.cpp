#include "platform/intl/SeededRandomSource.h"

namespace platform {

SeededRandomSource::SeededRandomSource(uint64_t seed)
    : m_state(seed)
{
}

uint64_t SeededRandomSource::nextUInt64()
{
    // SplitMix64: small, fully specified, and good enough for tests that want repeatable draws.
    std::lock_guard lock(m_lock);
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace platform
