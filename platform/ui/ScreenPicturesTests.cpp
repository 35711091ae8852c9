// Pictures of the screen layer, compared with reference PNGs in testdata/ within a small tolerance.
// The references are made (and remade after a deliberate change of looks) by
//   NRV_UPDATE_REFERENCE_IMAGES=1 build-test/platform/platform_ui_tests --gtest_filter='ScreenPictures.*'
// and looked at by eye before they are committed.

#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testdata/WeatherScreenFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using RGBA = PixelBuffer::RGBA;

namespace {

const std::string kFolder = NRV_TESTDATA_DIR;

// Gives the grouped table rows "Saved city 1" and "2" under one header and "Alert 1" to "3" under
// the other. It declares that rows can move, but the move itself is empty because no test here
// drags one.
class EditableRows : public TableViewDataSource {
public:
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int section) override { return section == 0 ? 2 : 3; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        auto cell = TableViewCell::create(TableViewCellStyle::Default, "Row");
        // Row indexes start at 0 and the titles at 1, so the row with index 0 in the second
        // section reads "Alert 1".
        cell->textLabel()->setText(
            (indexPath.section == 0 ? "Saved city " : "Alert ") + std::to_string(indexPath.row + 1));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int section) override
    {
        return section == 0 ? "Cities" : "Alerts";
    }
    void tableViewMoveRowAtIndexPathToIndexPath(TableView&, const IndexPath&, const IndexPath&) override { }
    bool respondsToMoveRowAtIndexPath() const override { return true; }
};

} // namespace

// Lays the controls out in rows on a plain view and draws it without a window. A few single pixels
// are checked first, since they state exactly what must hold, and then the whole picture within
// its tolerance.
TEST(ScreenPictures, ControlKindsInTheirStates)
{
    TestEnvironment env;
    auto screen = std::make_shared<View>(Rect { 0, 0, 320, 250 });
    screen->setBackgroundColor(Color::fromBytes(236, 238, 242));
    const char* const titles[] = { "Normal", "Pressed", "Disabled" };
    for (int index = 0; index < 3; ++index) {
        auto button = Button::buttonWithType(ButtonType::RoundedRect);
        // Buttons 94 points wide placed every 103 points leave gaps of 9: they start at 10, 113
        // and 216, and the last ends at 310, 10 short of the right edge.
        button->setFrame({ 10.0 + index * 103, 10, 94, 36 });
        button->setTitleForState(titles[index], ControlStateNormal);
        // The loop index picks the state: 0 stays normal, 1 is pressed and 2 is disabled, matching
        // the titles above.
        button->setHighlighted(index == 1);
        button->setEnabled(index != 2);
        screen->addSubview(button);
    }
    for (int index = 0; index < 2; ++index) {
        // The switches stand at x 10 and 110; the first is off and the second on.
        auto toggle = std::make_shared<Switch>(Rect { 10.0 + index * 100, 58, 79, 27 });
        toggle->setOn(index == 1);
        screen->addSubview(toggle);
    }
    auto slider = std::make_shared<Slider>(Rect { 200, 58, 110, 27 });
    slider->setValue(0.3f);
    screen->addSubview(slider);
    auto segments = SegmentedControl::createWithItems({ "One", "Two", "Three" });
    segments->setFrame({ 10, 97, 300, 30 });
    segments->setSelectedSegmentIndex(0);
    screen->addSubview(segments);
    auto progress = std::make_shared<ProgressView>(Rect { 10, 141, 300, 9 });
    progress->setProgress(0.6f);
    screen->addSubview(progress);
    auto dots = std::make_shared<PageControl>(Rect { 10, 158, 300, 20 });
    dots->setNumberOfPages(4);
    dots->setCurrentPage(1);
    dots->setBackgroundColor(Color::grayColor());
    screen->addSubview(dots);
    auto empty = std::make_shared<TextField>(Rect { 10, 190, 145, 31 });
    empty->setBorderStyle(TextBorderStyle::RoundedRect);
    empty->setPlaceholder("City");
    screen->addSubview(empty);
    auto filled = std::make_shared<TextField>(Rect { 165, 190, 145, 31 });
    filled->setBorderStyle(TextBorderStyle::RoundedRect);
    filled->setText("Boston");
    screen->addSubview(filled);

    auto image = LayerRenderer::renderView(*screen, 2);
    ASSERT_TRUE(image);
    // The pressed rounded button is blue inside its shape only: its corner keeps the background.
    const auto& p = image->pixelBuffer();
    // Pixel positions are points times the scale of 2. The point (160, 14) is on the pressed
    // button's centre line, which spans x 113 to 207, and 4 points below its top edge at 10.
    EXPECT_GT(p.rgbaAt(2 * 160, 2 * 14).blue, 200);
    EXPECT_LT(p.rgbaAt(2 * 160, 2 * 14).red, 60);
    // This pixel, (227, 21), lies half a point in from the pressed button's top left corner at
    // (113, 10), where the rounding must leave the screen's own colour to be seen.
    EXPECT_EQ(p.rgbaAt(2 * 113 + 1, 2 * 10 + 1), (RGBA { 236, 238, 242, 255 }));
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/ControlKinds.png"));
}

