/*
 * Declares the table screen behind the settings popup, which is data source, table delegate and
 * answering end for the popups it opens. Table rows map onto private copies of the place manager's
 * lists. Edits and popup answers change the manager or the settings service, and the copies are
 * then taken again and the table follows. Place records arrive later through the cache and replace
 * the bare identities in those copies. Row numbers in the saved places section depend on whether
 * the add-place row is showing, so code turning a row into a place has to go through the same
 * rule.
 */
#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/screens/browser/ORMMAWebBrowserViewControllerDelegate.h"
#include "app/screens/search/SettingsViewControllerDelegate.h"
#include "app/screens/settings/EditLocationNickNameDelegate.h"
#include "app/screens/settings/PushNotificationDelegate.h"
#include "app/screens/units/UnitsOfMeasureDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ApplicationCache;
class NRVLocationIdentity;
class NRVLocationManager;
class NRVSettingsService;

namespace platform {
class BarButtonItem;
class NavigationBar;
class NotificationObserverToken;
class TableView;
}

// The settings hub, a popup over the root: the custom background, the saved places (deleted,
// reordered and nicknamed in place; the table is always editing), the pollen, severe-weather and
// home places, units and the location switch, and the information pages. It keeps its own copies
// of the place manager's four lists, with each place's full record once the cache has it.
class SettingsViewController : public NRVViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public ApplicationCacheLocationChangedDelegate,
                               public ORMMAWebBrowserViewControllerDelegate,
                               public PushNotificationDelegate,
                               public UnitsOfMeasureDelegate,
                               public EditLocationNickNameDelegate,
                               public SettingsViewControllerDelegate {
    PLATFORM_OBJECT(SettingsViewController, NRVViewController)
public:
    using Places = std::vector<std::shared_ptr<NRVLocationIdentity>>;

    // In order: 0 background, 1 saved places, 2 pollen and severe-weather places, 3 home place, 4
    // units and location switch, 5 information. These numbers also travel to the place picker and
    // back as the push type, so reordering sections changes what an answer means.
    static constexpr int kSectionCount = 6;
    static constexpr double kRowHeight = 50;
    static constexpr double kHeaderHeight = 45;
    // Counts the add-place row too. Nine saved places fill ten rows with it; the tenth place takes
    // its room, and with eleven the last one has no row.
    static constexpr int kMaxSavedPlaceRows = 10;
    static constexpr double kKeyboardAnimation = 0.3;
    // How long after opening or a dismissal another dismissal is ignored, by graphics power.
    static constexpr double kWeakDeviceDismissalGuard = 1.0;
    // With this guard a Done press 0.3 s after opening is ignored and one after 0.4 s closes the
    // screen.
    static constexpr double kDismissalGuard = 0.33;
    static constexpr int kWeakDeviceGPUPower = 6;

    // Info.plist keys of the help and forum site and the forum's credentials.
    static constexpr const char* kFeedbackSiteBaseURLKey = "NRVFeedbackSiteBaseURL";
    static constexpr const char* kFeedbackForumConsumerKeyKey = "NRVFeedbackForumConsumerKey";
    static constexpr const char* kFeedbackForumConsumerSecretKey = "NRVFeedbackForumConsumerSecret";
    static constexpr const char* kHelpPagePath = "/knowledgebase/topics/4902-mobile-iphone";
    static constexpr const char* kForumPagePath = "/forums/131827-mobile-apps/category/33687-iphone";

    SettingsViewController();
    ~SettingsViewController() override;

    std::string pageName() override { return "Settings"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Ignored within the guard time after opening or the last accepted dismissal.
    void dismissPopupView() override;

    // From the popups it opens.
    void pushLocationSelectedPushTypeSelectedRow(
        const std::shared_ptr<NRVLocationIdentity>&, int64_t pushType, int64_t selectedRow) override;
    // Takes the index that the settings service stores, for example 1 for metric and 2 for hybrid;
    // the units row's subtitle is derived from it.
    void unitsofMeasureSelected(int64_t selection) override;
    void returnToSettings() override;
    void doneWithBrowser() override;
    // The place comes with the text because table cells are reused, so a row position or a cell
    // could by then stand for another place.
    void setNickNameForLocation(const std::string& nickname, const std::shared_ptr<NRVLocationIdentity>&) override;
    void nickNameFieldSelected(int64_t row) override;
    // The arriving record takes the place of the identity with the same key in the copies, so a
    // row that showed no name or a nickname can then show the city.
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;

    // Actions.
    void cancelButtonPressed(); // cancelButtonPressed:
    void handleLocationServicesSegmentControlChange(
        const std::shared_ptr<platform::Object>& sender); // handleLocationServicesSegmentControlChange:
    void handleUoMSegmentControlChange(const std::shared_ptr<platform::Object>& sender); // handleUoMSegmentControlChange:
    void reloadViewDataOnReturnFromBackground();

    // Table.
    int numberOfSectionsInTableView(platform::TableView&) override { return kSectionCount; }
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override
    {
        return kRowHeight;
    }
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&, int section) override;
    // Section 0 has no header and answers 0; the saved places section answers kHeaderHeight.
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    // Insert for the add-place row, Delete for a saved place, None for a row outside section 1.
    // Since the table is always editing, these controls are permanently on view.
    std::optional<platform::TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    bool tableViewCanMoveRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    // Committing the add-place row opens the place search, and committing a saved place deletes
    // it. A commit from another section, such as row 0 of section 2, leaves the list alone.
    void tableViewCommitEditingStyleForRowAtIndexPath(
        platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;
    // Tells the table that the optional commit method above is implemented, as the base interface
    // cannot find that out from an override.
    bool respondsToCommitEditingStyle() const override { return true; }
    // Both rows are turned into list positions first: with the add-place row showing, a move from
    // row 1 to row 3 is from place 0 to place 2. A target in another section changes nothing.
    void tableViewMoveRowAtIndexPathToIndexPath(
        platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to) override;
    bool respondsToMoveRowAtIndexPath() const override { return true; }

    const Places& favoriteLocations() const { return m_favoriteLocations; }
    const Places& pushLocations() const { return m_pushLocations; }
    const Places& homeLocations() const { return m_homeLocations; }
    const Places& pollenPushLocations() const { return m_pollenPushLocations; }
    bool keyboardIsShown() const { return m_keyboardIsShown; }
    bool canBeDismissed() const { return m_canBeDismissed; }

    // Outlets.
    std::shared_ptr<platform::TableView> settingsTable;
    std::shared_ptr<platform::BarButtonItem> editButton;
    std::shared_ptr<platform::NavigationBar> navBar;

private:
    enum class List { Favorites, Push, Home, Pollen };

    // Takes the copy from the manager again and registers it with the cache.
    void takeCopy(List);
    // Returns the member itself, not a copy of it, so assigning through the result changes what
    // the rows show.
    Places& copyOf(List);
    void reload();
    int savedPlaceCount() const { return int(m_favoriteLocations.size()); }
    // While this holds, row 0 of section 1 is the add-place row and place i sits in row i + 1; at
    // ten places it turns false and place i sits in row i.
    bool hasAddPlaceRow() const { return savedPlaceCount() < kMaxSavedPlaceRows; }
    // The saved place shown in a row of section 1; null for the add-place row.
    std::shared_ptr<NRVLocationIdentity> placeOfRow(int row) const;
    // Removal reaches beyond the saved list: a deleted place also leaves the push, pollen and home
    // lists, and if it was the current place the next one takes over. Deleting the last place
    // leaves the current place as it was.
    void deletePlaceOfRow(int row);
    void openAddPlace();
    // The tapped section and row go along as the picker's settings type and selected type and come
    // back unchanged in its answer, which is how that answer finds its list.
    void openPicker(int section, int row);
    void selectInformationRow(int row);
    void openBrowser(const std::string& address, const char* displayedBeacon, const char* closedBeacon);
    void openCustomBackground();
    void stopObservingLists();
    void keyboardWillShow(const platform::Value& userInfo);
    void keyboardWillHide(const platform::Value& userInfo);
    void resizeViewBy(double dHeight);

    std::shared_ptr<ApplicationCache> m_appCache;
    bool m_keyboardIsShown { false };
    // Turns false when a dismissal is accepted, which makes a second press in quick succession
    // harmless.
    bool m_canBeDismissed { true };
    bool m_observerFlag { false };
    std::shared_ptr<platform::BarButtonItem> m_doneButton;
    std::shared_ptr<NRVLocationManager> m_locationManager;
    Places m_favoriteLocations;
    Places m_pushLocations;
    Places m_homeLocations;
    Places m_pollenPushLocations;
    std::shared_ptr<NRVSettingsService> m_settings;
    platform::Date m_settingsButtonPressDate;
    // Hears the cache for the screen without keeping it alive.
    std::shared_ptr<ApplicationCacheLocationChangedDelegate> m_cacheListener;
    // Owned here, so the observations cannot outlast the screen whose keyboard handlers they call.
    std::vector<std::unique_ptr<platform::NotificationObserverToken>> m_keyboardObservations;
};
