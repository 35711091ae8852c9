#pragma once

// The launch steps of the application delegate that the program runs before it has screens: the
// core library's service registry starts, the application's services register and start, the
// version and throttle services come up at the end of launch, and a first run gets its default
// place.
namespace NRVApplicationStartup {

// The place a first run shows: a location identifier in the United States.
inline constexpr const char* kDefaultLocationKey = "USGA0028";
inline constexpr const char* kDefaultLocationCountryCode = "US";
// The zone of the default place: a phone in Atlanta keeps Atlanta's time.
inline constexpr const char* kDefaultLocationTimeZone = "America/New_York";

// Which place a launch shows first: the one kept from the last run, as on a phone, or the default
// place whatever was kept (the screenshot run, whose pictures always begin on the same place, even
// after a run that was stopped while it showed another).
enum class StartingPlace { Kept, Default };

// Runs on the main thread.
void launch(StartingPlace = StartingPlace::Kept);

// Makes the default place current and a favourite when there is no valid current place, or always
// when the default place is asked for.
void ensureDefaultLocation(StartingPlace = StartingPlace::Kept);

} // namespace NRVApplicationStartup
