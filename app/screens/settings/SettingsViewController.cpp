/*
 * Runs the settings screen: a table in permanent edit mode whose rows open popups, reorder or
 * delete saved places and change options. The screen draws from its own copies of the place
 * manager's four lists. Changes announced by the manager replace a copy, and records delivered by
 * the cache replace single entries; both end in a table reload. Popups report back through
 * delegate callbacks, which update the manager and the copies together. Observation of the manager
 * runs from viewWillAppear to viewWillDisappear, while cache deliveries stop in viewDidDisappear.
 */
#include "app/screens/settings/SettingsViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/screens/about/AboutViewController.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/screens/legal/NRVLegalPages.h"
#include "app/screens/settings/DefaultSettingCell.h"
#include "app/screens/settings/LocationCellView.h"
#include "app/screens/settings/PushNotificationViewController.h"
#include "app/screens/settings/SettingsPopups.h"
#include "app/screens/units/UnitsOfMeasureViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "app/screens/weather/WeatherViewController.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/FeedbackForum.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <array>

namespace {

// Rows with the same identifier share recycled cells, so whatever one of them sets, the others
// must set too. The location services row and the first information row share MeasurementCell, and
// both set font, selection style and accessory view.
constexpr const char* kSubtitleCellIdentifier = "SettingsSubtitleWhiteCell";
constexpr const char* kMeasurementCellIdentifier = "MeasurementCell";
constexpr const char* kInfoCellIdentifier = "infocells";
// The weather background row's picture has its sun from 200 of its 300 points across; the row's
// label, 10 points in, stops 10 points short of it.
constexpr double kWeatherBackgroundLabelWidth = 180;

// The values are the table's section numbers, 0 to 5 from top to bottom. PushPlaces and HomePlace
// are also handed to the picker as its settings type and compared again when it reports a choice,
// so reordering them changes both uses.
enum Section { WeatherBackground, SavedPlaces, PushPlaces, HomePlace, Options, Information };

// Indexed by section number, so the order must follow the Section enum.
constexpr std::array<const char*, SettingsViewController::kSectionCount> kHeaderKeys { "settings.header.weatherbackground",
    "settings.header.savedlocations", "settings.header.pushnotification", "settings.header.home",
    "settings.header.settings", "settings.header.about" };

struct UnitsText {
    const char* name;
    const char* detail;
};
// Indexed by the stored unit selection: 0 is imperial, 1 metric, 2 hybrid. Reordering the entries
// would mislabel settings users have already saved.
constexpr std::array<UnitsText, 3> kUnitsTexts { { { "settings.measurements.imperial", "settings.measurements.imperialdetail" },
    { "settings.measurements.metric", "settings.measurements.metricdetail" },
    { "settings.measurements.hybrid", "settings.measurements.hybriddetail" } } };

// The position is the row number that selectInformationRow switches on, so a new title in the
// middle means renumbering the cases there.
constexpr std::array<const char*, 7> kInformationTitles { "settings.ftl.show", "settings.cell.about", "settings.cell.help",
    "settings.cell.feedback", "settings.cell.privacy", "settings.cell.eula", "settings.cell.termsofuse" };

struct LegalRow {
    const char* pathFormat;
    const char* beacon;
};
// Serves information rows 4 to 6 by row minus 4: row 5 picks entry 1, the EULA. The order must
// match the last three titles above.
constexpr std::array<LegalRow, 3> kLegalRows { { { NRVLegalPages::kPrivacyPathFormat, "settings:view-privacy-policy-pressed" },
    { NRVLegalPages::kEULAPathFormat, "settings:view-eula-pressed" },
    { NRVLegalPages::kTermsPathFormat, "settings:view-terms-pressed" } } };

std::string localized(const char* key) { return NRVMainBundle::localizedStringForKey(key); }

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

platform::Color rowColor() { return platform::Color::fromBytes(41, 65, 91); }

platform::Font boldRowFont() { return platform::Font::fontWithNameSize("HelveticaNeue-Bold", 17); }

std::string infoValue(const char* key) { return NRVMainBundle::stringForInfoDictionaryKey(key).value_or(""); }

// Strips all trailing slashes from the configured base, so a path that begins with a slash is
// joined by exactly one. With no base configured the result is the bare path.
std::string siteAddress(const std::string& path)
{
    std::string base = infoValue(SettingsViewController::kFeedbackSiteBaseURLKey);
    while (base.ends_with('/'))
        base.pop_back();
    return base + path;
}

// The subtitle of a one-place list: the place's name; a place whose record has not arrived yet
// shows its nickname, else its key.
std::string subtitleForPlaces(const SettingsViewController::Places& places)
{
    // The last entry is the one that counts; an empty list and a null entry both read as no place
    // chosen.
    if (places.empty() || !places.back())
        return localized("settings.cell.nolocation");
    const auto& place = places.back();
    // The lists hold plain identities until the cache delivers a full record, so the cast tells
    // whether a display name is available.
    if (auto record = std::dynamic_pointer_cast<NRVLocation>(place))
        return record->displayName();
    if (place->nickname() && !place->nickname()->empty())
        return *place->nickname();
    return place->key().value_or("");
}

// A place the severe-weather and pollen alerts cover: the United States without Alaska and
// Hawaii. A place whose record has not arrived has no state yet and is kept.
bool offersPushAlerts(const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place || !place->isUnitedStates())
        return false;
    auto record = std::dynamic_pointer_cast<NRVLocation>(place);
    if (!record || !record->state())
        return true;
    // Compares the exact upper-case codes: a record with GA passes, one with HI is left out.
    return *record->state() != "AK" && *record->state() != "HI";
}

