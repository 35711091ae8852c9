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

// The place search with the settings screen as its delegate. By default the screen of the class
// "LocationSearchScreenViewController" from its layout file, without a delegate.
void setPlaceSearchFactory(PlaceSearchFactory);
std::shared_ptr<NRVViewController> makePlaceSearch(const std::shared_ptr<SettingsViewController>&);

// The custom background screen given the current custom photo (or none). By default the screen of
// the class "BackgroundSettingsController" from its layout file, without the photo.
void setCustomBackgroundFactory(CustomBackgroundFactory);
std::shared_ptr<NRVViewController> makeCustomBackground(const std::shared_ptr<platform::Image>&);

// Starts (true) or stops (false) the application's location services; nothing by default.
void setLocationServicesSwitch(LocationServicesSwitch);
void switchLocationServices(bool on);

} // namespace SettingsPopups
