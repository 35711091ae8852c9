/*
 * Declares the search screen as its own table data source, table delegate, text field delegate and
 * alert delegate, so that results, selection and alert answers meet in one object. The callbacks
 * share the result list and the selected place, and the GPS wait adds a flag, a timer, an
 * observation and a reference to the screen itself, which are set and cleared together.
 */
#pragma once

#include "app/data/NRVLocationIdentity.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVLocationManager;
class SettingsViewControllerDelegate;

namespace platform {
class BarButtonItem;
class Button;
class NavigationBar;
class NavigationItem;
class NotificationObserverToken;
class TableView;
class TextField;
class Timer;
}

// The place search: type-ahead results while the user types, a postal-code look-up on return,
// find me, and the offer to save the chosen place (and to make it the home place). Whatever is
// chosen becomes the current place.
class LocationSearchScreenViewController : public NRVViewController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate,
                                           public platform::TextFieldDelegate,
                                           public platform::AlertViewDelegate {
    PLATFORM_OBJECT(LocationSearchScreenViewController, NRVViewController)
public:
    using Places = std::vector<std::shared_ptr<NRVLocationIdentity>>;

    static constexpr const char* kCellIdentifier = "ResultCell";
    // Upper bound passed with each type-ahead request.
    static constexpr unsigned kNumberOfResults = 10;
    static constexpr double kRowHeight = 44;
    // The save offer needs fewer than this many favorites, so the tenth can still be added and an
    // eleventh is not offered.
    static constexpr size_t kSavedPlaceLimit = 10;
    static constexpr double kGPSWaitTimeout = 45;

    // The tag is the one thing that tells the alerts apart in alertViewClickedButtonAtIndex, so
    // the values must stay distinct.
    enum AlertTag { kSaveAlert = 2, kTurnOnLocationAlert = 3, kLocationDisabledAlert = 4, kHomeAlert = 5 };

    LocationSearchScreenViewController();
    // Defined in the .cpp because destroying the unique_ptr member needs the complete
    // NotificationObserverToken type, which is only forward-declared here.
    ~LocationSearchScreenViewController() override;

    int popupMode() const override { return 0; }
    std::string pageName() override { return "Search"; }
    void viewDidLoad() override;

    // Returns null once the settings screen is gone, so callers test the result.
    std::shared_ptr<SettingsViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SettingsViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<Places>& searchResults() const { return m_searchResults; }
    const std::shared_ptr<NRVLocationIdentity>& selectedLocationIdentity() const { return m_selectedLocationIdentity; }
    bool isWaitingForGPSPlace() const { return m_waitingForGPS; }

    // nullopt clears the list, just as an empty vector does.
    void typeAheadDidUpdateWithLocations(const std::optional<Places>&); // typeAheadDidUpdateWithLocations:
    // A null place means nothing was found and leaves the current results as they are.
    void zipSearchDidUpdateWithLocation(const std::shared_ptr<NRVLocationIdentity>&); // zipSearchDidUpdateWithLocation:
    void textFieldDidChange(); // textFieldDidChange:
    void cancelButtonPressed(); // cancelButtonPressed:
    void findMeButtonPressed(); // findMeButtonPressed:

    bool textFieldShouldReturn(platform::TextField&) override;
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override
    {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex) override;

    // Outlets.
    std::shared_ptr<platform::TextField> searchTextField;
    std::shared_ptr<platform::TableView> searchResultsTableView;
    std::shared_ptr<platform::BarButtonItem> cancelBarButton;
    std::shared_ptr<platform::Button> findMeButton;
    std::shared_ptr<platform::NavigationBar> navBar;
    std::shared_ptr<platform::NavigationItem> navItem;

private:
    // Passing nullptr for other gives an alert with a single button.
    void showAlert(int tag, const char* title, const char* message, const char* cancel, const char* other);
    bool mayOfferToSave(const std::shared_ptr<NRVLocationIdentity>&) const;
    void closeAndReturnToSettings();
    void returnToSettings();
    void waitForGPSPlace();
    void gpsPlaceArrived();
    void endGPSWait();

    // Null until viewDidLoad; the selection, find-me and alert paths use it without a check.
    std::shared_ptr<NRVLocationManager> m_locationManager;
    std::optional<Places> m_searchResults;
    // The place the open save or home question is about. It must be set before the alert is shown
    // and stays set after the answer.
    std::shared_ptr<NRVLocationIdentity> m_selectedLocationIdentity;
    // Weak, so the search does not keep the screen that opened it alive.
    std::weak_ptr<SettingsViewControllerDelegate> m_delegate;
    // True from waitForGPSPlace to endGPSWait; it blocks a second wait and makes late
    // notifications harmless.
    bool m_waitingForGPS { false };
    // Owns the subscription to GPS updates; resetting it ends the wait's interest in them.
    std::unique_ptr<platform::NotificationObserverToken> m_gpsObservation;
    std::shared_ptr<platform::Timer> m_gpsWaitTimer;
    // Keeps a closed screen alive while it waits for the GPS place.
    std::shared_ptr<LocationSearchScreenViewController> m_selfWhileWaiting;
};
