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

// What a launch shows first: the place and the screens' choices kept from the last run, as on a
// phone, or the default place and default choices whatever was kept (the screenshot run, whose
// pictures always begin alike, even after a run that was stopped while it showed another place or
// another map layer).
enum class StartingState { Kept, Default };

// Runs on the main thread.
void launch(StartingState = StartingState::Kept);

// Makes the default place current and a favourite when there is no valid current place, or always
// when the default place is asked for.
void ensureDefaultLocation(StartingState = StartingState::Kept);

// Puts the kept choices that the screenshot run makes and undoes on its screens (the map's weather
// layer, the now view's details panel) back to their defaults: a run stopped between making one and
// undoing it leaves it kept, and the next run would photograph it where its pictures name another.
void resetScreenChoices();

} // namespace NRVApplicationStartup
