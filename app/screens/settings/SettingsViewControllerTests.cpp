/*
 * Drives the settings screen and the place picker through a simulated window and checks three
 * things after an action: what the rows show, what the place manager or settings service now
 * holds, and which beacon was sent last. The first group opens the full settings screen over a
 * recording root, which keeps the popups it was asked to show and the calls it received. The
 * second group opens the picker by itself, with a recorder standing in for the settings screen as
 * its delegate. Places are saved before the screen is opened unless a test is about changes that
 * arrive later. Row numbers in section 1 count the add-place row, so the first place is row 1
 * below ten places and row 0 from ten on.
 */
#include "app/screens/background/BackgroundSettingsController.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/screens/search/LocationSearchScreenViewController.h"
#include "app/screens/settings/DefaultSettingCell.h"
#include "app/screens/settings/LocationCellView.h"
#include "app/screens/settings/PushNotificationViewController.h"
#include "app/screens/settings/SettingsTestSupport.h"
#include "app/screens/units/UnitsOfMeasureViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/FeedbackForum.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using Style = platform::TableViewCellEditingStyle;
using platform::IndexPath;

// Takes the section first, the reverse of the library call, so that path(2, 0) reads as section 2,
// row 0.
IndexPath path(int section, int row) { return IndexPath::indexPathForRowInSection(row, section); }

// A screen opened through the settings screen's wiring, recording what it was given.
class OpenedScreen : public NRVViewController {
    PLATFORM_OBJECT(OpenedScreen, NRVViewController)
};

TEST_F(SettingsScreenTest, SavedPlacesListAtMostTenWithTheAddRowWhileThereIsRoom)
{
    struct Case {
        int saved;
        int rows;
        bool addRow;
    };
    // The cases sit on both sides of the limit: none gives the add row alone, nine gives nine plus
    // the add row, ten pushes the add row out, and an eleventh place is kept by the manager but
    // gets no row.
    for (auto c : { Case { 0, 1, true }, Case { 9, 10, true }, Case { 10, 10, false }, Case { 11, 10, false } }) {
        // The manager outlives a pass of the loop, so without this the counts would add up from
        // case to case.
        manager()->removeAllFavorites();
        savePlaces(c.saved);
        open();
        SCOPED_TRACE(c.saved);
        ASSERT_EQ(table().numberOfSections(), 6);
        EXPECT_EQ(table().numberOfRowsInSection(1), c.rows);
        // The other sections keep their sizes whatever the number of saved places: background 1,
        // pushes 2, home 1, units and location 2, information 7.
        EXPECT_EQ((std::vector<int> { table().numberOfRowsInSection(0), table().numberOfRowsInSection(2),
                      table().numberOfRowsInSection(3), table().numberOfRowsInSection(4), table().numberOfRowsInSection(5) }),
            (std::vector<int> { 1, 2, 1, 2, 7 }));
        EXPECT_EQ(table().editingStyleForRowAtIndexPath(path(1, 0)), c.addRow ? Style::Insert : Style::Delete);
        EXPECT_EQ(table().editingStyleForRowAtIndexPath(path(2, 0)), Style::None);
        // Row 0 can be dragged only when it holds a place; the add row has to stay on top, because
        // the row arithmetic counts on it.
        EXPECT_EQ(settings->tableViewCanMoveRowAtIndexPath(table(), path(1, 0)), !c.addRow);
        EXPECT_FALSE(settings->tableViewCanMoveRowAtIndexPath(table(), path(4, 0)));
        EXPECT_TRUE(table().isEditing());
        if (c.addRow) {
            auto add = std::dynamic_pointer_cast<DefaultSettingCell>(cellAt(1, 0));
            ASSERT_TRUE(add);
            EXPECT_EQ(add->label->text(), "Add Location");
            // Its picture stays inside the row beside the editing control, as the content view does.
            add->layoutIfNeeded();
            platform::Rect picture = add->backgroundImage->frame();
            EXPECT_GE(picture.minX(), 0);
            EXPECT_LE(picture.maxX(), add->contentView()->bounds().width());
        }
        if (c.saved > 0) {
            // The last row shows the last listed place: the ninth, or the tenth of ten or more.
            auto last = std::dynamic_pointer_cast<LocationCellView>(cellAt(1, c.rows - 1));
            ASSERT_TRUE(last);
            // With nine places the add row takes row 0, so row 9 is place 8, counting from zero.
            // With ten or eleven there is no add row and row 9 is place 9.
            EXPECT_EQ(last->otherCitySTLabel->text(), c.saved == 9 ? "Town8, GA" : "Town9, GA");
        }
    }
}

