/*
 * Keeps three replaceable functions in one store shared by the whole process. The make functions
 * use the installed factory if there is one and otherwise load the default screen from its layout;
 * the location switch does nothing until a function is installed.
 */
#include "app/screens/settings/SettingsPopups.h"

#include "app/screens/background/BackgroundSettingsController.h"
#include "app/screens/search/LocationSearchScreenViewController.h"
#include "app/screens/search/LocationServicesStarter.h"
#include "app/screens/settings/SettingsViewController.h"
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
    // Created on first use, so a setter works even when called during static initialization.
    static Wiring shared;
    return shared;
}

} // namespace

// Passing an empty function brings the default back.
void setPlaceSearchFactory(PlaceSearchFactory factory) { wiring().placeSearch = std::move(factory); }

std::shared_ptr<NRVViewController> makePlaceSearch(const std::shared_ptr<SettingsViewController>& settings)
{
    if (wiring().placeSearch)
        return wiring().placeSearch(settings);
    auto search = NRVBaseViewController::viewControllerFromNib<LocationSearchScreenViewController>();
    // A layout that fails to load gives null, which is passed on to the caller.
    if (search)
        search->setDelegate(std::static_pointer_cast<SettingsViewControllerDelegate>(settings));
    return search;
}

void setCustomBackgroundFactory(CustomBackgroundFactory factory) { wiring().customBackground = std::move(factory); }

std::shared_ptr<NRVViewController> makeCustomBackground(const std::shared_ptr<platform::Image>& image)
{
    if (wiring().customBackground)
        return wiring().customBackground(image);
    auto background = NRVBaseViewController::viewControllerFromNib<BackgroundSettingsController>();
    if (background)
        background->setImage(image);
    return background;
}

void setLocationServicesSwitch(LocationServicesSwitch change) { wiring().locationServices = std::move(change); }

void installLocationServices(std::function<void()> start, std::function<void()> stop)
{
    // The starter gets its copy before start is moved into the switch below; in the reverse order
    // it would receive a moved-from function.
    LocationServicesStarter::setStarter(start);
    // Either function may be empty, and switching in that direction then does nothing.
    setLocationServicesSwitch([start = std::move(start), stop = std::move(stop)](bool on) {
        if (on && start)
            start();
        else if (!on && stop)
            stop();
    });
}

void switchLocationServices(bool on)
{
    if (wiring().locationServices)
        wiring().locationServices(on);
}

} // namespace SettingsPopups
