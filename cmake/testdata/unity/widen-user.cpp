// The library's widen(long), which its header declares.
#include "Widen.h"

long widened() { return widen(5L); }
