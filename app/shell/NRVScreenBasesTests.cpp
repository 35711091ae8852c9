/*
 * Exercises the screen base classes against a fake root and small layouts in a test data folder:
 * making controllers, cells and views from a class name, orientation and abstract-method rules,
 * popups, segments and the master controller's screen list. Fixture prepares the platform
 * environment, the layout folder and the fake application delegate, and tests read the root's
 * recorded calls to see what a screen asked for. The small Test classes exist mainly for their
 * names, which select the layouts. One test leaves the fake delegate out to check that screens
 * cope with having no root.
 */
#include "app/config/ApplicationConfigBuilder.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVBaseMasterViewController.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/shell/NRVTableViewCell.h"
#include "app/shell/NRVTableViewController.h"
#include "app/shell/NRVView.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/base/Exception.h"
#include "platform/intl/Device.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"

#include <gtest/gtest.h>

namespace {

class TestScreen : public NRVViewController {
    PLATFORM_OBJECT(TestScreen, NRVViewController)
public:
    // Ties the layout's titleLabel to the member, so a filled member shows that the view really
    // came from the layout.
    TestScreen() { registerOutlet("titleLabel", titleLabel); }
    std::shared_ptr<platform::Label> titleLabel;
};

// Adds only a name: the outlet is inherited, while the layout is looked up under TestSubScreen.
class TestSubScreen : public TestScreen {
    PLATFORM_OBJECT(TestSubScreen, TestScreen)
};

// Has no iPad layout, so loading its view with the Pad idiom must raise.
class TestPhoneOnlyScreen : public TestScreen {
    PLATFORM_OBJECT(TestPhoneOnlyScreen, TestScreen)
};

// Its name, video, is the one updateSegments looks for among the configured tabs.
class TestTab : public NRVContentViewController {
    PLATFORM_OBJECT(TestTab, NRVContentViewController)
public:
    std::string tabName() const override { return "video"; }
};

class TestCell : public NRVTableViewCell {
    PLATFORM_OBJECT(TestCell, NRVTableViewCell)
};

// Its layout starts with an object that is no cell, so both the cell loader and the typed view
// loader answer null for it.
class TestMisfitCell : public NRVTableViewCell {
    PLATFORM_OBJECT(TestMisfitCell, NRVTableViewCell)
};

class TestNibView : public NRVView {
    PLATFORM_OBJECT(TestNibView, NRVView)
};

// Members are built before the constructor body runs, so env is ready when install reaches the
// shared application. Because root is declared after env, the fixture lets go of it first.
struct Fixture {
    Fixture()
    {
        NRVMainBundle::setFolder(NRV_SOURCE_DIR "/app/shell/testdata");
        root = NRVFakeAppDelegate::install();
    }
    platform::TestEnvironment env;
    std::shared_ptr<NRVFakeRootScreen> root;
};

// The nib name is the class name plus a device suffix: TestScreen on a pad gives TestScreen-iPad.
// When that layout is absent no other is tried, so the third case has no title and must raise.
TEST(NRVBaseViewController, LoadsTheLayoutOfItsClassAndDeviceWithNoFallBack)
{
    struct Case {
        const char* className;
        platform::UserInterfaceIdiom idiom;
        const char* nibName;
        const char* title; // nothing: no layout, which the platform refuses as it loads the view
    };
    const Case cases[] = {
        { "TestScreen", platform::UserInterfaceIdiom::Phone, "TestScreen-iPhone", "iPhone" },
        { "TestScreen", platform::UserInterfaceIdiom::Pad, "TestScreen-iPad", "iPad" },
        { "TestPhoneOnlyScreen", platform::UserInterfaceIdiom::Pad, "TestPhoneOnlyScreen-iPad", nullptr },
    };
    for (const auto& c : cases) {
        // A new Fixture per case brings a new environment, so the idiom set for one case does not
        // carry into the next.
        Fixture f;
        platform::Device::setUserInterfaceIdiomForTesting(c.idiom);
        auto screen = std::dynamic_pointer_cast<TestScreen>(
            NRVBaseViewController::viewControllerFromNibForClassName(c.className));
        ASSERT_TRUE(screen) << c.className;
        EXPECT_EQ(screen->className(), c.className);
        EXPECT_EQ(screen->nibName(), c.nibName);
        // Making the controller only records the nib name. The layout is read at the first call of
        // view, which is why an absent one raises there and not earlier.
        EXPECT_FALSE(screen->isViewLoaded());
        if (!c.title) {
            EXPECT_THROW(screen->view(), platform::Exception) << c.nibName;
            continue;
        }
        ASSERT_TRUE(screen->view());
        ASSERT_TRUE(screen->titleLabel) << c.nibName;
        EXPECT_EQ(screen->titleLabel->text(), c.title);
    }
    // The last case ended on Pad; the iPhone suffix expected below relies on this new environment
    // starting as a phone.
    Fixture f;
    // The receiving class decides what is made.
    auto sub = NRVBaseViewController::viewControllerFromNib<TestSubScreen>();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->nibName(), "TestSubScreen-iPhone");
    EXPECT_EQ(NRVBaseViewController::viewControllerFromNibForClassName("NoSuchScreen"), nullptr);
    // Label names a class too, but not a view controller, so the answer is null and not an object
    // of the wrong kind.
    EXPECT_EQ(NRVBaseViewController::viewControllerFromNibForClassName("Label"), nullptr);
}