TEST_F(SettingsScreenTest, HeadersRowsAndSubtitlesShowTheStoredChoices)
{
    auto atlanta = savePlace("USGA0028", "Atlanta");
    // The final false saves the place without its record, the state a place is in until the cache
    // has answered.
    auto pending = savePlace("USNY0996", "New York", "NY", "US", false);
    manager()->setPushLocation(atlanta);
    pending->setNickname("Work");
    manager()->setHomeLocation(pending);
    NRVSettingsService::sharedInstance()->setUnitOfMeasureSelection(2);
    open();
    EXPECT_EQ(settings->tableViewHeightForHeaderInSection(table(), 0), 0);
    EXPECT_EQ(settings->tableViewHeightForHeaderInSection(table(), 1), 45);
    auto header = settings->tableViewViewForHeaderInSection(table(), 1);
    // The header is a plain view around one child, and it is the child that carries the text.
    ASSERT_EQ(header->subviews().size(), 1u);
    EXPECT_EQ(platform::ScreenDriver::textOfView(*header->subviews()[0]), "Saved Locations");
    // Only the severe-weather place was set, so the pollen row above it falls back to the empty
    // wording. The two rows read separate lists.
    EXPECT_EQ(subtitleAt(2, 0), "No location selected");
    EXPECT_EQ(subtitleAt(2, 1), "Atlanta, GA");
    // The home place's record has not arrived: its nickname stands in.
    EXPECT_EQ(subtitleAt(3, 0), "Work");
    EXPECT_EQ(subtitleAt(4, 0), "Hybrid - Celsius, miles and mph");
    EXPECT_EQ(cellAt(4, 0)->reuseIdentifier(), "SettingsSubtitleWhiteCell");
    EXPECT_EQ(cellAt(4, 1)->reuseIdentifier(), "MeasurementCell");
    EXPECT_EQ(cellAt(5, 3)->reuseIdentifier(), "infocells");
    EXPECT_EQ(cellAt(5, 6)->textLabel()->text(), "Terms of Use");
    // The pending place's row is left as loaded until its record arrives, then the copies follow.
    auto row = std::dynamic_pointer_cast<LocationCellView>(cellAt(1, 2));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->otherCitySTLabel->text(), "");
    auto record = makeRecord("USNY0996");
    record->setCity("New York");
    record->setState("NY");
    record->setCountryCode("US");
    // Calls the delegate method directly, as the cache would on the record's arrival.
    settings->locationDataChanged(record);
    EXPECT_EQ(subtitleAt(3, 0), "New York, NY");
    // Compares pointers: the copy must now hold the very record that arrived, not the bare
    // identity with a city filled in. Index 1 is the second saved place.
    EXPECT_EQ(settings->favoriteLocations()[1], record);

    // The background row's picture runs under its chevron; a saved place's row draws no empty disc
    // where nothing gives it a picture or a temperature.
    auto background = std::dynamic_pointer_cast<DefaultSettingCell>(cellAt(0, 0));
    ASSERT_TRUE(background && background->backgroundImage);
    background->layoutIfNeeded();
    // Converted to the cell's coordinates, because the picture's own frame is relative to a parent
    // that may be narrower than the row; the right edges can be compared only in one system.
    auto picture
        = background->backgroundImage->convertRectToView(background->backgroundImage->bounds(), background.get());
    EXPECT_DOUBLE_EQ(picture.maxX(), background->bounds().width());
    // On the screen its label, shrunk to fit where it must, ends left of the picture's sun (from 200
    // of its 300 points across).
    settings->settingsTable->layoutIfNeeded();
    auto shown
        = std::dynamic_pointer_cast<DefaultSettingCell>(settings->settingsTable->cellForRowAtIndexPath(path(0, 0)));
    ASSERT_TRUE(shown && shown->label);
    auto& label = *shown->label;
    // Scales the sun's position in the picture to the row's width: a row 300 points wide puts it
    // at 200, one 330 wide at 220.
    double sunLeft = shown->bounds().width() * 200 / 300;
    // Uses the measured width of the text, not the label's frame, which can reach further than its
    // letters. The effective style gives the font after shrinking, so a label made smaller to fit
    // is measured as drawn.
    double textRight = label.convertRectToView(label.bounds(), shown.get()).minX()
        + platform::sizeWithFont(label.text(), label.effectiveStyle().font).width;
    EXPECT_LT(textRight, sunLeft);
    EXPECT_FALSE(row->weatherImageBackground->image());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("Settings.png")));
    // The row takes its picture's rounded corners: none of the row's white shows around them.
    auto screen = platform::ScreenRenderer::renderWindowImage(*driver.window(), 2);
    ASSERT_TRUE(screen);
    auto& pixels = screen->pixelBuffer();
    auto rowFrame = shown->convertRectToView(shown->bounds(), nullptr);
    constexpr int kBox = 12;
    // The right-hand boxes start kBox pixels before the edge so that they stay inside the row. A
    // row from 10 to 310 points gives left 20 and right 620 - 12 = 608.
    int left = static_cast<int>(rowFrame.minX() * 2), right = static_cast<int>(rowFrame.maxX() * 2) - kBox;
    int top = static_cast<int>(rowFrame.minY() * 2), bottom = static_cast<int>(rowFrame.maxY() * 2) - kBox;
    // Looks at a square of 12 by 12 pixels, 6 points a side, in the four corners of the row.
    for (auto [x0, y0] : { std::pair { left, top }, { right, top }, { left, bottom }, { right, bottom } }) {
        int white = 0;
        for (int y = y0; y < y0 + kBox; ++y) {
            for (int x = x0; x < x0 + kBox; ++x) {
                auto pixel = pixels.rgbaAt(x, y);
                // The comparison adds 1 or 0. A limit of 245 instead of 255 also counts pixels
                // that smoothing has made slightly less than pure white.
                white += pixel.red >= 245 && pixel.green >= 245 && pixel.blue >= 245;
            }
        }
        EXPECT_EQ(white, 0) << "the corner at " << x0 << ", " << y0;
    }
    root->calls.clear();
}

