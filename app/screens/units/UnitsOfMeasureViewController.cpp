/*
 * Shows the unit systems in a table, checks the current one and reports a tap. viewDidLoad makes
 * this object the table's data source and delegate, after which the table asks it for rows and
 * tells it of taps. The row number, the index in kRows and the number given to the opener are the
 * same value. A tapped row, the settings button and the back item each emit a beacon and then call
 * dismissPopupView.
 */
#include "app/screens/units/UnitsOfMeasureViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/screens/settings/SettingsBackBar.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <array>

namespace {

// name, location and detail are keys for localizedStringForKey, while beacon is emitted as it
// stands.
struct UnitRow {
    const char* name;
    const char* location;
    const char* detail;
    const char* beacon;
};

// The order gives each row number its meaning, so moving an entry would report another unit
// system: index 1 must stay metric.
constexpr std::array<UnitRow, 3> kRows { {
    { "settings.measurements.imperial", "settings.measurements.imperiallocation", "settings.measurements.imperialdetail",
        "settings:units:imperial-selected" },
    { "settings.measurements.metric", "settings.measurements.metriclocation", "settings.measurements.metricdetail",
        "settings:units:metric-selected" },
    { "settings.measurements.hybrid", "settings.measurements.hybridlocation", "settings.measurements.hybriddetail",
        "settings:units:hybrid-selected" },
} };

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

} // namespace

UnitsOfMeasureViewController::UnitsOfMeasureViewController()
{
    registerOutlet("navItem", navItem);
    registerOutlet("navBar", navBar);
    registerOutlet("tableView", tableView);
    registerAction(
        "settingsButtonPushed:", [this](const std::shared_ptr<platform::Object>&) { settingsButtonPushed(); });
}

UnitsOfMeasureViewController::~UnitsOfMeasureViewController()
{
    // The table is held by a shared pointer and may outlive this screen, so its links back are
    // cleared here.
    if (tableView) {
        tableView->setDataSource({});
        tableView->setDelegate({});
    }
}

void UnitsOfMeasureViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    emitBeacon("settings:units:displayed");
    auto self = sharedAs<UnitsOfMeasureViewController>();
    if (navBar)
        SettingsBackBar::install(*navBar, navItem, self);
    if (tableView) {
        tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        // The reload comes after both links are set, so the table asks this object for the rows.
        tableView->reloadData();
    }
}

int UnitsOfMeasureViewController::tableViewNumberOfRowsInSection(platform::TableView&, int) { return kRowCount; }

std::shared_ptr<platform::TableViewCell> UnitsOfMeasureViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
    // A reused cell may still carry another row's look, so fonts, texts and checkmark are set
    // again on each call.
    cell->textLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 17));
    cell->textLabel()->setTextColor(platform::Color::fromBytes(41, 65, 91));
    cell->detailTextLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue", 14));
    if (indexPath.row >= 0 && indexPath.row < kRowCount) {
        const auto& row = kRows[size_t(indexPath.row)];
        cell->textLabel()->setText(platform::format("%@ - %@", NRVMainBundle::localizedStringForKey(row.name),
            NRVMainBundle::localizedStringForKey(row.location)));
        cell->detailTextLabel()->setText(NRVMainBundle::localizedStringForKey(row.detail));
    }
    // None is set explicitly to clear a reused cell's checkmark. A selection outside 0 to 2 checks
    // no row.
    cell->setAccessoryType(indexPath.row == m_unitOfMeasureSelection ? platform::TableViewCellAccessoryType::Checkmark
                                                                      : platform::TableViewCellAccessoryType::None);
    return cell;
}

void UnitsOfMeasureViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= kRowCount)
        return;
    emitBeacon(kRows[size_t(indexPath.row)].beacon);
    // The opener is held weakly; if it is gone, the screen still closes. The stored selection is
    // not changed here.
    if (auto delegate = this->delegate())
        delegate->unitsofMeasureSelected(indexPath.row);
    dismissPopupView();
}

void UnitsOfMeasureViewController::settingsButtonPushed()
{
    emitBeacon("settings:units:cancel-pressed");
    dismissPopupView();
}

bool UnitsOfMeasureViewController::navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&)
{
    emitBeacon("change-background:settings-pressed");
    dismissPopupView();
    // Refusing the pop leaves the bar's items in place, since the whole screen is dismissed
    // instead.
    return false;
}