// Draws the same window before and after scrolling and compares the two pixel by pixel. Rows drawn
// outside the scroll view's clip would show up as differences in the bars above it or in the area
// below it.
TEST(ScreenPictures, ScrolledTableStaysInsideItsScrollViewUnderTheNavigationBar)
{
    TestEnvironment env;
    auto still = fixture::makeWeatherScreen(0, false);
    auto first = ScreenRenderer::renderWindowImage(*still.window, 2);
    // The first picture has to be taken before this, since both come from the same window.
    still.table->setContentOffset({ 0, 150 });
    auto scrolled = ScreenRenderer::renderWindowImage(*still.window, 2);
    ASSERT_TRUE(first && scrolled);
    // Above and below the scroll view (status bar, navigation bar, segments) nothing changes when the
    // table scrolls; inside it, the rows move.
    auto rowsDiffer = [&](int fromY, int toY) {
        // Counts the pixels that differ in the lines from fromY up to but not including toY. Both
        // are in pixels, so callers double their points.
        int differing = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < first->pixelBuffer().width; ++x)
                differing += first->pixelBuffer().at(x, y) != scrolled->pixelBuffer().at(x, y);
        return differing;
    };
    // The scroll view covers y 64 to 304 in points; this band and the next are what lies above and
    // below it, and a single changed pixel fails them.
    EXPECT_EQ(rowsDiffer(0, 2 * 64), 0);
    EXPECT_EQ(rowsDiffer(2 * 304, 2 * 568), 0);
    // The scroll view's band holds 640 by 480 pixels, 307,200 in all, so 1000 is a low bar: it
    // shows that the rows moved, and leaves how they look to the reference picture.
    EXPECT_GT(rowsDiffer(2 * 64, 2 * 304), 1000);
    EXPECT_TRUE(matchesReferencePicture(*scrolled, kFolder + "/TableUnderNavigationBar.png"));

    // The second page: labels in the regular, bold, light, oblique, serif and monospaced faces.
    still.pages->setContentOffset({ 320, 0 });
    auto labels = ScreenRenderer::renderWindowImage(*still.window, 2);
    EXPECT_TRUE(matchesReferencePicture(*labels, kFolder + "/WeatherScreenLabelsPage.png"));
}