TEST_F(SettingsScreenTest, DeletingAPlaceMovesTheCurrentPlaceAndEmptiesItsCopies)
{
    auto first = savePlace("USGA0001", "Athens");
    auto second = savePlace("USGA0002", "Macon");
    // One place fills all four roles, so a single deletion has to clean up the current place and
    // the three other lists together.
    manager()->setCurrentLocation(first);
    manager()->setPushLocation(first);
    manager()->setPollenPushLocation(first);
    manager()->setHomeLocation(first);
    open();
    // Row 1 is Athens, the first place, because row 0 is the add row.
    driver.commitEditingOfRow(settings->settingsTable, path(1, 1));
    EXPECT_EQ(favoriteKeys(), Strings { "USGA0002" });
    // Macon, the place that remains, becomes current. It is compared by location, as the manager
    // may hold another object for it.
    EXPECT_TRUE(manager()->currentLocation()->isEqualToLocation(*second));
    EXPECT_TRUE(settings->pushLocations().empty());
    EXPECT_TRUE(settings->pollenPushLocations().empty());
    EXPECT_TRUE(settings->homeLocations().empty());
    EXPECT_EQ(beacons.names().back(), "settings:edit:delete-location");
    EXPECT_EQ(subtitleAt(2, 1), "No location selected");

    // The last place goes; the current place stays as it was.
    driver.commitEditingOfRow(settings->settingsTable, path(1, 1));
    EXPECT_TRUE(favoriteKeys().empty());
    EXPECT_TRUE(manager()->currentLocation()->isEqualToLocation(*second));
    // What remains is the add row.
    EXPECT_EQ(table().numberOfRowsInSection(1), 1);
}

TEST_F(SettingsScreenTest, ElevenPlacesDeletingRowZeroRemovesTheFirst)
{
    // Eleven places leave no add row, so here row 0 is a place; subtracting one for an add row
    // would miss the first place or address a row before it.
    savePlaces(11);
    open();
    settings->tableViewCommitEditingStyleForRowAtIndexPath(table(), Style::Delete, path(1, 0));
    EXPECT_EQ(favoriteKeys().size(), 10u);
    // The saved keys run upward from USGA0010, so USGA0011 in front shows that the first place
    // went and no other.
    EXPECT_EQ(favoriteKeys().front(), "USGA0011");
    // A commit from another section does nothing.
    settings->tableViewCommitEditingStyleForRowAtIndexPath(table(), Style::Delete, path(2, 0));
    EXPECT_EQ(favoriteKeys().size(), 10u);
}