// Compares by the places' own equality instead of by pointer, because a list entry may be a bare
// identity while the other side is the full record. A null on either side is no match, not even
// against another null.
bool samePlace(const std::shared_ptr<NRVLocationIdentity>& a, const std::shared_ptr<NRVLocationIdentity>& b)
{
    return a && b && a->isEqualToLocation(*b);
}

// Forwards the cache's deliveries to the screen while it exists.
class CacheListener : public ApplicationCacheLocationChangedDelegate {
public:
    // The screen owns this listener, so holding the screen strongly here would form a cycle and
    // keep both alive.
    explicit CacheListener(std::weak_ptr<SettingsViewController> screen)
        : m_screen(std::move(screen))
    {
    }
    void locationDataChanged(const std::shared_ptr<NRVLocation>& record) override
    {
        // Locking keeps the screen alive for the length of the call; a delivery after its
        // destruction is dropped.
        if (auto screen = m_screen.lock())
            screen->locationDataChanged(record);
    }

private:
    std::weak_ptr<SettingsViewController> m_screen;
};

} // namespace

// Binds outlets and actions by name. The names must stay as spelled: the Done button and the
// location services control, both created in code below, find their handlers through the same
// strings.
SettingsViewController::SettingsViewController()
{
    registerOutlet("settingsTable", settingsTable);
    registerOutlet("editButton", editButton);
    registerOutlet("navBar", navBar);
    registerAction("cancelButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { cancelButtonPressed(); });
    registerAction("handleLocationServicesSegmentControlChange:",
        [this](const std::shared_ptr<platform::Object>& sender) { handleLocationServicesSegmentControlChange(sender); });
    registerAction("handleUoMSegmentControlChange:",
        [this](const std::shared_ptr<platform::Object>& sender) { handleUoMSegmentControlChange(sender); });
}

SettingsViewController::~SettingsViewController()
{
    // Covers a screen destroyed without having disappeared. The manager knows its observer by this
    // address, so the registration must not outlast the object.
    if (m_observerFlag && m_locationManager)
        m_locationManager->removeListsObserver(this);
    if (m_appCache && m_cacheListener)
        m_appCache->stopListeningForDelegate(m_cacheListener);
    // The table may be held elsewhere for longer than the screen, so its links back are cut here.
    if (settingsTable) {
        settingsTable->setDataSource({});
        settingsTable->setDelegate({});
    }
}

// MARK: Lifecycle

void SettingsViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // The listener, the manager and the cache must be set before the loop below: takeCopy does
    // nothing without a manager and registers for deliveries only when both listener and cache
    // exist.
    m_cacheListener = std::make_shared<CacheListener>(weakAs<SettingsViewController>());
    m_locationManager = NRVLocationManager::sharedInstance();
    m_appCache = ApplicationCacheFactory::sharedInstance()->cache();
    for (auto list : { List::Home, List::Favorites, List::Push, List::Pollen })
        takeCopy(list);
    m_settings = NRVSettingsService::sharedInstance();
    // Starts the dismissal guard at load, so a Done tap that follows too soon after opening is
    // ignored by dismissPopupView.
    m_settingsButtonPressDate = platform::Date::now();
    m_keyboardIsShown = false;
    m_canBeDismissed = true;
    m_observerFlag = false;
    if (settingsTable) {
        auto self = sharedAs<SettingsViewController>();
        settingsTable->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        settingsTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        // The table stays in edit mode while shown, and a table in edit mode ignores row taps
        // unless this is set.
        settingsTable->setAllowsSelectionDuringEditing(true);
    }
}

void SettingsViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    // The flag pairs each registration with one removal, so appearing twice in a row does not
    // register a second observer.
    if (!m_observerFlag && m_locationManager) {
        std::weak_ptr<SettingsViewController> weakSelf = weakAs<SettingsViewController>();
        // The key names the list that changed, and just that copy is taken again. The weak pointer
        // matters because the manager keeps this callback and must not keep the screen alive
        // through it.
        m_locationManager->addListsObserver(this, [weakSelf](const std::string& key) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (key == NRVLocationManager::kFavoriteLocationsKey)
                self->takeCopy(List::Favorites);
            else if (key == "pushLocations")
                self->takeCopy(List::Push);
            else if (key == "homeLocations")
                self->takeCopy(List::Home);
            else if (key == "pollenPushLocations")
                self->takeCopy(List::Pollen);
            self->reload();
        });
        m_observerFlag = true;
    }
    // The lists may have changed while nothing was observed, so all four are read again. This also
    // renews the cache registration that viewDidDisappear ended.
    for (auto list : { List::Favorites, List::Push, List::Home, List::Pollen })
        takeCopy(list);
    m_doneButton = platform::BarButtonItem::createWithBarButtonSystemItem(
        platform::BarButtonSystemItem::Done, weakAs<SettingsViewController>(), "cancelButtonPressed:");
    if (editButton)
        editButton->setTitle(localized("common.button.done"));
    if (navBar) {
        if (auto item = navBar->topItem())
            item->setRightBarButtonItem(m_doneButton);
    }
    std::weak_ptr<SettingsViewController> weakSelf = weakAs<SettingsViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    // Starts from an empty list, so a repeated appearance does not leave two handlers that would
    // each resize the view.
    m_keyboardObservations.clear();
    m_keyboardObservations.push_back(center->addObserverForName(
        platform::UIKeyboardWillShowNotification, nullptr, [weakSelf](const platform::Notification& note) {
            if (auto self = weakSelf.lock())
                self->keyboardWillShow(note.userInfo);
        }));
    m_keyboardObservations.push_back(center->addObserverForName(
        platform::UIKeyboardWillHideNotification, nullptr, [weakSelf](const platform::Notification& note) {
            if (auto self = weakSelf.lock())
                self->keyboardWillHide(note.userInfo);
        }));
    if (settingsTable) {
        // Edit mode comes before the reload because the saved-place cells are given the table's
        // editing state when they are built.
        settingsTable->setEditingAnimated(true, true);
        settingsTable->reloadData();
    }
}