// Pictures both sections with the table in editing mode, where the data source's answer about
// moving rows comes into play.
TEST(ScreenPictures, GroupedTableInEditingMode)
{
    TestEnvironment env;
    auto rows = std::make_shared<EditableRows>();
    auto table = std::make_shared<TableView>(Rect { 0, 0, 320, 300 }, TableViewStyle::Grouped);
    table->setDataSource(rows);
    // The data source has to be in place before the reload, which asks it for the sections and
    // rows.
    table->reloadData();
    table->setEditing(true);
    // The table is in no window here, so the test asks for the layout itself, after editing is
    // switched on and before the picture is taken.
    table->layoutIfNeeded();
    auto image = LayerRenderer::renderView(*table, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/GroupedTableEditing.png"));
}

// The fixture comes with its alert on screen. The test takes a picture with it, one without it and
// one after it is shown again, and compares the last with the reference.
TEST(ScreenPictures, AlertOverTheWeatherScreen)
{
    TestEnvironment env;
    auto screen = fixture::makeWeatherScreen();
    auto image = ScreenRenderer::renderWindowImage(*screen.window, 2);
    ASSERT_TRUE(image);
    // The backdrop dims the screen around the panel.
    screen.alert->dismissWithClickedButtonIndexAnimated(0, false);
    auto undimmed = ScreenRenderer::renderWindowImage(*screen.window, 2);
    // The sample point is at y 540 of a screen 568 points high, near the bottom edge and away from
    // the panel, so a darker red there comes from the backdrop. The alert was dismissed without
    // animation, so no time has to pass before the second picture.
    EXPECT_LT(image->pixelBuffer().rgbaAt(2 * 160, 2 * 540).red, undimmed->pixelBuffer().rgbaAt(2 * 160, 2 * 540).red);
    screen.alert->show();
    // Replaces the first picture, so the one compared with the reference also shows that an alert
    // dismissed once comes up whole again.
    image = ScreenRenderer::renderWindowImage(*screen.window, 2);
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/AlertOverScreen.png"));
}

// Gives labels more text than they can hold and checks that what is drawn stops at a whole line,
// first through the text's measured height and then by looking for ink under the last line.
TEST(ScreenPictures, WrappedTextOverflowingItsLabel)
{
    TestEnvironment env;
    auto screen = std::make_shared<View>(Rect { 0, 0, 320, 140 });
    screen->setBackgroundColor(Color::whiteColor());
    const std::string text = "A line of strong thunderstorms moves east this evening with damaging winds, hail "
                             "and heavy rain; seek shelter indoors until the warning ends.";
    const LineBreakMode modes[] = { LineBreakMode::TruncateTail, LineBreakMode::WordWrap };
    for (int index = 0; index < 2; ++index) {
        // Two labels of 145 points, at x 10 and 165, hold the same text and differ only in their
        // line break mode.
        auto label = std::make_shared<Label>(Rect { 10.0 + index * 155, 10, 145, 62 });
        label->setText(text);
        // Zero sets no limit on the number of lines, so the label's height of 62 decides how many
        // are shown.
        label->setNumberOfLines(0);
        label->setLineBreakMode(modes[index]);
        label->setFont(Font::systemFontOfSize(15));
        label->setBackgroundColor(Color::fromBytes(255, 250, 220));
        screen->addSubview(label);
        // Whole lines only: the text's height is a whole number of lines that fits the label.
        double line = Font::systemFontOfSize(15).lineHeight();
        Rect textRect = label->textRectForBounds(label->bounds());
        // The 0.01 guards against rounding: a height a hair under a multiple of the line height
        // would otherwise leave a remainder of nearly a whole line. With lines of 17.5, a height
        // of 52.5 gives 52.51 and a remainder of 0.01, as expected.
        EXPECT_NEAR(std::fmod(textRect.height() + 0.01, line), 0.01, 0.05) << index;
        // At about 17.5 points a line, three lines take 52.5 and fit, while four would take 70 and
        // not.
        EXPECT_LE(textRect.height(), 62);
    }
    auto three = std::make_shared<Label>(Rect { 10, 80, 300, 40 });
    three->setText(text);
    // Three lines would need about 52.5 points and the label is 40 high, so here the height is a
    // tighter bound than the line limit.
    three->setNumberOfLines(3);
    three->setFont(Font::systemFontOfSize(15));
    screen->addSubview(three);
    auto image = LayerRenderer::renderView(*screen, 2);
    ASSERT_TRUE(image);
    // Below the last whole line (three lines of about 17.5 points from the top at 10) no ink.
    int ink = 0;
    // Scans the points from y 66 to 72, the last strip inside the two upper labels. Their text
    // ends near 10 + 52.5 = 62.5, and a cut fourth line would run through the strip. Both the
    // label's colour and the white around it have a red of 255, so a red below 200 means text.
    for (int y = 2 * 66; y < 2 * 72; ++y)
        for (int x = 2 * 10; x < 2 * 310; ++x)
            ink += image->pixelBuffer().rgbaAt(x, y).red < 200;
    EXPECT_EQ(ink, 0);
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/WrappedLabel.png"));
}

// Takes one key window through the status bar's styles, hiding and landscape sides. The settings
// belong to the shared application, so they carry over from one step to the next and are set back
// where a later step needs it.
TEST(ScreenPictures, StatusBarOverTheKeyWindow)
{
    TestEnvironment env;
    auto window = std::make_shared<Window>(Rect { 0, 0, 320, 60 });
    window->setBackgroundColor(Color::whiteColor());
    window->makeKeyAndVisible();
    auto application = Application::sharedApplication();
    auto shown = ScreenRenderer::renderWindowImage(*window, 2);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(matchesReferencePicture(*shown, kFolder + "/StatusBar.png"));

    application->setStatusBarStyle(StatusBarStyle::BlackOpaque);
    auto black = ScreenRenderer::renderWindowImage(*window, 2);
    // The point (100, 2) lies within the band at the top of the window, so it turns black with the
    // opaque style and shows the window's white once the bar is hidden.
    EXPECT_EQ(black->pixelBuffer().rgbaAt(2 * 100, 2 * 2), (RGBA { 0, 0, 0, 255 }));
    application->setStatusBarHidden(true);
    auto hidden = ScreenRenderer::renderWindowImage(*window, 2);
    EXPECT_EQ(hidden->pixelBuffer().rgbaAt(2 * 100, 2 * 2), (RGBA { 255, 255, 255, 255 }));
    // In landscape the band runs down the side that is the interface's top, leaving the top free.
    application->setStatusBarHidden(false);
    application->setStatusBarStyle(StatusBarStyle::BlackOpaque);
    for (auto orientation : { InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight }) {
        application->setStatusBarOrientation(orientation);
        auto overlays = ScreenRenderer::overlaysForWindow(*window);
        ASSERT_EQ(overlays.size(), 1u);
        Rect band = overlays[0]->frame();
        EXPECT_NEAR(band.width(), 20, 0.01);
        // The band is 20 points wide, so on the right side of a window 320 wide it starts at 320 -
        // 20 = 300.
        EXPECT_NEAR(band.minX(), orientation == InterfaceOrientation::LandscapeLeft ? 0 : 300, 0.01);
        auto turned = ScreenRenderer::renderWindowImage(*window, 2);
        // The middle of the top edge, which the portrait band covered, must show the window again.
        EXPECT_EQ(turned->pixelBuffer().rgbaAt(2 * 160, 2 * 2), (RGBA { 255, 255, 255, 255 }));
        // Two points in from the edge the band is on: x 2 on the left, or 318 on the right. The
        // check is made at y 30, half way down the window.
        int side = orientation == InterfaceOrientation::LandscapeLeft ? 2 * 2 : 2 * 318;
        EXPECT_EQ(turned->pixelBuffer().rgbaAt(side, 2 * 30).red, 0);
    }
    application->setStatusBarOrientation(InterfaceOrientation::Portrait);
    // A window that is not the key one shows no band.
    application->setStatusBarHidden(false);
    auto other = std::make_shared<Window>(Rect { 0, 0, 320, 60 });
    other->setBackgroundColor(Color::whiteColor());
    // The bar is shown again and the orientation is portrait, so the one reason left for having no
    // band is that this window was never made key.
    EXPECT_EQ(ScreenRenderer::overlaysForWindow(*other).size(), 0u);
}

TEST(ScreenPictures, ShareSheetRisesFromTheBottomWithItsActivitiesAndCancel)
{
    TestEnvironment env;
    auto window = Window::createWithScreenBounds();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(Color::fromBytes(40, 110, 190));
    env.runUntilIdle();

    // One entry for each call of a completion handler: the chosen activity's type, or nothing, and
    // whether it completed. It is declared before the lambda because the handlers hold a reference
    // to it.
    std::vector<std::pair<std::optional<std::string>, bool>> answers;
    // Makes a new sheet on every call, since the test closes one with cancel and then needs
    // another to choose an activity from.
    auto present = [&] {
        auto sheet = ActivityViewController::create({ std::string("Storm warning") }, { "activity.open-in-app" });
        // Leaving these out of the sheet keeps the set of buttons looked for below; the print
        // activity is later checked to be absent.
        sheet->setExcludedActivityTypes({ ActivityTypePostToWeibo, ActivityTypePrint, ActivityTypeAssignToContact,
            ActivityTypeSaveToCameraRoll, ActivityTypeCopyToPasteboard });
        sheet->setCompletionHandler(
            [&answers](const std::optional<std::string>& type, bool completed) { answers.push_back({ type, completed }); });
        root->presentViewControllerAnimatedCompletion(sheet, true);
        // Lets the presentation run to its end, so the frames measured afterwards are the resting
        // ones.
        env.fastForwardBy(1);
        return sheet;
    };
    auto sheet = present();
    ASSERT_EQ(ActivityViewController::presentedBy(*root), sheet);

    // The panel stands on the bottom of the screen, every button inside it and on screen.
    auto screen = Screen::bounds();
    // Panel and buttons are both converted to window coordinates, as their own frames are relative
    // to different superviews.
    Rect panel = sheet->sheetView()->convertRectToView(sheet->sheetView()->bounds(), window.get());
    EXPECT_EQ(panel.maxY(), screen.height);
    // The top edge must lie below the first third of the screen, so the sheet does not cover the
    // whole of it.
    EXPECT_GT(panel.minY(), screen.height / 3);
    ScreenDriver driver(window);
    for (auto identifier : { "activity:activity.message", "activity:activity.mail", "activity:activity.post-to-facebook",
             "activity:activity.post-to-twitter", "activity:activity.open-in-app", "activity:cancel" }) {
        auto button = driver.findViewByIdentifier(identifier);
        ASSERT_TRUE(button) << identifier;
        Rect frame = button->convertRectToView(button->bounds(), window.get());
        EXPECT_TRUE(panel.contains(frame.origin) && frame.maxY() <= panel.maxY()) << identifier;
    }
    EXPECT_FALSE(driver.findViewByIdentifier("activity:activity.print"));
    EXPECT_EQ(ScreenDriver::textOfView(*driver.findViewByIdentifier("activity:activity.mail")), "Mail");

    auto image = ScreenRenderer::renderWindowImage(*window, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/ShareSheet.png"));

    // Cancel closes the sheet with no activity; an activity's button completes with it.
    EXPECT_TRUE(driver.tapIdentifier("activity:cancel"));
    // The sheet has to finish closing before it stops counting as presented.
    env.fastForwardBy(1);
    EXPECT_FALSE(ActivityViewController::presentedBy(*root));
    sheet = present();
    EXPECT_TRUE(driver.tapText("Mail"));
    env.fastForwardBy(1);
    EXPECT_FALSE(ActivityViewController::presentedBy(*root));
    using Answer = std::pair<std::optional<std::string>, bool>;
    // Cancel reports no type and false, Mail reports its type and true. Comparing the whole list
    // also shows that each of the two sheets called its handler exactly once.
    EXPECT_EQ(answers, (std::vector<Answer> { { std::nullopt, false }, { std::string(ActivityTypeMail), true } }));
}
