#pragma once

#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NSDateKZ {

inline constexpr const char* kInvalidInputException = "Invalid Input Exception";

// Seconds since 1970 (a number, or a text that begins with one) as a date, counted as an unsigned
// 32-bit value. Nothing for the null value; anything else is logged and gives nothing.
std::optional<platform::Date> dateFromObjectUsingUnixTime(const platform::Value&); // dateFromObjectUsingUnixTime:
// The hour (0-23) of the current moment in the zone that lies `offset` seconds east of GMT.
int currentHourOffsetBy(double offset); // currentHourOffsetBy:
// A duration such as "5m", "1h 30m" or "3d" in seconds: parts of a whole number and one of the
// units s, m, h, d, in any case. A later part with the same unit replaces an earlier one. No text, a
// blank text or a part without a number fails an assertion; an unknown unit raises
// "Invalid Input Exception".
double timeIntervalForString(const std::optional<std::string>&); // timeIntervalForString:
// The same, in whole seconds (limited to what 32 bits hold).
uint32_t secondsForString(const std::optional<std::string>&); // secondsForString:
platform::Date todaysDateAtMidnight();
// 00:00 of the date's day in the device's time zone.
platform::Date trimToMidnight(platform::Date);

} // namespace NSDateKZ