TEST_F(SettingsScreenTest, MovesReorderWithinSavedPlacesOnly)
{
    struct Case {
        int saved;
        int from;
        int to;
        Strings firstThree;
    };
    // Both cases move place 0 to position 2 and expect the same order. With nine places the add
    // row shifts the rows to 1 and 3; with ten they are 0 and 2. Taking the first place out and
    // putting it back at position 2 turns 10, 11, 12 into 11, 12, 10.
    for (const auto& c : { Case { 9, 1, 3, { "USGA0011", "USGA0012", "USGA0010" } },
             Case { 10, 0, 2, { "USGA0011", "USGA0012", "USGA0010" } } }) {
        manager()->removeAllFavorites();
        savePlaces(c.saved);
        open();
        SCOPED_TRACE(c.saved);
        driver.dragRow(settings->settingsTable, path(1, c.from), path(1, c.to));
        auto keys = favoriteKeys();
        EXPECT_EQ(Strings(keys.begin(), keys.begin() + 3), c.firstThree);
        EXPECT_EQ(beacons.names().back(), "settings:edit:reorder-location");
        // The screen's own copy has to follow the manager, otherwise the next delete or move would
        // pick the wrong place.
        EXPECT_EQ(settings->favoriteLocations()[2]->key(), "USGA0010");
    }
    // Onto another section the row springs back.
    auto before = favoriteKeys();
    // Called directly, with a target in the home section; the order held by the manager must be
    // the same before and after.
    settings->tableViewMoveRowAtIndexPathToIndexPath(table(), path(1, 2), path(3, 0));
    EXPECT_EQ(favoriteKeys(), before);
}

TEST_F(SettingsScreenTest, PushPickersOfferUSPlacesAndReportTheChoice)
{
    savePlace("USGA0028", "Atlanta");
    savePlace("USAK0012", "Anchorage", "AK");
    savePlace("FRXX0076", "Paris", std::nullopt, "FR");
    savePlace("USNY0996", "New York", "NY", "US", false);
    open();
    ASSERT_TRUE(tapRow(2, 0));
    ASSERT_EQ(root->popups.size(), 1u);
    auto picker = std::dynamic_pointer_cast<PushNotificationViewController>(root->popups.back());
    ASSERT_TRUE(picker);
    EXPECT_EQ(beacons.names().back(), "settings:pollen-push-pressed");
    // Asking for the view loads it, and the picker reports itself displayed at that moment; until
    // then the last beacon is still the one for the tapped row.
    picker->view();
    EXPECT_EQ(beacons.names().back(), "settings:pollen-push:displayed");
    Strings offered;
    for (auto& place : picker->favoriteLocations())
        offered.push_back(place->key().value_or(""));
    // Alaska and France drop out; a US place without its record yet stays.
    EXPECT_EQ(offered, (Strings { "USGA0028", "USNY0996" }));
    // The picker carries the tapped section and row, 2 and 0, and hands them back with the choice
    // so the screen knows which list to change.
    EXPECT_EQ(picker->settingsType(), 2);
    EXPECT_EQ(picker->selectedType(), 0);

    // Row 0 of the picker is None, so row 1 is the first offered place, Atlanta.
    picker->tableViewDidSelectRowAtIndexPath(*picker->pollenTableView, path(0, 1));
    EXPECT_EQ(manager()->pollenPushLocation()->key(), "USGA0028");
    EXPECT_EQ(subtitleAt(2, 0), "Atlanta, GA");
    EXPECT_EQ(beacons.names().back(), "settings:pollen-push:location-selected");

    struct Case {
        int type;
        int row;
        const char* cleared;
    };
    // Type and row are the table position of the setting: 2 and 0 for pollen, 2 and 1 for severe
    // weather, 3 and 0 for home.
    for (auto c : { Case { 2, 0, "settings:pollen-push:location-cleared" }, Case { 2, 1, "settings:severe-push:location-cleared" },
             Case { 3, 0, "settings:home:location-cleared" } }) {
        auto place = manager()->favoriteLocations().front();
        // Sets a place first so that the null choice that follows has something to clear; a null
        // place is how None arrives.
        settings->pushLocationSelectedPushTypeSelectedRow(place, c.type, c.row);
        settings->pushLocationSelectedPushTypeSelectedRow(nullptr, c.type, c.row);
        EXPECT_EQ(beacons.names().back(), c.cleared);
        EXPECT_EQ(subtitleAt(c.type, c.row), "No location selected") << c.cleared;
    }
    EXPECT_TRUE(manager()->pollenPushLocations().empty());
    EXPECT_TRUE(manager()->pushLocations().empty());
    EXPECT_TRUE(manager()->homeLocations().empty());
}

TEST_F(SettingsScreenTest, AListChangedElsewhereShowsAtOnce)
{
    auto atlanta = savePlace("USGA0028", "Atlanta");
    open();
    // Changes the manager behind the screen's back; the subtitle must follow without a reload
    // asked for by the test.
    manager()->setHomeLocation(atlanta);
    EXPECT_EQ(subtitleAt(3, 0), "Atlanta, GA");
    savePlace("USGA0029", "Savannah");
    // Two places and the add row.
    EXPECT_EQ(table().numberOfRowsInSection(1), 3);
}

