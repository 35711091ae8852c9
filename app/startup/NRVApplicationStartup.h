#pragma once

// The launch steps of the application delegate that the program runs before it has screens: the
// core library's service registry starts, the application's services register and start, the
// version and throttle services come up at the end of launch, and a first run gets its default
// place.
namespace NRVApplicationStartup {

// The place a first run shows: a location identifier in the United States.
inline constexpr const char* kDefaultLocationKey = "USGA0028";
inline constexpr const char* kDefaultLocationCountryCode = "US";

// Runs on the main thread.
void launch();

// Makes the default place current and a favourite when there is no valid current place.
void ensureDefaultLocation();

} // namespace NRVApplicationStartup
