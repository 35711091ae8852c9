/*
 * Drives the units screen and the unit cell in a test environment and checks what reaches the
 * user, the opener and the beacon recorder. UnitsFixture puts up a screen with a given selection;
 * the tests then tap and compare the opener's choices, the beacon names and the root screen's
 * calls. Each scenario that closes the screen builds a fresh fixture, so its records start from a
 * single opening.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/screens/units/UnitOfMeasureCell.h"
#include "app/screens/units/UnitsOfMeasureViewController.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/shell/NRVView.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/units/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Keeps each reported choice in order, so a test can tell no report, one report and a repeated one
// apart.
class RecordingUnitsOpener : public UnitsOfMeasureDelegate {
public:
    void unitsofMeasureSelected(int64_t selection) override { chosen.push_back(selection); }
    std::vector<int64_t> chosen;
};

// Members are built in declaration order before the constructor body runs and destroyed in
// reverse, so env comes first and outlives the rest, and window must stand before the driver that
// takes it.
struct UnitsFixture {
    explicit UnitsFixture(int64_t selection)
    {
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        root = NRVFakeAppDelegate::install();
        units = NRVBaseViewController::viewControllerFromNib<UnitsOfMeasureViewController>();
        units->setUnitOfMeasureSelection(selection);
        // The controller keeps just a weak link, so the fixture's own opener pointer is what keeps
        // the recorder alive.
        units->setDelegate(opener);
        settings->showPopupViewWithAds(units, false);
        window->setRootViewController(units);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        // Drops the calls recorded while the screen was opened, so the tests can expect exactly
        // one "dismiss". The beacons are not cleared.
        root->calls.clear();
    }

    std::shared_ptr<platform::TableViewCell> row(int index) const
    {
        return units->tableView->cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(index, 0));
    }

    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<RecordingUnitsOpener> opener = std::make_shared<RecordingUnitsOpener>();
    std::shared_ptr<NRVViewController> settings = std::make_shared<NRVViewController>();
    std::shared_ptr<UnitsOfMeasureViewController> units;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(UnitsOfMeasureViewController, ListsTheThreeSystemsWithTheCurrentOneChecked)
{
    // Metric differs from the controller's initial value 0, so a checkmark on row 1 shows that the
    // given selection was used.
    UnitsFixture f(1);
    EXPECT_EQ(f.units->popupMode(), 1);
    EXPECT_EQ(f.beacons.names(), Strings { "settings:units:displayed" });
    ASSERT_EQ(f.units->tableView->numberOfRowsInSection(0), 3);
    Strings titles;
    for (int i = 0; i < 3; ++i) {
        auto cell = f.row(i);
        // Ends the test on a null cell, because the next lines dereference it.
        ASSERT_TRUE(cell) << i;
        titles.push_back(cell->textLabel()->text());
        EXPECT_EQ(cell->accessoryType(),
            i == 1 ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
        // The height is kRowHeight, handed to the table by the height callback.
        EXPECT_DOUBLE_EQ(cell->frame().size.height, 60);
        EXPECT_EQ(cell->reuseIdentifier(), "Something");
    }
    EXPECT_EQ(titles, (Strings { "Imperial - United States", "Metric - Most countries", "Hybrid - United Kingdom" }));
    EXPECT_EQ(f.row(2)->detailTextLabel()->text(), "Celsius, miles and mph");
    // The bar leads back to settings.
    ASSERT_EQ(f.units->navBar->items().size(), 2u);
    EXPECT_EQ(f.units->navBar->backItem()->title(), "Settings");
    EXPECT_EQ(f.units->navBar->topItem(), f.units->navItem);

    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "Units.png"));
}

// Starts with hybrid checked, so tapping row 2 covers choosing the current system again, which
// must be reported and close the screen like the others.
TEST(UnitsOfMeasureViewController, ReportsEveryChosenRowTheCheckedOneIncludedAndCloses)
{
    struct Case {
        int row;
        const char* beacon;
    };
    for (auto [row, beacon] : { Case { 0, "settings:units:imperial-selected" }, Case { 1, "settings:units:metric-selected" },
             Case { 2, "settings:units:hybrid-selected" } }) {
        UnitsFixture f(2);
        ASSERT_TRUE(f.driver.tapView(f.row(row))) << row;
        // Expects exactly one report, with the row number as its value.
        EXPECT_EQ(f.opener->chosen, std::vector<int64_t> { row });
        // The beacon of the opening comes first, so the last name is the one from the tap.
        EXPECT_EQ(f.beacons.names().back(), beacon);
        EXPECT_EQ(f.root->calls, Strings { "dismiss" });
    }
}

// Both exits must dismiss the screen and leave the opener untold; their beacon names tell them
// apart.
TEST(UnitsOfMeasureViewController, TheBackItemAndTheSettingsButtonCloseWithoutAChoice)
{
    {
        UnitsFixture f(0);
        f.units->navBar->tapBackButton();
        EXPECT_TRUE(f.opener->chosen.empty());
        EXPECT_EQ(f.beacons.names().back(), "change-background:settings-pressed");
        EXPECT_EQ(f.root->calls, Strings { "dismiss" });
        // The bar keeps its items: the screen leaves instead.
        EXPECT_EQ(f.units->navBar->items().size(), 2u);
    }
    {
        // Needs a new screen, because the first one was already dismissed.
        UnitsFixture f(0);
        auto settingsButton = f.units->navItem->rightBarButtonItem();
        ASSERT_TRUE(settingsButton);
        settingsButton->tap();
        EXPECT_TRUE(f.opener->chosen.empty());
        EXPECT_EQ(f.beacons.names().back(), "settings:units:cancel-pressed");
        EXPECT_EQ(f.root->calls, Strings { "dismiss" });
    }
}

// One cell serves all the cases, so their order matters: 7 follows 2 and must still show the texts
// of 2.
TEST(UnitOfMeasureCell, DescribesEachSystemAndIgnoresOtherValues)
{
    TestEnvironment env;
    auto cell = NRVView::viewFromNIB<UnitOfMeasureCell>();
    ASSERT_TRUE(cell);
    struct Case {
        int64_t units;
        const char* description;
        const char* type;
        const char* location;
    };
    for (auto c : { Case { 0, "HERE", "Imperial", "United States" },
             Case { 1, "Celsius, kilometres, millimetres and km/h", "Metric", "Most countries" },
             Case { 2, "hybrid", "Hybrid", "United Kingdom" }, Case { 7, "hybrid", "Hybrid", "United Kingdom" } }) {
        cell->setUnitsOfMeasureText(c.units);
        EXPECT_EQ(cell->descriptionOfMeasure->text(), c.description) << c.units;
        EXPECT_EQ(cell->typeOfMeasure->text(), c.type) << c.units;
        EXPECT_EQ(cell->locationOfMeasure->text(), c.location) << c.units;
    }
}

} // namespace