TEST_F(SettingsScreenTest, DismissalIsIgnoredWithinTheGuardTime)
{
    struct Case {
        const char* model;
        double wait;
        bool closes;
    };
    // Waits just short of and just past the two guard times: 0.9 and 1.05 s around 1.0 s on the
    // weaker device, 0.3 and 0.4 s around 0.33 s on the stronger one.
    for (auto c : { Case { "iPhone3,1", 0.9, false }, Case { "iPhone3,1", 1.05, true }, Case { "iPhone5,1", 0.3, false },
             Case { "iPhone5,1", 0.4, true } }) {
        platform::Device::setHardwareModelForTesting(c.model);
        // Reopening starts the guard time afresh, so a case does not profit from the time spent in
        // the one before.
        open();
        driver.advanceTime(c.wait);
        settings->cancelButtonPressed();
        EXPECT_EQ(root->calls, c.closes ? Strings { "dismiss" } : Strings {}) << c.model << " " << c.wait;
    }
    // Done through the bar's item.
    waitOutGuard();
    root->calls.clear();
    auto done = settings->navBar->topItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    done->tap();
    EXPECT_EQ(root->calls, Strings { "dismiss" });
    // The accepted dismissal starts a new guard period, in which another press would be ignored.
    EXPECT_FALSE(settings->canBeDismissed());
}

TEST_F(SettingsScreenTest, TheKeyboardShrinksAndRestoresTheView)
{
    savePlace("USGA0028", "Atlanta");
    open();
    // Taken before typing, as the reference for both the shrunk and the restored height.
    const double height = settings->view()->frame().size.height;
    auto cell = std::dynamic_pointer_cast<LocationCellView>(settings->settingsTable->cellForRowAtIndexPath(path(1, 1)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.typeIntoTextField(cell->nickNameTextField, "Home town"));
    // Longer than the keyboard animation of 0.3 s, so the frame is read after it has settled.
    driver.advanceTime(0.5);
    EXPECT_TRUE(settings->keyboardIsShown());
    EXPECT_DOUBLE_EQ(settings->view()->frame().size.height, height - platform::Keyboard::kHeight);
    // Return ends editing, which has two effects checked below: the keyboard goes and the nickname
    // is stored on the saved place.
    cell->nickNameTextField->pressReturnKey();
    driver.advanceTime(0.5);
    EXPECT_FALSE(settings->keyboardIsShown());
    EXPECT_DOUBLE_EQ(settings->view()->frame().size.height, height);
    EXPECT_EQ(manager()->favoriteLocations().front()->nickname(), "Home town");
    EXPECT_EQ(beacons.names().back(), "settings:edit:set-nickname");
}

// After reloads, whatever cell the table reuses for it, a place whose record has not arrived shows no
// name, and a nickname typed in its row goes to that place and no other.
TEST_F(SettingsScreenTest, ARowWaitingForItsRecordShowsNoNameAndKeepsItsOwnNickname)
{
    // The waiting place comes first: the table hands rows the cells of a reload in reverse order, so
    // its row gets a cell that showed another place, and the middle row would get its own again.
    savePlace("USNY0996", "New York", "NY", "US", false);
    savePlace("USGA0028", "Atlanta");
    savePlace("USMA0046", "Boston", "MA");
    open();
    // Several passes, because which old cell a row is given can differ from one reload to the
    // next.
    for (int reload = 0; reload < 3; ++reload) {
        table().reloadData();
        // Lays the table out again so that its rows have their cells before one is asked for.
        window->layoutIfNeeded();
        auto pending = std::dynamic_pointer_cast<LocationCellView>(table().cellForRowAtIndexPath(path(1, 1)));
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->otherCitySTLabel->text(), "") << reload;
        // The cell must also have dropped the place it held before. With a stale one, the row
        // would look empty while a nickname typed into it went to the other place.
        EXPECT_FALSE(pending->location()) << reload;
        EXPECT_EQ(pending->nickNameTextField->text(), "") << reload;
    }
    auto pending = std::dynamic_pointer_cast<LocationCellView>(table().cellForRowAtIndexPath(path(1, 1)));
    ASSERT_TRUE(driver.typeIntoTextField(pending->nickNameTextField, "Office"));
    pending->nickNameTextField->pressReturnKey();
    driver.advanceTime(0.5);
    Strings nicknames;
    // A dash marks a place with no nickname at all, so it can be told apart from one that was
    // given an empty text.
    for (auto& place : manager()->favoriteLocations())
        nicknames.push_back(place->nickname().value_or("-"));
    EXPECT_EQ(nicknames, (Strings { "Office", "-", "-" }));
    // The order is checked too, since setting a nickname must not move or replace a saved place.
    EXPECT_EQ(favoriteKeys(), (Strings { "USNY0996", "USGA0028", "USMA0046" }));

    // After the next reload the nickname stays with its own row, whatever cells were reused.
    table().reloadData();
    window->layoutIfNeeded();
    Strings fields;
    for (int row = 1; row <= 3; ++row) {
        // A table has cells only for rows on view, so the row is scrolled there before its cell is
        // asked for.
        driver.scrollTableToRow(settings->settingsTable, path(1, row));
        auto cell = std::dynamic_pointer_cast<LocationCellView>(table().cellForRowAtIndexPath(path(1, row)));
        ASSERT_TRUE(cell);
        fields.push_back(cell->otherCitySTLabel->text() + "/" + cell->nickNameTextField->text());
    }
    // Each entry is the shown name, a slash and the nickname. The waiting place has no name but
    // keeps Office; the other two have names and an empty field.
    EXPECT_EQ(fields, (Strings { "/Office", "Atlanta, GA/", "Boston, MA/" }));
}

