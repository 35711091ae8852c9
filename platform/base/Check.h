#pragma once

// Our own invariants: a failed check is a bug in this program, so it logs where and stops.
// Unlike PLATFORM_ASSERT it is not part of any behaviour a caller could rely on.
namespace platform {
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);
}

#define PLATFORM_CHECK(condition)                                                                                      \
    do {                                                                                                               \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::platform::checkFailed(#condition, __FILE__, __LINE__);                                                   \
    } while (0)
