/*
 * Checks which layout a table screen picks as files appear in the two bundles and the device
 * changes, and which exceptions come out when nothing fits. One screen class supplies its rows and
 * the other leaves them out, to reach both the working and the abstract paths.
 */
#include "kzcore/ui/KZNibTestBundles.h"
#include "kzcore/ui/KZTableViewController.h"
#include "platform/intl/Device.h"

using namespace platform;

namespace {

class PlacesScreen : public KZTableViewController {
    PLATFORM_OBJECT(PlacesScreen, KZTableViewController)
public:
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 2; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override
    {
        return TableViewCell::create(TableViewCellStyle::Default, "Place");
    }
};

class UnfinishedScreen : public KZTableViewController {
    PLATFORM_OBJECT(UnfinishedScreen, KZTableViewController)
};

} // namespace

TEST(KZTableViewController, LooksForTheDeviceLayoutInTheMainBundleThenTheLibrary)
{
    KZNibTestBundles bundles;
    // This name lacks the device suffix, so the file must not be taken for the phone layout and
    // loading still fails.
    KZNibTestBundles::writeScreen(bundles.main, "PlacesScreen", 0);
    KZNibTestBundles::expectRaise([] { KZTableViewController::viewControllerFromNib<PlacesScreen>(); },
        "KZ View Controller Load Exception",
        "Unable to find NIB named PlacesScreen-iPhone in either the main or the kzcore bundles.");

    KZNibTestBundles::writeScreen(bundles.library, "PlacesScreen-iPhone", 2);
    auto fromLibrary = KZTableViewController::viewControllerFromNib<PlacesScreen>();
    ASSERT_TRUE(fromLibrary);
    EXPECT_EQ(fromLibrary->nibName(), "PlacesScreen-iPhone");
    EXPECT_EQ(fromLibrary->tableView()->tag(), 2);
    // The layout connects only the `view` outlet, so a count of 2 shows that the loaded table gets
    // its rows from the screen without a data source link in the file.
    EXPECT_EQ(fromLibrary->tableView()->numberOfRowsInSection(0), 2);

    // The library's file with tag 2 is still there; tag 1 proves that the main bundle is asked
    // first.
    KZNibTestBundles::writeScreen(bundles.main, "PlacesScreen-iPhone", 1);
    EXPECT_EQ(KZTableViewController::viewControllerFromNib<PlacesScreen>()->tableView()->tag(), 1);

    // Both phone layouts remain on disk, so only the change of device can lead to the "-iPad"
    // name.
    Device::setUserInterfaceIdiomForTesting(UserInterfaceIdiom::Pad);
    KZNibTestBundles::writeScreen(bundles.main, "PlacesScreen-iPad", 3);
    EXPECT_EQ(KZTableViewController::viewControllerFromNib<PlacesScreen>()->nibName(), "PlacesScreen-iPad");
}

TEST(KZTableViewController, RaisesWithoutTheLibraryBundleAndForMissingRowOperations)
{
    {
        // The inner scope destroys this fixture before the next one is built, so two test
        // environments never overlap.
        KZNibTestBundles bundles(false);
        KZNibTestBundles::expectRaise([] { KZTableViewController::viewControllerFromNib<PlacesScreen>(); },
            "KZ View Controller Load Exception", "KZCore Bundle cannot be found.");
    }
    KZNibTestBundles bundles;
    // Made directly rather than from a layout, so the empty bundles do not matter and only the row
    // methods can raise.
    auto screen = std::make_shared<UnfinishedScreen>();
    auto table = screen->tableView();
    KZNibTestBundles::expectRaise([&] { screen->tableViewNumberOfRowsInSection(*table, 0); },
        "Abstract Class Exception",
        "Class UnfinishedScreen must implement the selector tableView:numberOfRowsInSection:");
    KZNibTestBundles::expectRaise(
        [&] {
            screen->tableViewCellForRowAtIndexPath(*table, { 0, 0 });
        },
        "Abstract Class Exception",
        "Class UnfinishedScreen must implement the selector tableView:cellForRowAtIndexPath:");
}