TEST_F(SettingsScreenTest, InformationRowsOpenTheirPages)
{
    open();
    struct Case {
        int row;
        const char* beacon;
    };
    // Row 2 sends no beacon of its own, so the last one is still the settings screen's own from
    // opening. The other three report the tap.
    for (auto c : { Case { 2, "settings:displayed" }, Case { 4, "settings:view-privacy-policy-pressed" },
             Case { 5, "settings:view-eula-pressed" }, Case { 6, "settings:view-terms-pressed" } }) {
        ASSERT_TRUE(tapRow(5, c.row)) << c.row;
        auto browser = std::dynamic_pointer_cast<ORMMAWebBrowserViewController>(root->popups.back());
        ASSERT_TRUE(browser) << c.row;
        EXPECT_EQ(beacons.names().back(), c.beacon);
        // The privacy, licence and terms rows give the browser a beacon to send once displayed;
        // row 2 gives it none.
        EXPECT_EQ(browser->displayedBeacon().has_value(), c.row >= 4);
        // Answers as the browser does when its user is done, before the next row is tapped.
        settings->doneWithBrowser();
    }
    ASSERT_TRUE(tapRow(5, 3));
    auto forum = platform::FeedbackForum::lastPresentation();
    ASSERT_TRUE(forum);
    // The address is the site base from the bundle followed by kForumPagePath.
    EXPECT_EQ(forum->site, "http://sample.norvane.test/feedback/forums/131827-mobile-apps/category/33687-iphone");
    EXPECT_EQ(forum->key, "SampleForumKey00000000");
    // The recorded presentation tells that a secret was passed, not what it was.
    EXPECT_TRUE(forum->hadSecret);
    EXPECT_EQ(beacons.names().back(), "settings:feedback-pressed");
    // The last presentation is kept globally, so it is cleared here to keep other tests from
    // finding it.
    platform::FeedbackForum::resetForTesting();
}

TEST_F(SettingsScreenTest, TheTutorialRowShowsTheWeatherTabAndCloses)
{
    open();
    // The tutorial row also closes the screen, and that dismissal would be ignored within the
    // guard time.
    waitOutGuard();
    ASSERT_TRUE(tapRow(5, 0));
    EXPECT_TRUE(root->tutorial);
    // The order matters: the tab is switched while the popup still covers it, then the popup goes.
    EXPECT_EQ(root->calls, (Strings { "default tab", "dismiss" }));
}

TEST_F(SettingsScreenTest, TheLocationSwitchStoresAndAppliesTheChoice)
{
    std::vector<bool> switched;
    // Replaces the real switch with one that writes to a local list, so the replacement must not
    // be called after this test has returned.
    SettingsPopups::setLocationServicesSwitch([&](bool on) { switched.push_back(on); });
    open();
    auto control = std::dynamic_pointer_cast<platform::SegmentedControl>(cellAt(4, 1)->accessoryView());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->numberOfSegments(), 2);
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    // Segment 0 is on and selected at the start, so the loop switches off and then on again,
    // ending in the state it began with.
    for (int segment : { 1, 0 }) {
        control->setSelectedSegmentIndex(segment);
        // Setting the index from code does not notify the target; the event has to be sent by
        // hand, as a touch would cause it.
        control->sendActionsForControlEvents(platform::ControlEventValueChanged);
    }
    EXPECT_EQ(switched, (std::vector<bool> { false, true }));
    EXPECT_TRUE(NRVSettingsService::sharedInstance()->isAppLocationServiceEnabled());
    auto names = beacons.names();
    // Looks at the last two beacons instead of just the final one, to see that both changes were
    // reported and in the order made.
    EXPECT_EQ(Strings(names.end() - 2, names.end()),
        (Strings { "settings:location-services-disabled", "settings:location-services-enabled" }));
}