void SettingsViewController::viewDidAppear(bool animated)
{
    NRVViewController::viewDidAppear(animated);
    emitBeacon("settings:displayed");
}

// Ends keyboard handling and list observation as soon as the screen starts to leave; cache
// deliveries go on until it has gone.
void SettingsViewController::viewWillDisappear(bool animated)
{
    NRVViewController::viewWillDisappear(animated);
    m_keyboardObservations.clear();
    stopObservingLists();
}

// Removes the observer only if one is registered, and clears the flag so the destructor does not
// remove it again and the next viewWillAppear can register anew.
void SettingsViewController::stopObservingLists()
{
    if (m_observerFlag) {
        if (m_locationManager)
            m_locationManager->removeListsObserver(this);
        m_observerFlag = false;
    } else {
        platform::log("\n@@@@@@ Would have crashed here!!!!!!!\n");
    }
}

// Ends deliveries for all four lists at once, since they share one listener. The takeCopy calls in
// viewWillAppear start them again.
void SettingsViewController::viewDidDisappear(bool animated)
{
    NRVViewController::viewDidDisappear(animated);
    if (m_appCache && m_cacheListener)
        m_appCache->stopListeningForDelegate(m_cacheListener);
}

// MARK: Copies of the manager's lists

SettingsViewController::Places& SettingsViewController::copyOf(List list)
{
    switch (list) {
    case List::Favorites:
        return m_favoriteLocations;
    case List::Push:
        return m_pushLocations;
    case List::Home:
        return m_homeLocations;
    case List::Pollen:
        break;
    }
    return m_pollenPushLocations;
}

// Replaces one copy with the manager's current list and asks the cache to deliver records for its
// places. Registering on every copy is what lets a newly added place get its record. The copy is
// stored first, so locationDataChanged finds the new entries when a delivery comes.
void SettingsViewController::takeCopy(List list)
{
    if (!m_locationManager)
        return;
    Places places;
    switch (list) {
    case List::Favorites:
        places = m_locationManager->favoriteLocations();
        break;
    case List::Push:
        places = m_locationManager->pushLocations();
        break;
    case List::Home:
        places = m_locationManager->homeLocations();
        break;
    case List::Pollen:
        places = m_locationManager->pollenPushLocations();
        break;
    }
    copyOf(list) = places;
    if (m_appCache && m_cacheListener) {
        // The cache takes generic objects, so the list is converted element by element.
        std::vector<std::shared_ptr<platform::Object>> objects(places.begin(), places.end());
        m_appCache->startListeningForLocationsWithDelegate(objects, m_cacheListener);
    }
}

void SettingsViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& record)
{
    if (!record)
        return;
    // A place can be in several lists at once, for example saved and also home, so all four are
    // searched. Putting the full record in place of the identity is what lets the subtitles show a
    // display name.
    for (auto list : { List::Favorites, List::Push, List::Home, List::Pollen }) {
        Places replaced = copyOf(list);
        for (auto& entry : replaced) {
            if (samePlace(entry, record))
                entry = record;
        }
        copyOf(list) = std::move(replaced);
    }
    // One reload after all lists are updated, so the table does not draw a half-updated state.
    reload();
}

// Does nothing while the table outlet is unset, so callbacks may call it before the view has
// loaded.
void SettingsViewController::reload()
{
    if (settingsTable)
        settingsTable->reloadData();
}

// MARK: Table

int SettingsViewController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    switch (section) {
    case WeatherBackground:
    case HomePlace:
        return 1;
    case SavedPlaces:
        // The add row takes one extra line: with 3 saved places the section has 4 rows. Without it
        // the row count is the fixed maximum, and placeOfRow answers null for a row beyond the
        // list.
        return hasAddPlaceRow() ? savedPlaceCount() + 1 : kMaxSavedPlaceRows;
    case PushPlaces:
        // Row 0 is pollen and row 1 severe weather, so with push alerts off the pollen row
        // remains.
        return m_settings && m_settings->arePushAlertsEnabled() ? 2 : 1;
    case Options:
        return 2;
    case Information:
        return int(kInformationTitles.size());
    default:
        return 0;
    }
}

