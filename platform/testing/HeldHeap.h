#pragma once

#include <climits>
#include <malloc.h>

namespace platform {

// glibc hands freed memory back to the system as soon as enough of it lies free at the top of the
// heap, and serves large blocks from fresh mappings. A benchmark that builds and frees a large
// document every iteration then pays for page faults in some runs and not in others, and one side
// of a comparison can find the heap grown by the other. Held, the heap keeps what it grew to and
// large blocks come from it too, so both sides of a comparison run on memory already mapped.
inline bool holdHeap()
{
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}

} // namespace platform
