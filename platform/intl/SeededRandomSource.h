#pragma once

#include "platform/intl/RandomSource.h"

#include <mutex>

namespace platform {

// A random source that gives the same draws for the same seed, on every machine.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(uint64_t seed);
    uint64_t nextUInt64() override;

private:
    std::mutex m_lock;
    uint64_t m_state;
};

} // namespace platform
