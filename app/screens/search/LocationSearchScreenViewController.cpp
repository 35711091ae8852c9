/*
 * Drives the place search from typed text or the find-me button to a chosen current place. Edits
 * and the return key ask the application cache for places, and the answers end up in
 * m_searchResults, the list the table reads. A chosen row or GPS place goes into
 * m_selectedLocationIdentity, which the save and home alerts act on once answered; the alert's tag
 * tells the shared click handler which question it was. viewDidLoad must run before anything is
 * chosen, because it sets m_locationManager. A GPS wait may go on after the popup has closed.
 */
#include "app/screens/search/LocationSearchScreenViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTypeAheadLocation.h"
#include "app/screens/search/LocationServicesStarter.h"
#include "app/screens/search/SettingsViewControllerDelegate.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace {

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

std::string localized(const char* key) { return NRVMainBundle::localizedStringForKey(key); }

// The concrete type is tried first, since NRVTypeAheadLocation and NRVLocation each bring their
// own display name. Another kind of place falls back to its key, and a null place or one without a
// key gives an empty string.
std::string displayNameOf(const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (auto result = std::dynamic_pointer_cast<NRVTypeAheadLocation>(place))
        return result->displayName();
    if (auto record = std::dynamic_pointer_cast<NRVLocation>(place))
        return record->displayName();
    return place && place->key() ? *place->key() : std::string();
}

// Can be null while no GPS place is known, so callers check the result before using it.
std::shared_ptr<NRVLocationIdentity> gpsPlace()
{
    return NRVLocationManager::sharedInstance()->currentGPSLocation();
}

} // namespace

// Outlets are registered under their member names and actions under selector strings with the
// trailing colon. The action lambdas capture a plain this, so registering them does not keep the
// screen alive.
LocationSearchScreenViewController::LocationSearchScreenViewController()
{
    registerOutlet("searchTextField", searchTextField);
    registerOutlet("searchResultsTableView", searchResultsTableView);
    registerOutlet("cancelBarButton", cancelBarButton);
    registerOutlet("findMeButton", findMeButton);
    registerOutlet("navBar", navBar);
    registerOutlet("navItem", navItem);
    registerAction("cancelButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { cancelButtonPressed(); });
    registerAction("findMeButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { findMeButtonPressed(); });
}

// The timer and the table are shared objects that may outlive the screen, so the timer is stopped
// and the table drops its data source and delegate. The GPS observation needs no line here, since
// its unique_ptr releases it with the members.
LocationSearchScreenViewController::~LocationSearchScreenViewController()
{
    if (m_gpsWaitTimer)
        m_gpsWaitTimer->invalidate();
    if (searchResultsTableView) {
        searchResultsTableView->setDataSource({});
        searchResultsTableView->setDelegate({});
    }
}

void LocationSearchScreenViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    m_locationManager = NRVLocationManager::sharedInstance();
    auto self = sharedAs<LocationSearchScreenViewController>();
    if (navBar && navItem)
        navBar->setItems({ navItem });
    if (searchResultsTableView) {
        searchResultsTableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        searchResultsTableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        searchResultsTableView->setBackgroundColor(platform::Color::clearColor());
        searchResultsTableView->setBackgroundView(nullptr);
        searchResultsTableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    }
    if (searchTextField) {
        searchTextField->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self));
        // The screen owns the field, so a strong capture in the handler would form a cycle and
        // keep both alive.
        std::weak_ptr<LocationSearchScreenViewController> weakSelf = self;
        searchTextField->addTargetActionForControlEvents(
            self,
            [weakSelf](const std::shared_ptr<platform::Object>&) {
                if (auto screen = weakSelf.lock())
                    screen->textFieldDidChange();
            },
            platform::ControlEventEditingChanged);
        searchTextField->becomeFirstResponder();
    }
    emitBeacon("search:displayed");
}