TEST(NRVBaseViewController, TurnsOnlyToPortraitOnAPhoneAndAbstractOperationsRaise)
{
    Fixture f;
    auto screen = NRVBaseViewController::viewControllerFromNib<TestScreen>();
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(screen->shouldAutorotate());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
    auto tab = std::make_shared<TestTab>();
    // On a pad the plain screen accepts landscape, but the content tab still refuses it.
    platform::Device::setUserInterfaceIdiomForTesting(platform::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(tab->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));

    // EXPECT_THROW checks only the type; the name and reason are compared here as well. Reaching
    // ADD_FAILURE means pageName returned normally.
    try {
        screen->pageName();
        ADD_FAILURE() << "pageName is abstract";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), NSExceptionKZ::kAbstractClassException);
        EXPECT_EQ(exception.reason(), "Class TestScreen must implement the selector pageName");
    }
    auto table = std::make_shared<NRVTableViewController>();
    platform::TableView view;
    EXPECT_THROW(table->tableViewNumberOfRowsInSection(view, 0), platform::Exception);
    EXPECT_THROW(table->tableViewCellForRowAtIndexPath(view, platform::IndexPath::indexPathForRowInSection(0, 0)),
        platform::Exception);
    EXPECT_EQ(tab->checkpointName(), "ContentView Checkpoint");
    EXPECT_EQ(std::make_shared<NRVContentViewController>()->tabName(), "Tab Name");
}

// The presenting screen's own flag decides whether another popup may open, so the test follows
// that flag along with the calls the root records.
TEST(NRVViewController, PopupsGoThroughTheRootOneAtATime)
{
    Fixture f;
    auto screen = std::make_shared<TestScreen>();
    auto popup = std::make_shared<TestSubScreen>();
    auto other = std::make_shared<TestPhoneOnlyScreen>();

    screen->showPopupViewWithAds(popup, true);
    EXPECT_TRUE(screen->hasPopupViewOnSceen());
    EXPECT_EQ(popup->popupDelegate().get(), static_cast<PopupViewDelegate*>(screen.get()));
    // A second popup while the first is open is ignored.
    screen->showPopupViewWithAds(other, false);
    EXPECT_EQ(other->popupDelegate(), nullptr);
    EXPECT_EQ(f.root->calls, (std::vector<std::string> { "display TestSubScreen with ads" }));

    // The popup closes itself through the screen that presented it.
    popup->dismissPopupView();
    // The request went from popup to screen to root: the root dropped its popup, then the screen
    // cleared its flag, so the next popup is accepted.
    EXPECT_FALSE(screen->hasPopupViewOnSceen());
    EXPECT_TRUE(f.root->popups.empty());
    screen->showPopupViewWithAds(other, false);
    EXPECT_EQ(f.root->calls.back(), "display TestPhoneOnlyScreen");

    // A popup the root opened itself goes to the root directly.
    auto rootsOwn = std::make_shared<TestScreen>();
    // With no delegate set, the request skips every screen and the fake root pops its last popup,
    // the one screen had shown. Nobody told screen, so its flag stays true.
    rootsOwn->dismissPopupView();
    EXPECT_EQ(f.root->calls.back(), "dismiss");
    EXPECT_TRUE(screen->hasPopupViewOnSceen());

    screen->attemptToSetSlotNameRefreshAd(std::string("weather.now"), true);
    EXPECT_EQ(f.root->calls.back(), "slot weather.now refresh");
    // The value lives in the root, not the screen: the setter passes it on and the getter reads it
    // back from there.
    screen->setFullScreen(true);
    EXPECT_TRUE(screen->fullScreen());

    auto sheet = std::make_shared<platform::ActionSheet>();
    // No expectation follows; the step passes when showing the sheet in the fake root's view
    // raises nothing.
    screen->showActionSheet(sheet);
}

