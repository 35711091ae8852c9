#pragma once

#include <memory>
#include <string>

class NRVLocation;

// The weather of one place as text for the terminal: its display name and the age of its data, the
// current conditions, the next six hours and the next three days, each value formatted by the
// formatting service in the user's units and the place's time zone.
namespace NRVWeatherReport {

inline constexpr size_t kHours = 6;
inline constexpr size_t kDays = 3;

std::string reportForLocation(const NRVLocation&);

} // namespace NRVWeatherReport
