#pragma once

#include <cstddef>

// Loops over pixels are written so that the optimiser turns them into vector code. A function marked
// PLATFORM_WIDE_VECTORS is built twice, once for every x86-64 processor (16-byte vectors, and no
// vector multiply of 32-bit words) and once for processors with AVX2 (32-byte vectors and that
// multiply); the loader picks the copy the processor runs once, when the program starts. Both
// copies compute the same bits. ThreadSanitizer cannot run the loader's picking code before it has
// started itself, so its builds keep the one copy.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PLATFORM_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PLATFORM_THREAD_SANITIZER)
#define PLATFORM_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PLATFORM_WIDE_VECTORS
#endif

namespace platform {

// Calls `step(i)` for every i below `count`: in blocks of a fixed length, then one at a time. Blocks
// of a fixed length are what the optimiser turns into vector code at its everyday level (it leaves
// a loop that would need a remainder loop of its own alone). `step` works on arrays it reaches
// through pointers marked __restrict, so that the optimiser knows they lie apart.
template <size_t kBlock, typename Step> inline void forEachInBlocks(size_t count, Step&& step)
{
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (size_t j = 0; j < kBlock; ++j)
            step(i + j);
    }
    for (; i < count; ++i)
        step(i);
}

} // namespace platform
