// Calls the library's scale(int), which its header declares; batched with the file that declares
// scale(long), the call would pick that overload.
#include "Scale.h"

int scaledThrice() { return scale(7); }