// Turns a table row into a saved place. With the add row shown, row 1 is index 0 and row 0 becomes
// -1, which yields null, as does any row past the end. Callers rely on that null instead of
// checking bounds themselves.
std::shared_ptr<NRVLocationIdentity> SettingsViewController::placeOfRow(int row) const
{
    int index = hasAddPlaceRow() ? row - 1 : row;
    if (index < 0 || index >= savedPlaceCount())
        return nullptr;
    return m_favoriteLocations[size_t(index)];
}

std::shared_ptr<platform::TableViewCell> SettingsViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    const int row = indexPath.row;
    // Builds the two-line rows. Text, font, colour, selection style and accessory are set on every
    // call, because a dequeued cell still carries what its last row gave it.
    auto subtitleCell = [&](const char* title, const std::string& subtitle) {
        auto cell = table.dequeueReusableCellWithIdentifier(kSubtitleCellIdentifier);
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kSubtitleCellIdentifier);
        cell->textLabel()->setText(localized(title));
        cell->textLabel()->setFont(boldRowFont());
        cell->textLabel()->setTextColor(rowColor());
        cell->detailTextLabel()->setText(subtitle);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    };
    // Builds the one-line rows. The title's font is left alone here; the two rows using the
    // MeasurementCell identifier set it themselves.
    auto plainCell = [&](const char* identifier, const char* title) {
        auto cell = table.dequeueReusableCellWithIdentifier(identifier);
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
        cell->textLabel()->setText(localized(title));
        cell->textLabel()->setTextColor(rowColor());
        return cell;
    };

    switch (indexPath.section) {
    case WeatherBackground: {
        auto cell = NRVTableViewCell::cellFromTableView<DefaultSettingCell>(&table);
        // If no cell can be loaded, the switch is left and the blank cell at the end of the method
        // is returned.
        if (!cell)
            break;
        if (cell->label) {
            cell->label->setText(localized("settings.cell.weatherbackground"));
            cell->label->setTextColor(rowColor());
            // The cell may come back from the add-place row, which reframes its label.
            cell->label->setBackgroundColor(platform::Color::clearColor());
            // The text keeps to the picture's open sky, left of its sun, in a smaller size where
            // it needs one.
            cell->label->setFrame({ 10, 14, kWeatherBackgroundLabelWidth, 21 });
            cell->label->setAdjustsFontSizeToFitWidth(true);
            cell->label->setMinimumScaleFactor(0.6);
        }
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        if (cell->backgroundImage)
            cell->backgroundImage->setImage(platform::Image::imageNamed("Set Weather Background.png"));
        // This cell type is shared with the add-place row, which turns the same option off, so
        // both rows must state it.
        cell->setBackgroundImageFillsRow(true);
        if (cell->accessoryImage)
            cell->accessoryImage->setImage(nullptr);
        return cell;
    }
    case SavedPlaces: {
        // Must be tested before the place cells: with the add row shown, row 0 has no place behind
        // it.
        if (hasAddPlaceRow() && row == 0) {
            auto cell = NRVTableViewCell::cellFromTableView<DefaultSettingCell>(&table);
            if (!cell)
                break;
            if (cell->label) {
                cell->label->setText(localized("settings.cell.addlocation"));
                cell->label->setTextColor(rowColor());
                cell->label->setBackgroundColor(platform::Color::whiteColor());
                cell->label->setFrame({ 7, 14, 165, 21 });
            }
            cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
            if (cell->backgroundImage)
                cell->backgroundImage->setImage(platform::Image::imageNamed("Settings Add Place.png"));
            cell->setBackgroundImageFillsRow(false);
            if (cell->accessoryImage)
                cell->accessoryImage->setImage(nullptr);
            return cell;
        }
        auto cell = NRVTableViewCell::cellFromTableView<LocationCellView>(&table);
        if (!cell)
            break;
        // This is the table row, not the list index. With the add row shown the two differ by one,
        // and nickNameFieldSelected likewise treats its number as a table row.
        cell->setIndex(row);
        cell->setDelegate(weakAs<SettingsViewController>());
        cell->setDataForLocation(placeOfRow(row), table.isEditing());
        return cell;
    }
    case PushPlaces:
        if (row == 0)
            return subtitleCell("settings.cell.pollen", subtitleForPlaces(m_pollenPushLocations));
        return subtitleCell("settings.cell.severeweather", subtitleForPlaces(m_pushLocations));
    case HomePlace:
        return subtitleCell("settings.cell.home", subtitleForPlaces(m_homeLocations));
    case Options: {
        if (row == 0) {
            std::string subtitle;
            auto selection = m_settings ? m_settings->unitOfMeasureSelection() : 0;
            // A stored selection outside the table, 3 or more, leaves the subtitle empty instead
            // of reading past the array.
            if (selection < kUnitsTexts.size())
                subtitle = platform::format(
                    "%@ - %@", localized(kUnitsTexts[selection].name), localized(kUnitsTexts[selection].detail));
            auto cell = subtitleCell("settings.cell.measurement", subtitle);
            cell->detailTextLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue", 12));
            return cell;
        }
        auto cell = plainCell(kMeasurementCellIdentifier, "settings.cell.locationservices");
        cell->textLabel()->setFont(boldRowFont());
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // A new control is made on each call, so a recycled cell does not gather several targets
        // or keep an old selection.
        auto control = std::make_shared<platform::SegmentedControl>();
        control->insertSegmentWithTitleAtIndexAnimated(localized("common.label.on"), 0, false);
        control->insertSegmentWithTitleAtIndexAnimated(localized("common.label.off"), 1, false);
        control->sizeToFit();
        auto frame = control->frame();
        // The fitted width is kept, since it depends on the translated titles; the height alone is
        // fixed.
        frame.size.height = 30;
        control->setFrame(frame);
        // Segment 0 is on and segment 1 is off, the order the change handler reads back. Without a
        // settings service the control shows off.
        control->setSelectedSegmentIndex(m_settings && m_settings->isAppLocationServiceEnabled() ? 0 : 1);
        control->setAccessibilityIdentifier("settingsLocationServices");
        control->addTargetActionForControlEvents(
            weakAs<SettingsViewController>(), "handleLocationServicesSegmentControlChange:", platform::ControlEventValueChanged);
        cell->setAccessoryView(control);
        return cell;
    }
    case Information: {
        // The range is checked before the row is used as an unsigned index; a row outside it gets
        // the blank cell.
        if (row < 0 || size_t(row) >= kInformationTitles.size())
            break;
        if (row == 0) {
            auto cell = plainCell(kMeasurementCellIdentifier, kInformationTitles[0]);
            cell->textLabel()->setFont(boldRowFont());
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
            cell->setAccessoryView(std::make_shared<platform::SegmentedControl>());
            return cell;
        }
        auto cell = plainCell(kInfoCellIdentifier, kInformationTitles[size_t(row)]);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
        return cell;
    }
    default:
        break;
    }
    // The table needs a cell for every row it asks about, so failed loads and unknown sections end
    // in a blank one instead of null.
    return std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kInfoCellIdentifier);
}

