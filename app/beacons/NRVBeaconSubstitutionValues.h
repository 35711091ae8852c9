#pragma once

#include "platform/values/Date.h"

#include <optional>
#include <string>

// The values that the beacon service puts into its substitution variables: facts of the device and
// the application (read at creation), of the moment of firing, and of the user's settings and saved
// places (read at launch).
namespace NRVBeaconSubstitutionValues {

// Trimmed of white space and line breaks, upper-cased, then stripped of everything but upper-case
// letters and decimal digits.
std::string normalizeName(const std::string&); // normalizeName:

std::string appGuid();
std::string screenSize();
std::string locale();
std::string appVersion();
// Nothing when the device reports no carrier.
std::optional<std::string> carrier();
std::string osVersion();
std::string device();
std::string platformName();
// Nothing until the ad targeting can make its object.
std::optional<std::string> userAgent();
std::string adEnabled();

std::string orientation();
// The platform's description of the date, always in UTC: "2025-06-15 12:00:00 +0000".
std::string timestamp(platform::Date);
// The current place's key, "nl" without one.
std::string location();
// Weekday, weekend and the hour on the 12-hour clock, in the device's time zone.
std::string dayOfWeek(platform::Date);
std::string dayType(platform::Date);
std::string timeOfDay(platform::Date);

// The favourites: their count, then "^<identifier>:<country>" for each.
std::string settingLocations();
// Thirteen codes of the saved places and settings, joined by "^".
std::string settingOther();

} // namespace NRVBeaconSubstitutionValues
