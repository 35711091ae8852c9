#include "app/screens/settings/SettingsPopups.h"

#include "app/shell/NRVViewController.h"

#include <string>

namespace SettingsPopups {

namespace {

struct Wiring {
    PlaceSearchFactory placeSearch;
    CustomBackgroundFactory customBackground;
    LocationServicesSwitch locationServices;
};

Wiring& wiring()
{
    static Wiring shared;
    return shared;
}

std::shared_ptr<NRVViewController> screenOfClass(const std::string& className)
{
    return std::dynamic_pointer_cast<NRVViewController>(
        NRVBaseViewController::viewControllerFromNibForClassName(className));
}

} // namespace

void setPlaceSearchFactory(PlaceSearchFactory factory) { wiring().placeSearch = std::move(factory); }

std::shared_ptr<NRVViewController> makePlaceSearch(const std::shared_ptr<SettingsViewController>& settings)
{
    if (wiring().placeSearch)
        return wiring().placeSearch(settings);
    return screenOfClass("LocationSearchScreenViewController");
}

void setCustomBackgroundFactory(CustomBackgroundFactory factory) { wiring().customBackground = std::move(factory); }

std::shared_ptr<NRVViewController> makeCustomBackground(const std::shared_ptr<platform::Image>& image)
{
    if (wiring().customBackground)
        return wiring().customBackground(image);
    return screenOfClass("BackgroundSettingsController");
}

void setLocationServicesSwitch(LocationServicesSwitch change) { wiring().locationServices = std::move(change); }

void switchLocationServices(bool on)
{
    if (wiring().locationServices)
        wiring().locationServices(on);
}

} // namespace SettingsPopups
