#pragma once

#include <cstdint>

namespace platform {

// What a wait may be waiting for moved: a byte of an answer came in, an exchange ended, a worker
// finished a piece of work that was not a timer's. A wait whose bound measures silence starts its
// bound again whenever the count has changed since it last looked; the count only grows.
namespace Progress {

    void note();
    uint64_t count();

} // namespace Progress

} // namespace platform