std::shared_ptr<platform::View> SettingsViewController::tableViewViewForHeaderInSection(platform::TableView&, int section)
{
    // Uses 320 points when the view does not exist yet.
    double width = view() ? view()->frame().size.width : 320;
    platform::Rect frame { 10, 0, width, 40 };
    auto header = std::make_shared<platform::View>(frame);
    header->setBackgroundColor(platform::Color::clearColor());
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 20));
    label->setTextColor(platform::Color::whiteColor());
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setBackgroundColor(platform::Color::clearColor());
    // A section number outside the key table gives a header without text.
    if (section >= 0 && section < kSectionCount)
        label->setText(localized(kHeaderKeys[size_t(section)]));
    header->addSubview(label);
    return header;
}

std::optional<double> SettingsViewController::tableViewHeightForHeaderInSection(platform::TableView&, int section)
{
    // The first section gets no header height, so its row begins at the top of the table.
    return section == WeatherBackground ? 0 : kHeaderHeight;
}

// MARK: Selection

void SettingsViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // Deselects first, so the row is not left highlighted behind a popup.
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    const int row = indexPath.row;
    switch (indexPath.section) {
    case WeatherBackground:
        openCustomBackground();
        break;
    case SavedPlaces:
        if (hasAddPlaceRow() && row == 0) {
            openAddPlace();
        } else if (auto place = placeOfRow(row)) {
            // The place becomes current before the dismissal is tried, so the choice stands even
            // if the dismissal guard ignores this tap.
            m_locationManager->setCurrentLocation(place);
            emitBeacon("settings:location-selected");
            dismissPopupView();
        }
        break;
    case PushPlaces:
    case HomePlace:
        openPicker(indexPath.section, row);
        break;
    case Options:
        // Row 1 holds the location services control, which handles its own touches, so tapping the
        // rest of that row does nothing.
        if (row == 0) {
            emitBeacon("settings:units-pressed");
            auto units = NRVBaseViewController::viewControllerFromNib<UnitsOfMeasureViewController>();
            if (!units)
                break;
            units->setUnitOfMeasureSelection(m_settings ? m_settings->unitOfMeasureSelection() : 0);
            // The choice comes back through unitsofMeasureSelected, which stores it and redraws
            // the row.
            units->setDelegate(std::static_pointer_cast<UnitsOfMeasureDelegate>(sharedAs<SettingsViewController>()));
            showPopupViewWithAds(units, false);
        }
        break;
    case Information:
        selectInformationRow(row);
        break;
    default:
        break;
    }
}

void SettingsViewController::openCustomBackground()
{
    emitBeacon("settings:change-background-pressed");
    platform::NotificationCenter::defaultCenter()->postNotificationName(WeatherViewController::kTakeSnapshotNotification);
    std::shared_ptr<platform::Image> image;
    auto name = platform::UserDefaults::standardUserDefaults()->stringForKey(BackgroundView::kCustomBackgroundImageNameKey);
    // Only a plain file name inside the documents folder.
    if (name && !name->empty() && name->find('/') == std::string::npos && *name != "..") {
        auto path = platform::Sandbox::documents() / *name;
        std::error_code error;
        // The error code overload does not throw. A missing file or a directory, including the
        // name ".", leaves the image null, and the background screen is then made without one.
        if (std::filesystem::is_regular_file(path, error))
            image = platform::Image::imageWithContentsOfFile(path);
    }
    // The factory may give no screen, in which case nothing is shown.
    if (auto screen = SettingsPopups::makeCustomBackground(image))
        showPopupViewWithAds(screen, false);
}

// Reached from a tap on the add row and from its insert control alike, so both send the same
// beacon and open the same search.
void SettingsViewController::openAddPlace()
{
    emitBeacon("settings:add-location-pressed");
    if (auto search = SettingsPopups::makePlaceSearch(sharedAs<SettingsViewController>()))
        showPopupViewWithAds(search, false);
}