TEST_F(SettingsScreenTest, UnitsBackgroundAndAddPlaceOpenTheirScreens)
{
    std::shared_ptr<SettingsViewController> searchDelegate;
    // The factory receives the screen that opens the search, which has to be this one for the
    // chosen place to come back to it.
    SettingsPopups::setPlaceSearchFactory([&](const std::shared_ptr<SettingsViewController>& opener) {
        searchDelegate = opener;
        return std::make_shared<OpenedScreen>();
    });
    int backgrounds = 0;
    SettingsPopups::setCustomBackgroundFactory([&](const std::shared_ptr<platform::Image>& image) {
        // No photo has been stored in this test, so the background screen is handed a null image.
        EXPECT_FALSE(image);
        ++backgrounds;
        return std::make_shared<OpenedScreen>();
    });
    int snapshots = 0;
    // The token is kept until the end of the test so that the block goes on counting.
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        "kTakeSnapshotNotification", nullptr, [&](const platform::Notification&) { ++snapshots; });
    open();
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_EQ(backgrounds, 1);
    EXPECT_EQ(snapshots, 1);
    // No place is saved, so row 0 is the add row; committing its insert control opens the search
    // instead of removing anything.
    driver.commitEditingOfRow(settings->settingsTable, path(1, 0));
    EXPECT_EQ(searchDelegate, settings);
    EXPECT_EQ(beacons.names().back(), "settings:add-location-pressed");
    // Gives up the extra shared reference, which would otherwise help keep the screen alive.
    searchDelegate.reset();

    // Answers in place of the units screen; the stored index and the row's subtitle both have to
    // change.
    settings->unitsofMeasureSelected(1);
    EXPECT_EQ(NRVSettingsService::sharedInstance()->unitOfMeasureSelection(), 1u);
    EXPECT_EQ(subtitleAt(4, 0), "Metric - Celsius, kilometres, millimetres and km/h");
}

// Without replacements the real screens open: the place search answering to this screen, and
// the background screen with the stored photo.
TEST_F(SettingsScreenTest, TheRealPlaceSearchAndBackgroundScreensOpenWired)
{
    auto photo = platform::Image::imageWithPixels(platform::PixelBuffer(64, 96));
    // The file must exist and be named as the custom background before the row is tapped, since
    // the background screen gets its image at opening.
    platform::FileManager::defaultManager()->writeDataToPathAtomically(
        photo->pngData(), platform::Sandbox::documents() / "custombg.png");
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("custombg.png"), false);
    open();
    ASSERT_TRUE(tapRow(0, 0));
    ASSERT_EQ(root->popups.size(), 1u);
    auto background = std::dynamic_pointer_cast<BackgroundSettingsController>(root->popups.back());
    ASSERT_TRUE(background);
    ASSERT_TRUE(background->image());
    // The photo has been through a PNG file and is another object by now, so its size of 64 by 96
    // identifies it.
    EXPECT_EQ(background->image()->size(), photo->size());
    // Closes the first popup so that the count of one below can only mean the search.
    background->dismissPopupView();
    ASSERT_TRUE(root->popups.empty());

    driver.commitEditingOfRow(settings->settingsTable, path(1, 0));
    ASSERT_EQ(root->popups.size(), 1u);
    auto search = std::dynamic_pointer_cast<LocationSearchScreenViewController>(root->popups.back());
    ASSERT_TRUE(search);
    // The cast brings both sides to the same interface pointer type; the screen has several bases,
    // and their addresses within it differ.
    EXPECT_EQ(search->delegate(), std::static_pointer_cast<SettingsViewControllerDelegate>(settings));
}

// MARK: Picker and place detail

struct RecordingPickerOpener : PushNotificationDelegate {
    void pushLocationSelectedPushTypeSelectedRow(
        const std::shared_ptr<NRVLocationIdentity>& place, int64_t type, int64_t row) override
    {
        choices.push_back({ place ? place->key().value_or("") : "(none)", type, row });
    }
    struct Choice {
        std::string key;
        int64_t type;
        int64_t row;
        // Lets a test compare the whole list at once, so an extra or missing answer fails as well
        // as a wrong one.
        bool operator==(const Choice&) const = default;
    };
    std::vector<Choice> choices;
};