TEST(NRVViewController, WithoutARootNothingHappens)
{
    // Only the environment is made, without install, so the screens find no root to ask.
    platform::TestEnvironment env;
    auto screen = std::make_shared<TestScreen>();
    auto popup = std::make_shared<TestSubScreen>();
    screen->showPopupViewWithAds(popup, false);
    // The popup still has screen as its delegate, so this runs through screen's dismissPopup; the
    // next line takes the path with neither delegate nor root.
    popup->dismissPopupView();
    screen->dismissPopupView();
    screen->setFullScreen(true);
    EXPECT_FALSE(screen->fullScreen());
    screen->showActionSheet(std::make_shared<platform::ActionSheet>());
    auto tab = std::make_shared<TestTab>();
    tab->setDarkGlass(true);
    EXPECT_FALSE(tab->darkGlass());
}

TEST(NRVContentViewController, UpdateSegmentsTakesTheLastConfiguredTabOfItsNameThatHasSections)
{
    // The fixture points the bundle at the test layouts, so the folder must be changed before
    // sharedInstance is first called here.
    Fixture f;
    // The service copies its first configuration from the application's own bundle.
    NRVMainBundle::setFolder(NRV_APP_RESOURCES_DIR);
    NRVAppRemoteConfigServiceIOS::sharedInstance();
    auto section = [](const char* name) {
        auto made = std::make_shared<NRVConfigurableApplicationSection>();
        made->setSectionName(std::string(name));
        return made;
    };
    auto tab = [](const char* title, NRVConfigurableApplicationTab::Sections sections) {
        auto made = std::make_shared<NRVConfigurableApplicationTab>();
        made->setTitle(std::string(title));
        made->setSections(std::move(sections));
        return made;
    };
    auto screen = std::make_shared<TestTab>();
    auto names = [&] {
        std::vector<std::string> list;
        for (auto& s : screen->sections())
            list.push_back(s->sectionName().value_or("?"));
        return list;
    };
    auto configure = [](NRVConfiguration::Tabs tabs) {
        auto configuration = std::make_shared<NRVConfiguration>();
        configuration->setTabs(std::move(tabs));
        NRVAppRemoteConfigServiceIOS::sharedInstance()->setConfigurationsByRegion(
            { { ApplicationConfigBuilder::kDefaultRegion, configuration } });
    };

    // A marker that shows whether updateSegments replaced the list: the only configured tab is
    // maps, the screen's name is video, so kept must survive.
    screen->setSections({ section("kept") });
    configure({ tab("maps", { section("radar") }) });
    screen->updateSegments();
    EXPECT_EQ(names(), (std::vector<std::string> { "kept" }));

    // Three tabs match by name. The third has no sections and is passed over, and the second wins
    // over the first, giving second and third.
    configure({ tab("video", { section("first") }), tab("video", { section("second"), section("third") }),
        tab("video", {}) });
    screen->updateSegments();
    EXPECT_EQ(names(), (std::vector<std::string> { "second", "third" }));
}

