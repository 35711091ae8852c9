// The library's offsetOf(long), which its header declares.
#include "Offsets.h"

int firstOffset() { return offsetOf(1L); }