// Prepares one picker for three uses: pollen (push section, row 0), severe weather (push section,
// row 1) and home. The section and row given to it are the numbers
// pushLocationSelectedPushTypeSelectedRow later tells the cases apart by, so both sides must
// agree.
void SettingsViewController::openPicker(int section, int row)
{
    auto picker = NRVBaseViewController::viewControllerFromNib<PushNotificationViewController>();
    if (!picker)
        return;
    Places offered;
    if (section == PushPlaces) {
        const bool severe = row == 1;
        const auto& current = severe ? m_pushLocations : m_pollenPushLocations;
        // An empty list means nothing is chosen yet; calling back() on it would be undefined.
        picker->setSelectedLocation(current.empty() ? nullptr : current.back());
        picker->setSectionHeader(localized(severe ? "settings.title.severeweather" : "settings.title.pollen"));
        emitBeacon(severe ? "settings:severe-weather-push-pressed" : "settings:pollen-push-pressed");
        // Alerts are offered for covered places only, while the home picker below offers every
        // saved place.
        std::copy_if(m_favoriteLocations.begin(), m_favoriteLocations.end(), std::back_inserter(offered), offersPushAlerts);
        picker->setSelectedType(row);
    } else {
        offered = m_favoriteLocations;
        auto home = m_locationManager->homeLocations();
        picker->setSelectedLocation(home.empty() ? nullptr : home.back());
        picker->setSectionHeader(localized("settings.title.home"));
        emitBeacon("settings:home-location-pressed");
        picker->setSelectedType(0);
    }
    // The list is moved into the picker, so it must not be used here afterwards.
    picker->setFavoriteLocations(std::move(offered));
    picker->setSettingsType(section);
    picker->setDelegate(std::static_pointer_cast<PushNotificationDelegate>(sharedAs<SettingsViewController>()));
    showPopupViewWithAds(picker, false);
}

void SettingsViewController::selectInformationRow(int row)
{
    switch (row) {
    case 0: {
        auto root = currentRootScreen();
        if (!root)
            break;
        // Flips the flag, then reads it back. Only turning the tutorial on leaves this screen;
        // turning it off keeps the settings open.
        root->setShowTutorial(!root->showTutorial());
        if (root->showTutorial()) {
            root->displayDefaultViewController();
            dismissPopupView();
        }
        break;
    }
    case 1:
        emitBeacon("settings:about-pressed");
        if (auto about = NRVBaseViewController::viewControllerFromNib<AboutViewController>())
            showPopupViewWithAds(about, false);
        break;
    case 2:
        // The help page has no beacons of its own, and openBrowser skips the null ones.
        openBrowser(siteAddress(kHelpPagePath), nullptr, nullptr);
        break;
    case 3:
        emitBeacon("settings:feedback-pressed");
        platform::FeedbackForum::presentFeedbackForumModallyForParent(sharedAs<SettingsViewController>(),
            siteAddress(kForumPagePath), infoValue(kFeedbackForumConsumerKeyKey), infoValue(kFeedbackForumConsumerSecretKey));
        break;
    case 4:
    case 5:
    case 6: {
        // The case labels keep the index within 0 to 2: row 4 is privacy, row 6 the terms.
        const auto& legal = kLegalRows[size_t(row - 4)];
        emitBeacon(legal.beacon);
        openBrowser(NRVLegalPages::addressForPathFormat(legal.pathFormat), "settings:legal:displayed",
            "settings:legal:close-pressed");
        break;
    }
    default:
        break;
    }
}

// Shows an address in the built-in browser with this screen as its delegate; doneWithBrowser
// closes it again. Either beacon name may be null. Both are set before the address and before the
// browser is shown, so they are in place when it appears.
void SettingsViewController::openBrowser(const std::string& address, const char* displayedBeacon, const char* closedBeacon)
{
    auto browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
    if (!browser)
        return;
    browser->setBrowserDelegate(std::static_pointer_cast<ORMMAWebBrowserViewControllerDelegate>(sharedAs<SettingsViewController>()));
    if (displayedBeacon)
        browser->setDisplayedBeacon(std::string(displayedBeacon));
    if (closedBeacon)
        browser->setClosedBeacon(std::string(closedBeacon));
    browser->setURL(address);
    showPopupViewWithAds(browser, false);
}

// MARK: Editing

bool SettingsViewController::tableViewCanEditRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    // The whole table is in edit mode, so the other sections must be refused here or they would be
    // treated as editable.
    return indexPath.section == SavedPlaces;
}

std::optional<platform::TableViewCellEditingStyle> SettingsViewController::tableViewEditingStyleForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.section != SavedPlaces)
        return platform::TableViewCellEditingStyle::None;
    // The add row gets the insert control and real places get the delete control; the commit
    // handler acts on the same two styles.
    if (hasAddPlaceRow() && indexPath.row == 0)
        return platform::TableViewCellEditingStyle::Insert;
    return platform::TableViewCellEditingStyle::Delete;
}

bool SettingsViewController::tableViewCanMoveRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.section != SavedPlaces)
        return false;
    // The add row stays fixed at the top; without it, row 0 is an ordinary place and may be moved.
    return indexPath.row != 0 || !hasAddPlaceRow();
}

void SettingsViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    platform::TableView& table, platform::TableViewCellEditingStyle style, const platform::IndexPath& indexPath)
{
    if (&table != settingsTable.get() || indexPath.section != SavedPlaces)
        return;
    if (style == platform::TableViewCellEditingStyle::Insert)
        openAddPlace();
    else if (style == platform::TableViewCellEditingStyle::Delete)
        deletePlaceOfRow(indexPath.row);
}

// Deletes a saved place and everything on this screen that refers to it. The place is looked up
// before the removal, because afterwards the same row stands for a different place.
void SettingsViewController::deletePlaceOfRow(int row)
{
    // The shared pointer keeps the place alive for the comparisons below, after the lists have let
    // go of it.
    auto place = placeOfRow(row);
    if (!place || !m_locationManager)
        return;
    m_locationManager->removeFavoriteLocation(place);
    // The manager has announced the change, so the favourites copy is already fresh.
    m_favoriteLocations.erase(std::remove_if(m_favoriteLocations.begin(), m_favoriteLocations.end(),
                                  [&](const auto& entry) { return samePlace(entry, place); }),
        m_favoriteLocations.end());
    // When the deleted place was the current one, the first remaining place takes over. Both lists
    // are checked because front() on an empty list is undefined; with no place left, the current
    // location is not touched here.
    if (samePlace(m_locationManager->currentLocation(), place) && !m_locationManager->favoriteLocations().empty()
        && !m_favoriteLocations.empty())
        m_locationManager->setCurrentLocation(m_favoriteLocations.front());
    // These lists name one place each, so a match on the last entry empties the copy and its row
    // reads as no place chosen.
    for (auto list : { List::Push, List::Pollen, List::Home }) {
        auto& copy = copyOf(list);
        if (!copy.empty() && samePlace(copy.back(), place))
            copy.clear();
    }
    emitBeacon("settings:edit:delete-location");
    reload();
}

void SettingsViewController::tableViewMoveRowAtIndexPathToIndexPath(
    platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to)
{
    platform::logFormat("old Path: %d", from.row);
    platform::logFormat("new Path: %d", to.row);
    if (to.section == SavedPlaces && from.section == SavedPlaces) {
        int fromIndex = from.row;
        int toIndex = to.row;
        // With nine places or fewer the add row sits on top, so table rows run one ahead of list
        // indexes: dragging row 3 to row 1 moves index 2 to index 0. The lower bound turns row 0
        // into index 0.
        if (savedPlaceCount() <= 9) {
            fromIndex = std::max(0, from.row - 1);
            toIndex = std::max(0, to.row - 1);
        }
        platform::logFormat("old Path: %d", fromIndex);
        platform::logFormat("new Path: %d", toIndex);
        // Rows beyond the saved places have no entry to move, so such a drag changes nothing and
        // the reload below puts the rows back.
        if (fromIndex < savedPlaceCount() && toIndex < savedPlaceCount()) {
            m_locationManager->moveFavoriteFromIndexToIndex(size_t(fromIndex), size_t(toIndex));
            auto moved = m_favoriteLocations[size_t(fromIndex)];
            m_favoriteLocations.erase(m_favoriteLocations.begin() + fromIndex);
            m_favoriteLocations.insert(m_favoriteLocations.begin() + toIndex, moved);
            emitBeacon("settings:edit:reorder-location");
        }
    }
    reload();
}

// MARK: Callbacks of the popups

void SettingsViewController::pushLocationSelectedPushTypeSelectedRow(
    const std::shared_ptr<NRVLocationIdentity>& place, int64_t pushType, int64_t selectedRow)
{
    if (place) {
        if (pushType == PushPlaces && selectedRow == 0) {
            m_locationManager->setPollenPushLocation(place);
            // The copy is replaced, not extended, since the subtitle stands for a single place.
            m_pollenPushLocations = { place };
            emitBeacon("settings:pollen-push:location-selected");
        } else if (pushType == PushPlaces && selectedRow == 1) {
            m_locationManager->setPushLocation(place);
            m_pushLocations = { place };
            emitBeacon("settings:severe-push:location-selected");
        } else if (pushType == HomePlace) {
            m_locationManager->setHomeLocation(place);
            m_homeLocations = { place };
            emitBeacon("settings:home:location-selected");
        }
    } else {
        if (pushType == PushPlaces && selectedRow == 0) {
            m_pollenPushLocations.clear();
            m_locationManager->removeAllPollenPushLocations();
            emitBeacon("settings:pollen-push:location-cleared");
        } else if (pushType == PushPlaces && selectedRow == 1) {
            m_pushLocations.clear();
            m_locationManager->removeAllPushLocations();
            emitBeacon("settings:severe-push:location-cleared");
        } else if (pushType == HomePlace) {
            m_homeLocations.clear();
            m_locationManager->removeAllHomeLocations();
            emitBeacon("settings:home:location-cleared");
        }
    }
    reload();
}

void SettingsViewController::unitsofMeasureSelected(int64_t selection)
{
    // Negative values are refused before the conversion to unsigned, which would turn -1 into
    // 4294967295.
    if (m_settings && selection >= 0)
        m_settings->setUnitOfMeasureSelection(uint32_t(selection));
    reload();
}

void SettingsViewController::returnToSettings()
{
    // Reads the home list again from the manager, so the home row does not depend on what the
    // closing popup reported.
    takeCopy(List::Home);
    reload();
}

