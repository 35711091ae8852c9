/*
 * Declares the picker together with the state its opener must fill in before the view loads. The
 * setters only store values: they neither reload the table nor change the title, so a call after
 * loading does not refresh what is shown by itself. The controller is its own table's data source
 * and delegate and also its bar's delegate, so rows, taps and the back item all arrive here.
 */
#pragma once

#include "app/screens/settings/PushNotificationDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NRVLocationIdentity;

namespace platform {
class NavigationItem;
class TableView;
}

// Chooses one saved place, or none, as the pollen push place, the severe-weather push place or
// the home place. Its kind is told by the title its opener gives it; the choice goes back to the
// opener and closes the picker.
class PushNotificationViewController : public NRVViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public platform::NavigationBarDelegate {
    PLATFORM_OBJECT(PushNotificationViewController, NRVViewController)
public:
    using Places = std::vector<std::shared_ptr<NRVLocationIdentity>>;
    // Used both to look up a reusable cell and to create one; the two must match for reuse to
    // work.
    static constexpr const char* kCellIdentifier = "SettingsWhiteCell";

    PushNotificationViewController();
    ~PushNotificationViewController() override;

    int popupMode() const override { return 1; }
    void viewDidLoad() override;

    // Null once the opener is gone, so callers check it before use.
    std::shared_ptr<PushNotificationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PushNotificationDelegate> delegate) { m_delegate = std::move(delegate); }
    int64_t settingsType() const { return m_settingsType; }
    // The picker does not interpret this number or the selected type; it hands both back with the
    // choice, as push type and selected row, so the opener knows which setting to change.
    void setSettingsType(int64_t type) { m_settingsType = type; }
    int64_t selectedType() const { return m_selectedType; }
    void setSelectedType(int64_t type) { m_selectedType = type; }
    const std::string& sectionHeader() const { return m_sectionHeader; }
    // Serves as the visible title and also decides the beacon prefix, so changing its wording
    // alone silences those beacons.
    void setSectionHeader(std::string header) { m_sectionHeader = std::move(header); }
    const Places& favoriteLocations() const { return m_favoriteLocations; }
    // The order given is the order of the rows, starting at row 1.
    void setFavoriteLocations(Places places) { m_favoriteLocations = std::move(places); }
    const std::shared_ptr<NRVLocationIdentity>& selectedLocation() const { return m_selectedLocation; }
    // Null puts the checkmark on the "none" row.
    void setSelectedLocation(std::shared_ptr<NRVLocationIdentity> place) { m_selectedLocation = std::move(place); }

    void settingsButtonPushed(); // settingsButtonPushed:

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    bool navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&) override;

    // Outlets.
    std::shared_ptr<platform::TableView> pollenTableView;
    // May be null; the beacon prefix then comes from the section header directly.
    std::shared_ptr<platform::NavigationItem> navItem;
    std::shared_ptr<platform::NavigationBar> navBar;

private:
    // The beacon prefix of the picker's kind ("settings:severe-push" and so on), empty for an unknown title.
    std::string beaconPrefix() const;

    // Weak, so an open picker does not keep its opener alive.
    std::weak_ptr<PushNotificationDelegate> m_delegate;
    int64_t m_settingsType { 0 };
    int64_t m_selectedType { 0 };
    std::string m_sectionHeader;
    Places m_favoriteLocations;
    // The choice on opening. Tapping a row does not update it; only the delegate learns the new
    // place.
    std::shared_ptr<NRVLocationIdentity> m_selectedLocation;
};
