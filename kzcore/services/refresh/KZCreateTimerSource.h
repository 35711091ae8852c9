#pragma once

#include "platform/runloop/DispatchTimerSource.h"

#include <cstdint>
#include <memory>

// A repeating timer source on `queue` whose first fire is due at once and then every `interval`
// seconds, up to `leeway` seconds late. It stays suspended unless `resume` is set.
std::shared_ptr<platform::DispatchTimerSource> KZCreateTimerSource(uint64_t interval, uint64_t leeway,
    std::shared_ptr<platform::DispatchQueue> queue, platform::Task handler, bool resume);
