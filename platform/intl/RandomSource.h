#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Where the system's random numbers come from: the throttle dice, cache-busters, UUIDs. The shared
// source draws from the operating system; a test can seed it (the draws then repeat run after
// run) or replace it, and `TestEnvironment` puts the system source back.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    virtual uint64_t nextUInt64() = 0;
    // The platform's 32-bit random source.
    uint32_t nextUInt32() { return static_cast<uint32_t>(nextUInt64() >> 32); }
    // Evenly spread over [0, upperBound) (no modulo bias); 0 when the bound is 0.
    uint32_t uniform(uint32_t upperBound);
    void fillBytes(void* buffer, size_t length);

    static std::shared_ptr<RandomSource> shared();
    static void setSharedForTesting(std::shared_ptr<RandomSource>);
    // Installs a `SeededRandomSource` with that seed.
    static void seedForTesting(uint64_t seed);
};

} // namespace platform