void SettingsViewController::doneWithBrowser() { NRVViewController::dismissPopup(); }

void SettingsViewController::setNickNameForLocation(const std::string& nickname, const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place || !m_locationManager)
        return;
    // The manager is told by identity, then the object at hand is changed too, so the reload shows
    // the new name even if the manager holds a different object for the same place.
    m_locationManager->setNicknameForFavoriteLocation(nickname, place->identity());
    // An empty text removes the nickname instead of storing an empty one, so the place falls back
    // to its other names.
    place->setNickname(nickname.empty() ? std::nullopt : std::optional<std::string>(nickname));
    reload();
}

void SettingsViewController::nickNameFieldSelected(int64_t row)
{
    // Brings the row to the top of the table, where the rising keyboard does not cover it while
    // the nickname is typed.
    if (settingsTable)
        settingsTable->scrollToRowAtIndexPathAtScrollPositionAnimated(
            platform::IndexPath::indexPathForRowInSection(int(row), SavedPlaces), platform::TableViewScrollPosition::Top, true);
}

// MARK: Controls

void SettingsViewController::cancelButtonPressed()
{
    emitBeacon("settings:done-pressed");
    dismissPopupView();
}

void SettingsViewController::handleLocationServicesSegmentControlChange(const std::shared_ptr<platform::Object>& sender)
{
    auto control = std::dynamic_pointer_cast<platform::SegmentedControl>(sender);
    if (!control || !m_settings)
        return;
    // Segment 1 alone means off; any other index, including a negative one for no selection,
    // counts as on.
    const bool on = control->selectedSegmentIndex() != 1;
    // The setting is stored before the switch below runs, so code reached through the switch
    // already reads the new value.
    m_settings->setAppLocationServiceEnabled(on);
    emitBeacon(on ? "settings:location-services-enabled" : "settings:location-services-disabled");
    // The choice takes effect at once.
    SettingsPopups::switchLocationServices(on);
    takeCopy(List::Favorites);
}

void SettingsViewController::handleUoMSegmentControlChange(const std::shared_ptr<platform::Object>& sender)
{
    auto control = std::dynamic_pointer_cast<platform::SegmentedControl>(sender);
    // A negative index means no segment is selected, and converted to unsigned it would be stored
    // as a huge value.
    if (!control || !m_settings || control->selectedSegmentIndex() < 0)
        return;
    m_settings->setUnitOfMeasureSelection(uint32_t(control->selectedSegmentIndex()));
    takeCopy(List::Favorites);
}

void SettingsViewController::reloadViewDataOnReturnFromBackground() { reload(); }

// MARK: Dismissal and keyboard

void SettingsViewController::dismissPopupView()
{
    // Devices with low graphics power get a guard time of their own.
    const double guard = UIDeviceKZ::relativeGPUPower() < kWeakDeviceGPUPower ? kWeakDeviceDismissalGuard : kDismissalGuard;
    const auto now = platform::Date::now();
    // An elapsed time exactly equal to the guard still counts as too soon. An ignored attempt does
    // not restart the clock, so repeated tapping cannot put the dismissal off.
    if (now.timeIntervalSinceDate(m_settingsButtonPressDate) <= guard)
        return;
    m_settingsButtonPressDate = now;
    if (!m_canBeDismissed)
        platform::log("@@@@@@ Crash here. Trying to dismiss more than once.");
    m_canBeDismissed = false;
    NRVViewController::dismissPopupView();
}

// Changes the height relative to the current frame, so showing and hiding the keyboard must pass
// equal and opposite amounts for the view to regain its size.
void SettingsViewController::resizeViewBy(double dHeight)
{
    // The animation block holds the view weakly and does nothing if it is gone by then.
    std::weak_ptr<platform::View> weakView = view();
    platform::View::animateWithDurationDelayOptionsAnimationsCompletion(kKeyboardAnimation, 0,
        platform::ViewAnimationOptionBeginFromCurrentState,
        [weakView, dHeight] {
            if (auto shown = weakView.lock()) {
                auto frame = shown->frame();
                frame.size.height += dHeight;
                shown->setFrame(frame);
            }
        },
        {});
}

namespace {

// Reads the keyboard's height from the notification. A missing or unreadable frame gives 0, which
// makes the resize a change of nothing.
double keyboardHeight(const platform::Value& userInfo)
{
    auto* begin = userInfo.find(platform::UIKeyboardFrameBeginUserInfoKey);
    if (!begin)
        return 0;
    auto rect = platform::Keyboard::rectFromValue(*begin);
    return rect ? rect->size.height : 0;
}

} // namespace

void SettingsViewController::keyboardWillShow(const platform::Value& userInfo)
{
    // The system can announce the keyboard again while it is already up; without this check the
    // view would shrink twice. With a height of 216, a view of 480 points goes to 264 once and
    // stays there.
    if (m_keyboardIsShown)
        return;
    resizeViewBy(-keyboardHeight(userInfo));
    m_keyboardIsShown = true;
}

void SettingsViewController::keyboardWillHide(const platform::Value& userInfo)
{
    // Gives back the height taken in keyboardWillShow, then clears the flag so the next appearance
    // shrinks the view again.
    resizeViewBy(keyboardHeight(userInfo));
    m_keyboardIsShown = false;
}
