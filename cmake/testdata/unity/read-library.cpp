/*
 * Passes its arguments to POSIX `read` and returns its result, -1 on failure included.
 */
#include <unistd.h>

long readOnce(int descriptor, char* buffer, unsigned long size) { return read(descriptor, buffer, size); }