// Reports one row while cell is set and none once it is null, which lets tableHolding show a cell
// and then withdraw it.
class OneRowSource : public platform::TableViewDataSource {
public:
    int tableViewNumberOfRowsInSection(platform::TableView&, int) override { return cell ? 1 : 0; }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override
    {
        return cell;
    }
    std::shared_ptr<platform::TableViewCell> cell;
};

// A table whose reuse pool holds `cell`.
std::shared_ptr<platform::TableView> tableHolding(
    const std::shared_ptr<OneRowSource>& source, std::shared_ptr<platform::TableViewCell> cell)
{
    // The frame has a real size so that layout has room to show the row and asks the source for
    // its cell.
    auto table = std::make_shared<platform::TableView>(platform::Rect { 0, 0, 320, 200 });
    source->cell = std::move(cell);
    table->setDataSource(source);
    table->reloadData();
    table->layoutIfNeeded();
    // With the cell gone the source reports 0 rows, so the reload takes the shown row away and
    // leaves its cell in the table's reuse pool.
    source->cell = nullptr;
    table->reloadData();
    return table;
}

TEST(NRVTableViewCell, ReusesByClassNameOrLoadsTheLayout)
{
    Fixture f;
    // Loaded from the layout, with the class name as reuse identifier.
    auto loaded = NRVTableViewCell::cellFromTableView<TestCell>(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->reuseIdentifier(), "TestCell");

    auto source = std::make_shared<OneRowSource>();
    auto table = tableHolding(source, loaded);
    // Getting the same object back proves that the pool was used; a cell loaded from the layout
    // would be a different one.
    EXPECT_EQ(NRVTableViewCell::cellFromTableView<TestCell>(table.get()), loaded);

    // A reused cell of another class: the untyped form answers it unchanged, the typed form loads.
    auto stranger = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "TestCell");
    table = tableHolding(source, stranger);
    EXPECT_EQ(NRVTableViewCell::cellFromTableViewForClassName(table.get(), "TestCell"), stranger);
    // The untyped call has already dequeued the stranger, so a new table is filled with it for the
    // typed call.
    table = tableHolding(source, stranger);
    auto typed = NRVTableViewCell::cellFromTableView<TestCell>(table.get());
    ASSERT_TRUE(typed);
    // The earlier cell went into another table, so a match here would mean that the typed form had
    // not loaded a new one.
    EXPECT_NE(typed, loaded);

    // A layout whose first object is no cell answers nothing.
    EXPECT_EQ(NRVTableViewCell::cellFromTableView<TestMisfitCell>(nullptr), nullptr);
    // The message comes from loadCell, which names the layout when its first object is not a cell.
    EXPECT_TRUE(f.env.log().contains("TestMisfitCell"));
}

TEST(NRVView, LoadsTheFirstObjectOfItsLayout)
{
    Fixture f;
    // The frame passed in replaces whatever frame the layout gave the view.
    auto view = NRVView::viewFromNIBWithFrame<TestNibView>({ 5, 6, 70, 80 });
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), (platform::Rect { 5, 6, 70, 80 }));
    // The template accepts a class that is no NRVView; null comes from the first object failing
    // the cast to it.
    EXPECT_EQ(NRVView::viewFromNIB<TestMisfitCell>(), nullptr);
    EXPECT_EQ(NRVView::viewFromNIBNamed("NoSuchLayout"), nullptr);
}

TEST(NRVBaseMasterViewController, StartsWithNoScreensAndEmptiesThemWhenItsViewUnloads)
{
    Fixture f;
    auto master = std::make_shared<NRVBaseMasterViewController>();
    EXPECT_FALSE(master->automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers());
    // viewControllers answers the list itself, not a copy, so this push is what viewDidUnload
    // later has to empty.
    master->viewControllers().push_back(std::make_shared<TestScreen>());
    master->view();
    f.env.runUntilIdle();
    master->viewDidUnload();
    EXPECT_TRUE(master->viewControllers().empty());
    f.env.runUntilIdle();
}

} // namespace
