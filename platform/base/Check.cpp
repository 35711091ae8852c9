/*
 * Reports a failed check on stderr, flushes it, and then aborts the process.
 */
#include "platform/base/Check.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void checkFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "CHECK failed: %s at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