void LocationSearchScreenViewController::typeAheadDidUpdateWithLocations(const std::optional<Places>& places)
{
    m_searchResults = places;
    if (!searchResultsTableView)
        return;
    // The new list is stored before this call because the row count and cell callbacks read
    // m_searchResults.
    searchResultsTableView->reloadData();
    // Lines are drawn only between results: two places give SingleLine, while one place, an empty
    // list or nullopt gives None.
    searchResultsTableView->setSeparatorStyle(m_searchResults && m_searchResults->size() > 1
            ? platform::TableViewCellSeparatorStyle::SingleLine
            : platform::TableViewCellSeparatorStyle::None);
}

// The return key's postal-code place is treated as a chosen result, so the saved-place limit holds
// and the screen asks before saving.
void LocationSearchScreenViewController::zipSearchDidUpdateWithLocation(
    const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place)
        return;
    // The place becomes the single row first, because the selection below checks row 0 against
    // m_searchResults.
    typeAheadDidUpdateWithLocations(Places { place });
    if (searchResultsTableView)
        tableViewDidSelectRowAtIndexPath(*searchResultsTableView, platform::IndexPath::indexPathForRowInSection(0, 0));
}

// Each edit asks for up to kNumberOfResults places for the current text, and an answer replaces
// the list when it arrives. If the screen is gone by then, the lock fails and the answer is
// dropped.
void LocationSearchScreenViewController::textFieldDidChange()
{
    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    if (!cache || !searchTextField)
        return;
    std::weak_ptr<LocationSearchScreenViewController> weakSelf = sharedAs<LocationSearchScreenViewController>();
    cache->getTypeAheadWithSearchStringForNumberOfResultsCallbackObjectCallbackSelector(
        searchTextField->text(), kNumberOfResults, [weakSelf](const std::optional<Places>& places) {
            if (auto screen = weakSelf.lock())
                screen->typeAheadDidUpdateWithLocations(places);
        });
}

// With results listed, the return key looks nothing up and leaves the choice to the user.
// Otherwise the text is looked up as a postal code, and a place found that way is selected without
// a tap.
bool LocationSearchScreenViewController::textFieldShouldReturn(platform::TextField& field)
{
    if (m_searchResults && !m_searchResults->empty())
        return true;
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache()) {
        std::weak_ptr<LocationSearchScreenViewController> weakSelf = sharedAs<LocationSearchScreenViewController>();
        cache->getLocationForZipCallbackObjectCallbackSelector(
            field.text(), [weakSelf](const std::shared_ptr<NRVLocationIdentity>& place) {
                if (auto screen = weakSelf.lock())
                    screen->zipSearchDidUpdateWithLocation(place);
            });
    }
    return true;
}

int LocationSearchScreenViewController::tableViewNumberOfRowsInSection(platform::TableView& table, int)
{
    // Rows are served for the results table alone; nullopt counts as zero rows, just like an empty
    // list.
    if (&table != searchResultsTableView.get() || !m_searchResults)
        return 0;
    return static_cast<int>(m_searchResults->size());
}

std::shared_ptr<platform::TableViewCell> LocationSearchScreenViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
    // The look is set on reused and new cells alike, so that the two cannot differ.
    cell->setBackgroundColor(platform::Color::clearColor());
    cell->setBackgroundView(nullptr);
    cell->textLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Regular", 22));
    cell->textLabel()->setTextColor(platform::Color::colorWithWhiteAlpha(1, 0.9));
    // The sign check comes before the cast, which would turn a negative row into a huge size_t.
    // With two places, row 1 passes and row 2 does not.
    if (m_searchResults && indexPath.row >= 0 && size_t(indexPath.row) < m_searchResults->size())
        cell->textLabel()->setText(displayNameOf((*m_searchResults)[size_t(indexPath.row)]));
    return cell;
}

// Both conditions must hold: nine saved places leave room for a tenth, ten do not, and a place
// already among the favorites is not offered again. A false result means the caller finishes
// without a question.
bool LocationSearchScreenViewController::mayOfferToSave(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    return m_locationManager->favoriteLocations().size() < kSavedPlaceLimit
        && !m_locationManager->favoritesContainsLocation(place);
}

void LocationSearchScreenViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (!m_searchResults || indexPath.row < 0 || size_t(indexPath.row) >= m_searchResults->size())
        return;
    emitBeacon("search:result-selected");
    // Kept in a member because the alert is answered after this method has returned, and the
    // handler must still know which place was meant.
    m_selectedLocationIdentity = (*m_searchResults)[size_t(indexPath.row)];
    m_locationManager->setCurrentLocation(m_selectedLocationIdentity);
    // When the question is shown the popup stays open, and the alert handler closes it after the
    // answer.
    if (mayOfferToSave(m_selectedLocationIdentity)) {
        showAlert(kSaveAlert, "settings.title.favorites", "settings.alert.addlocation", "common.button.no",
            "common.button.yes");
        return;
    }
    closeAndReturnToSettings();
}

// The checks run from the app's own switch to gpsEnabled to a known place, and the first one that
// fails decides what the user sees. The switch comes first because its alert can turn it on.
void LocationSearchScreenViewController::findMeButtonPressed()
{
    emitBeacon("search:find-me-pressed");
    auto settings = NRVSettingsService::sharedInstance();
    if (!settings->isAppLocationServiceEnabled()) {
        showAlert(kTurnOnLocationAlert, "settings.title.locationservices", "settings.alert.locationservices",
            "common.button.cancel", "common.button.ok");
        return;
    }
    if (!settings->gpsEnabled()) {
        // The nullptr leaves out the second button. The click handler has no case for this tag, so
        // answering only drops the keyboard focus and the search stays open.
        showAlert(kLocationDisabledAlert, "settings.title.locationservices", "settings.alert.locationservicesdisabled",
            "common.button.ok", nullptr);
        return;
    }
    auto gps = gpsPlace();
    if (!gps) {
        // No place is known yet: wait for it rather than offer to save none.
        waitForGPSPlace();
        // The wait has stored its reference to the screen by now, so closing the popup cannot cut
        // it short.
        closeAndReturnToSettings();
        return;
    }
    m_selectedLocationIdentity = gps;
    // Unlike a tapped row, this place is not current yet while the question is open; the alert
    // handler makes it current for yes and no alike.
    if (mayOfferToSave(gps)) {
        showAlert(kSaveAlert, "settings.title.favorites", "settings.alert.addlocation", "common.button.no",
            "common.button.yes");
        return;
    }
    m_locationManager->setCurrentLocation(gps);
    closeAndReturnToSettings();
}

void LocationSearchScreenViewController::cancelButtonPressed()
{
    emitBeacon("search:cancel-button-pressed");
    closeAndReturnToSettings();
}

// Index 1 is the second button, the yes or OK answer; any other index counts as no or cancel. The
// tag selects the question being answered.
void LocationSearchScreenViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    if (searchTextField)
        searchTextField->resignFirstResponder();
    switch (alert.tag()) {
    case kSaveAlert:
        if (buttonIndex == 1) {
            m_locationManager->addFavoriteLocation(m_selectedLocationIdentity);
            emitBeacon("search:selection-added-to-favorites");
            // The home question is asked only while no home place with a key exists, and the popup
            // then stays open until that is answered too.
            auto home = m_locationManager->homeLocation();
            if (home && home->key())
                closeAndReturnToSettings();
            else
                showAlert(kHomeAlert, "settings.title.addashome", "settings.alert.addashome", "common.button.no",
                    "common.button.yes");
        } else {
            closeAndReturnToSettings();
        }
        // Reached for both answers, because declining to save still makes the place the current
        // one. The home question may already be on display here.
        m_locationManager->setCurrentLocation(m_selectedLocationIdentity);
        break;
    case kTurnOnLocationAlert: {
        // Cancel leaves the switch off and the search open.
        if (buttonIndex != 1)
            break;
        auto settings = NRVSettingsService::sharedInstance();
        settings->setAppLocationServiceEnabled(true);
        LocationServicesStarter::startLocationServices();
        if (settings->gpsEnabled()) {
            // A place known at once becomes current without an offer to save. Without one the wait
            // starts here and continues after the popup closes at the end of this case.
            if (auto gps = gpsPlace()) {
                m_locationManager->setCurrentLocation(gps);
                m_selectedLocationIdentity = gps;
            } else {
                waitForGPSPlace();
            }
        } else {
            returnToSettings();
        }
        closeAndReturnToSettings();
        break;
    }
    // Answering no changes nothing more: the place is already saved and current from the step
    // before.
    case kHomeAlert:
        if (buttonIndex == 1) {
            m_locationManager->setHomeLocation(m_selectedLocationIdentity);
            emitBeacon("search:selection-set-as-home");
        }
        closeAndReturnToSettings();
        break;
    default:
        break;
    }
}

