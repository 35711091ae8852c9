#pragma once

// Instruction counts of chosen parts of a benchmark, for the times when the wall clock is no good
// measure (a loaded machine). Run the benchmark under
//   valgrind --tool=callgrind --instr-atstart=no
// and only the work between `startCounting` and `stopCounting` is counted; `dumpCount` writes what
// was counted since the last dump as a part of its own, named, and starts the next from zero.
// Outside callgrind these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define NRV_HAS_CALLGRIND 1
#else
#define NRV_HAS_CALLGRIND 0
#endif

#include <cstdint>
#include <string>

namespace platform::counted {

inline void startCounting()
{
#if NRV_HAS_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
#endif
}

inline void stopCounting()
{
#if NRV_HAS_CALLGRIND
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

inline void dumpCount([[maybe_unused]] const char* name)
{
#if NRV_HAS_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(name);
#endif
}

// Dumps what a benchmark's loop counted as a part named after its side and its iterations ("side xN"),
// which tools/callgrind-parts reads back as instructions per iteration.
inline void dumpCountOfRun(const char* side, int64_t iterations)
{
    dumpCount((std::string(side) + " x" + std::to_string(iterations)).c_str());
}

} // namespace platform::counted
