/*
 * Limits a value to 0 through 10, then doubles it: 15 gives 20.
 */
#include <algorithm>

int clampedTwice(int value)
{
    using std::clamp;
    return clamp(value, 0, 10) * 2;
}
