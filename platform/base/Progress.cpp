#include "platform/base/Progress.h"

#include <atomic>

namespace platform::Progress {

namespace {
    std::atomic<uint64_t> s_count { 0 };
}

void note() { s_count.fetch_add(1, std::memory_order_relaxed); }

uint64_t count() { return s_count.load(std::memory_order_relaxed); }

} // namespace platform::Progress
