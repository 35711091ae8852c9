/*
 * Lists the saved places under a "none" row and reports the tapped one to the opener. The opener
 * sets the title, places, current choice and type numbers before the view loads; viewDidLoad then
 * titles the bar, emits the displayed beacon and connects the table. Choosing a row tells the
 * delegate and closes the picker, while the settings button and the back item close it without
 * telling the delegate.
 */
#include "app/screens/settings/PushNotificationViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/screens/settings/SettingsBackBar.h"
#include "app/services/NRVMainBundle.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

PushNotificationViewController::PushNotificationViewController()
{
    registerOutlet("pollenTableView", pollenTableView);
    registerOutlet("navItem", navItem);
    registerOutlet("navBar", navBar);
    registerAction(
        "settingsButtonPushed:", [this](const std::shared_ptr<platform::Object>&) { settingsButtonPushed(); });
}

// The table is shared and may outlive the controller, so it is detached from it here.
PushNotificationViewController::~PushNotificationViewController()
{
    if (pollenTableView) {
        pollenTableView->setDataSource({});
        pollenTableView->setDelegate({});
    }
}

// Compares localized text with localized text, so it works in whichever language is active, but
// only if the opener passes exactly one of these three strings as the title.
std::string PushNotificationViewController::beaconPrefix() const
{
    const std::string title = navItem ? navItem->title() : m_sectionHeader;
    if (title == NRVMainBundle::localizedStringForKey("settings.title.severeweather"))
        return "settings:severe-push";
    if (title == NRVMainBundle::localizedStringForKey("settings.title.pollen"))
        return "settings:pollen-push";
    if (title == NRVMainBundle::localizedStringForKey("settings.title.home"))
        return "settings:home";
    return {};
}

void PushNotificationViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // The title has to be set before beaconPrefix() is asked, since that reads it from the
    // navigation item when there is one.
    if (navItem)
        navItem->setTitle(m_sectionHeader);
    if (auto prefix = beaconPrefix(); !prefix.empty())
        NRVBeaconService::sharedInstance()->emitBeacon(prefix + ":displayed");
    auto self = sharedAs<PushNotificationViewController>();
    if (navBar)
        SettingsBackBar::install(*navBar, navItem, self);
    if (pollenTableView) {
        pollenTableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        pollenTableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        pollenTableView->reloadData();
    }
}

int PushNotificationViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    // One row more than there are places, for "none": three places give four rows, and an empty
    // list still gives one.
    return int(m_favoriteLocations.size()) + 1;
}

std::shared_ptr<platform::TableViewCell> PushNotificationViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    // A reused cell keeps its old look, so the font, colour and checkmark are set again each time.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
    cell->textLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 17));
    cell->textLabel()->setTextColor(platform::Color::fromBytes(41, 65, 91));
    bool checked = false;
    if (indexPath.row == 0) {
        cell->textLabel()->setText(NRVMainBundle::localizedStringForKey("pushnotifications.noneselected"));
        checked = !m_selectedLocation;
    } else if (size_t(indexPath.row) <= m_favoriteLocations.size()) {
        // Row 0 is "none", so places are shifted by one: row 2 shows the place at index 1.
        const auto& place = m_favoriteLocations[size_t(indexPath.row) - 1];
        auto record = std::dynamic_pointer_cast<NRVLocation>(place);
        // A bare identity has no display name yet.
        cell->textLabel()->setText(record ? record->displayName() : std::string());
        // Compared as places, not as pointers, so another object for the same place still gets the
        // checkmark.
        checked = place && m_selectedLocation && place->isEqualToLocation(*m_selectedLocation);
    }
    cell->setAccessoryType(
        checked ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
    return cell;
}

void PushNotificationViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    // Row numbers run up to and including the number of places: with three places, row 3 is the
    // last one and row 4 is ignored.
    if (indexPath.row < 0 || size_t(indexPath.row) > m_favoriteLocations.size())
        return;
    std::shared_ptr<NRVLocationIdentity> place;
    if (indexPath.row > 0)
        place = m_favoriteLocations[size_t(indexPath.row) - 1];
    // If the opener is already gone the choice is dropped, but the picker still closes.
    if (auto delegate = this->delegate())
        delegate->pushLocationSelectedPushTypeSelectedRow(place, m_settingsType, m_selectedType);
    dismissPopupView();
}

// Cancels: the delegate hears nothing, so the opener's choice stays as it was.
void PushNotificationViewController::settingsButtonPushed()
{
    if (auto prefix = beaconPrefix(); !prefix.empty())
        NRVBeaconService::sharedInstance()->emitBeacon(prefix + ":cancel-pressed");
    dismissPopupView();
}

bool PushNotificationViewController::navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&)
{
    NRVBeaconService::sharedInstance()->emitBeacon("change-background:settings-pressed");
    dismissPopupView();
    // Refusing the pop leaves the bar's items in place, as the whole picker is closing instead.
    return false;
}
