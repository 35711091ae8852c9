#pragma once

#include <functional>
#include <memory>

class NRVViewController;
class SettingsViewController;

namespace platform {
class Image;
}

// How the settings screen makes the screens it opens that live elsewhere (the place search and the
// custom background screen) and how its location switch reaches the application's location
// services. Each has a default that the application can replace (and tests answer).
namespace SettingsPopups {

using PlaceSearchFactory = std::function<std::shared_ptr<NRVViewController>(const std::shared_ptr<SettingsViewController>&)>;
using CustomBackgroundFactory = std::function<std::shared_ptr<NRVViewController>(const std::shared_ptr<platform::Image>&)>;
using LocationServicesSwitch = std::function<void(bool on)>;

// The place search with the settings screen as its delegate. By default the place search screen
// from its layout file.
void setPlaceSearchFactory(PlaceSearchFactory);
std::shared_ptr<NRVViewController> makePlaceSearch(const std::shared_ptr<SettingsViewController>&);

// The custom background screen given the current custom photo (or none). By default the custom
// background screen from its layout file.
void setCustomBackgroundFactory(CustomBackgroundFactory);
std::shared_ptr<NRVViewController> makeCustomBackground(const std::shared_ptr<platform::Image>&);

// Starts (true) or stops (false) the application's location services; nothing by default.
void setLocationServicesSwitch(LocationServicesSwitch);
void switchLocationServices(bool on);
// The application's location services as both the settings switch and the place search reach
// them: the switch starts or stops them, the place search starts them once the user allowed it.
void installLocationServices(std::function<void()> start, std::function<void()> stop);

} // namespace SettingsPopups