// Title, message and button arguments are localization keys, not display text. A null other gives
// an alert with the cancel button alone.
void LocationSearchScreenViewController::showAlert(
    int tag, const char* title, const char* message, const char* cancel, const char* other)
{
    std::vector<std::string> others;
    if (other)
        others.push_back(localized(other));
    auto alert = platform::AlertView::create(localized(title), localized(message),
        std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<LocationSearchScreenViewController>()),
        localized(cancel), std::move(others));
    alert->setTag(tag);
    alert->show();
}

void LocationSearchScreenViewController::returnToSettings()
{
    // The delegate is held weakly, so nothing happens once the settings screen is gone.
    if (auto delegate = this->delegate())
        delegate->returnToSettings();
}

void LocationSearchScreenViewController::closeAndReturnToSettings()
{
    dismissPopupView();
    returnToSettings();
}

// Waits for the first GPS place, or gives up after the GPS search time-out; the screen stays alive
// meanwhile even when closed.
void LocationSearchScreenViewController::waitForGPSPlace()
{
    // A second request during a wait keeps the running timer and observation, so the time-out does
    // not start over.
    if (m_waitingForGPS)
        return;
    m_waitingForGPS = true;
    auto self = sharedAs<LocationSearchScreenViewController>();
    m_selfWhileWaiting = self;
    // With weak callbacks, m_selfWhileWaiting is the one strong reference the wait itself holds,
    // and resetting it is enough to let the screen go.
    std::weak_ptr<LocationSearchScreenViewController> weakSelf = self;
    m_gpsObservation = platform::NotificationCenter::defaultCenter()->addObserverForName(
        NRVLocationManager::kUpdateSucceededCurrentLocationWithGPSNotification, nullptr,
        [weakSelf](const platform::Notification&) {
            if (auto screen = weakSelf.lock())
                screen->gpsPlaceArrived();
        });
    m_gpsWaitTimer = platform::Timer::scheduledTimer(kGPSWaitTimeout, false, [weakSelf](platform::Timer&) {
        if (auto screen = weakSelf.lock())
            screen->endGPSWait();
    });
}

void LocationSearchScreenViewController::gpsPlaceArrived()
{
    // A notification that comes after the wait has ended is ignored, so one wait leads to one
    // offer at most.
    if (!m_waitingForGPS)
        return;
    // endGPSWait drops m_selfWhileWaiting, which may be the last other owner, so this copy keeps
    // the members valid for the rest of the method.
    auto keepAlive = m_selfWhileWaiting;
    endGPSWait();
    // The place is read from the manager, not from the notification. If it is null the wait is
    // over and nothing is chosen.
    m_selectedLocationIdentity = gpsPlace();
    if (!m_selectedLocationIdentity)
        return;
    // The same rule as a place found at once: only a place not yet saved, and only below the limit.
    if (mayOfferToSave(m_selectedLocationIdentity))
        showAlert(kSaveAlert, "settings.title.favorites", "settings.alert.addlocation", "common.button.no",
            "common.button.yes");
    // Done whether or not the question is shown, so the place is current even before the user
    // answers.
    m_locationManager->setCurrentLocation(m_selectedLocationIdentity);
    if (searchResultsTableView)
        searchResultsTableView->reloadData();
}

// Shared by both outcomes, arrival and time-out. Resetting the self-reference may release the
// screen, so it comes last, and both callers hold a strong reference of their own during the call.
void LocationSearchScreenViewController::endGPSWait()
{
    m_waitingForGPS = false;
    if (m_gpsWaitTimer) {
        m_gpsWaitTimer->invalidate();
        m_gpsWaitTimer = nullptr;
    }
    m_gpsObservation.reset();
    m_selfWhileWaiting.reset();
}
