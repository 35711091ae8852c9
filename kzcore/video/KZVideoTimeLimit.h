#pragma once

#include "platform/values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The longest time the video code believes from outside. A clip is hours long at most, so a time
// or a length past a day in a VMAP document is a mistake or an attack: it is refused where it is
// read, and every time shown or turned into whole seconds is brought within this range first.
inline constexpr double kKZVideoMaximumSeconds = 24 * 60 * 60;

// Whether a time is finite, not negative and at most the limit.
inline bool KZVideoIsTimeWithinLimit(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0 && seconds <= kKZVideoMaximumSeconds;
}

// A time brought within the limit: NaN and negative times read as 0, longer ones as the limit.
inline double KZVideoTimeClampedToLimit(double seconds)
{
    return std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, kKZVideoMaximumSeconds);
}

// The whole seconds of a time (truncated toward zero) once it is within the limit: the one way the
// video code turns a time into an integer.
inline int64_t KZVideoWholeSeconds(double seconds)
{
    return platform::int64OfReal(std::trunc(KZVideoTimeClampedToLimit(seconds)));
}