// Shows the picker as the window's own root, so its answers go to the recorder and do not change
// any saved place.
class PushPickerTest : public SettingsScreenTest {
protected:
    std::shared_ptr<PushNotificationViewController> openPicker(
        PushNotificationViewController::Places places, std::shared_ptr<NRVLocationIdentity> selected, const char* title)
    {
        // The picker is given its places, selection, header and delegate before it becomes the
        // root, because becoming visible loads its table from them.
        auto picker = NRVBaseViewController::viewControllerFromNib<PushNotificationViewController>();
        picker->setFavoriteLocations(std::move(places));
        picker->setSelectedLocation(std::move(selected));
        // The beacons follow this header and not the numbers below: both tests use type 2 and row
        // 1, yet one gets severe-push beacons and the other pollen-push ones.
        picker->setSectionHeader(NRVMainBundle::localizedStringForKey(title));
        picker->setSettingsType(2);
        picker->setSelectedType(1);
        picker->setDelegate(opener);
        window->setRootViewController(picker);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
        // Drops what opening caused, so a test sees only the calls made by its own actions.
        root->calls.clear();
        return picker;
    }
    std::shared_ptr<RecordingPickerOpener> opener = std::make_shared<RecordingPickerOpener>();
};

TEST_F(PushPickerTest, WithoutPlacesOffersOnlyNoneChecked)
{
    auto picker = openPicker({}, nullptr, "settings.title.severeweather");
    EXPECT_EQ(beacons.names().back(), "settings:severe-push:displayed");
    // The None row is there even without places, so a choice can still be made.
    ASSERT_EQ(picker->pollenTableView->numberOfRowsInSection(0), 1);
    auto none = picker->pollenTableView->cellForRowAtIndexPath(path(0, 0));
    EXPECT_EQ(none->textLabel()->text(), "None");
    // With no selected place the check mark falls to None.
    EXPECT_EQ(none->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(picker->navBar->backItem()->title(), "Settings");
    ASSERT_TRUE(driver.tapView(none));
    // Choosing None is an answer too: a null place together with the type and row the picker was
    // opened with.
    EXPECT_EQ(opener->choices, (std::vector<RecordingPickerOpener::Choice> { { "(none)", 2, 1 } }));
    EXPECT_EQ(root->calls, Strings { "dismiss" });
}

TEST_F(PushPickerTest, TheCheckedPlaceIsReportedAgainAndLeavingReportsNothing)
{
    auto record = makeRecord("USGA0028");
    record->setCity("Atlanta");
    record->setState("GA");
    record->setCountryCode("US");
    auto bare = makePlace("USNY0996");
    // The selected place is a separate object with the same key as the record, so the check mark
    // has to be found by comparing places, not pointers.
    auto picker = openPicker({ record, bare }, makePlace("USGA0028"), "settings.title.pollen");
    auto table = picker->pollenTableView;
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 1))->textLabel()->text(), "Atlanta, GA");
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 1))->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
    // A place without its record has no city to show; its row is present but blank.
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 2))->textLabel()->text(), "");
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 0))->accessoryType(), platform::TableViewCellAccessoryType::None);
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("PushPicker.png")));
    // Tapping the place that is already checked still reports it; the picker does not filter out
    // an unchanged choice.
    ASSERT_TRUE(driver.tapView(table->cellForRowAtIndexPath(path(0, 1))));
    EXPECT_EQ(opener->choices, (std::vector<RecordingPickerOpener::Choice> { { "USGA0028", 2, 1 } }));

    opener->choices.clear();
    // Going back is no choice, so the recorder stays empty and the list behind this setting keeps
    // its place.
    picker->navBar->tapBackButton();
    EXPECT_TRUE(opener->choices.empty());
    EXPECT_EQ(beacons.names().back(), "change-background:settings-pressed");
    // The bar still holds its two items after the tap; leaving the picker does not pop them.
    EXPECT_EQ(picker->navBar->items().size(), 2u);
    // Cancel likewise reports nothing to the opener, but its beacon carries the pollen name taken
    // from the header.
    picker->navItem->rightBarButtonItem()->tap();
    EXPECT_EQ(beacons.names().back(), "settings:pollen-push:cancel-pressed");
    EXPECT_TRUE(opener->choices.empty());
}

} // namespace
