/*
 * Tests the driver on a screen loaded from a layout file, through the effects its touches have:
 * counters, label texts and recorded delegate answers. The fixture puts the screen in a window,
 * makes that window key and lets pending work finish before a test starts. Its driver is given no
 * window, so it acts on whichever window is key. The panel test follows one list of answers
 * through several alerts and a sheet, so its steps depend on their order.
 */
#include "platform/graphics/Image.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/base/Exception.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPanelView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The demo screen: a button, a pager, a text field and unit segments from DriverDemo.layout.json.
class DemoScreen : public ViewController, public ScrollViewDelegate {
    PLATFORM_OBJECT(DemoScreen, ViewController)
public:
    // The outlet members start out null and are filled in when the layout is loaded, so the tests
    // may use them once the fixture has brought the screen up.
    DemoScreen()
        : ViewController(std::string("DriverDemo"), std::filesystem::path(NRV_TESTDATA_DIR))
    {
        registerOutlet("status", status);
        registerOutlet("pager", pager);
        registerOutlet("city", city);
        registerAction("pressed:", [this](const std::shared_ptr<Object>&) {
            ++presses;
            status->setText("Pressed");
        });
        // Copies the selected segment's title to the label, so a test can read there which segment
        // a tap reached.
        registerAction("unitsChanged:", [this](const std::shared_ptr<Object>& sender) {
            auto segmented = std::dynamic_pointer_cast<SegmentedControl>(sender);
            status->setText(segmented->titleForSegmentAtIndex(segmented->selectedSegmentIndex()));
        });
    }
    // Adds one entry for each time a scroll comes to rest, so a test sees both the page and how
    // often the pager settled.
    void scrollViewDidEndDecelerating(ScrollView& scroll) override { settledPages.push_back(scroll.currentPage()); }

    std::shared_ptr<Label> status;
    std::shared_ptr<ScrollView> pager;
    std::shared_ptr<TextField> city;
    int presses { 0 };
    std::vector<int> settledPages;
};

class TapCounter : public Responder {
    PLATFORM_OBJECT(TapCounter, Responder)
public:
    TapCounter()
    {
        registerAction("counted:", [this](const std::shared_ptr<Object>&) { ++taps; });
    }
    int taps { 0 };
};

// Members are built in the order declared and destroyed in reverse, so the environment is there
// before the screen and window and outlives them.
struct DemoFixture {
    TestEnvironment env;
    std::shared_ptr<DemoScreen> screen = std::make_shared<DemoScreen>();
    std::shared_ptr<Window> window = Window::createWithScreenBounds();
    ScreenDriver driver;
    DemoFixture()
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }
};

} // namespace

TEST(ScreenDriver, TapsAButtonOfALoadedLayoutThroughHitTesting)
{
    DemoFixture f;
    EXPECT_TRUE(f.driver.tapIdentifier("press"));
    EXPECT_EQ(f.screen->presses, 1);
    EXPECT_EQ(f.screen->status->text(), "Pressed");
    // The text is a segment's title, not a whole view's, so the tap has to land on that segment
    // for the label to change.
    EXPECT_TRUE(f.driver.tapText("Celsius"));
    EXPECT_EQ(f.screen->status->text(), "Celsius");

    // A covered button takes no tap; a hidden one is not tapped either.
    auto cover = std::make_shared<View>(Rect { 0, 0, 320, 200 });
    // Added last, the cover lies in front of the button and takes the touch at its middle.
    f.screen->view()->addSubview(cover);
    EXPECT_FALSE(f.driver.tapIdentifier("press"));
    cover->removeFromSuperview();
    // The finder still returns hidden views, so it is the tap itself that must refuse this one.
    f.driver.findViewByIdentifier("press")->setHidden(true);
    EXPECT_FALSE(f.driver.tapIdentifier("press"));
    EXPECT_EQ(f.screen->presses, 1);
}

TEST(ScreenDriver, SwipesTypesAnswersAlertsAndFiresTapRecognizers)
{
    DemoFixture f;
    f.driver.swipeScrollViewToPage(f.screen->pager, 2);
    // Pages are 320 points wide, so page 2 starts at 2 * 320 = 640.
    EXPECT_EQ(f.screen->pager->contentOffset(), (Point { 640, 0 }));
    EXPECT_EQ(f.screen->settledPages, std::vector<int> { 2 });

    EXPECT_TRUE(f.driver.typeIntoTextField(f.screen->city, "Boston"));
    EXPECT_TRUE(f.screen->city->isEditing());
    EXPECT_EQ(f.screen->city->text(), "Boston");

    auto alert = AlertView::create("Title", "Message", {}, "OK");
    alert->show();
    EXPECT_TRUE(f.driver.answerAlert(0));
    // The first answer took the alert off the screen, so there is none left to answer.
    EXPECT_FALSE(f.driver.answerAlert(0));

    auto tapped = std::make_shared<View>(Rect { 200, 450, 100, 60 });
    f.screen->view()->addSubview(tapped);
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    tapped->addGestureRecognizer(recognizer);
    auto counter = std::make_shared<TapCounter>();
    recognizer->addTargetAction(counter, "counted:");
    // The point is in window coordinates: 480 is the middle of the view's span from 450 to 510,
    // and 20 is added for the step from the screen's view to the window.
    EXPECT_TRUE(f.driver.tapAtPoint({ 250, 20 + 480 }));
    EXPECT_EQ(counter->taps, 1);
}

namespace {

// Serves alerts and action sheets with one list. Sheet answers are raised by 100, so button 1 of
// an alert gives 1 and button 1 of a sheet gives 101, and the order across both kinds is kept.
class PanelAnswers : public AlertViewDelegate, public ActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { answers.push_back(index); }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override { answers.push_back(100 + index); }
    std::vector<int> answers;
};

} // namespace

TEST(ScreenDriver, AShownPanelTakesEveryTouchAndIsAnsweredByIndexOrTitle)
{
    DemoFixture f;
    auto answers = std::make_shared<PanelAnswers>();
    auto alert = AlertView::create("Update Failed", "Try again later.", answers, "Cancel", { "Retry" });
    alert->show();
    // A tap on the screen below the alert is refused, naming the alert; nothing below hears it.
    try {
        // Expected to throw; the failure after it is reached only when the tap returns normally.
        f.driver.tapIdentifier("press");
        ADD_FAILURE() << "the tap went through";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.reason()).find("alert \"Update Failed\""), std::string::npos) << error.reason();
    }
    EXPECT_EQ(f.screen->presses, 0);
    // A tap on its button, by title or at the button's place, answers it.
    EXPECT_TRUE(f.driver.tapText("Retry"));
    // The cancel button has index 0, so the first other button, Retry, answers as 1.
    EXPECT_EQ(answers->answers, std::vector<int> { 1 });
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(f.driver.answerPanel(0));

    alert->show();
    auto panel = f.driver.shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->panelFrame().contains(panel->buttonFrame(0).center()));
    EXPECT_TRUE(f.driver.tapAtPoint(panel->buttonFrame(0).center()));
    EXPECT_EQ(answers->answers, (std::vector<int> { 1, 0 }));

    // An action sheet likewise; an alert shown over it answers first.
    auto sheet = ActionSheet::create("Share", answers, "Cancel", "Delete", { "Mail" });
    sheet->showInView(f.screen->view());
    alert->show();
    EXPECT_EQ(f.driver.shownPanel()->panelDescription(), "alert \"Update Failed\"");
    // Mail belongs to the sheet underneath, while the alert is the panel taking touches, so
    // nothing is answered and the list stays as it was.
    EXPECT_FALSE(f.driver.answerPanelWithButtonTitle("Mail"));
    EXPECT_TRUE(f.driver.answerPanel(1));
    EXPECT_EQ(f.driver.shownPanel()->panelDescription(), "action sheet \"Share\"");
    // Without the alert the sheet takes the touches, and a point off its buttons raises just as it
    // does for an alert.
    EXPECT_THROW(f.driver.tapAtPoint({ 160, 100 }), Exception);
    EXPECT_TRUE(f.driver.answerPanelWithButtonTitle("Mail"));
    // In order: Retry by title (1), Cancel by a tap at its place (0), the alert over the sheet by
    // index (1), and Mail on the sheet (100 + 1).
    EXPECT_EQ(answers->answers, (std::vector<int> { 1, 0, 1, 101 }));
    EXPECT_FALSE(f.driver.shownPanel());
    // With both panels gone, the same tap that raised at the start reaches the button.
    EXPECT_TRUE(f.driver.tapIdentifier("press"));
    EXPECT_EQ(f.screen->presses, 1);
}

TEST(ScreenDriver, TakesAScreenshotAndDescribesTheTree)
{
    DemoFixture f;
    f.driver.swipeScrollViewToPage(f.screen->pager, 1);
    auto path = f.env.sandbox() / "demo.png";
    ASSERT_TRUE(f.driver.screenshot(path));
    // The phone's screen: 320 x 568 points at scale 2.
    auto image = Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size { 640, 1136 }));

    auto tree = f.driver.dumpViewTree();
    EXPECT_NE(tree.find("Button {{20, 56}, {280, 44}} #press \"Press me\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("SegmentedControl"), std::string::npos);
    EXPECT_EQ(f.driver.findViewsByClass("Label").size(), 5u);
    // A segmented control gives its titles joined by a bar, while tapText can still find a single
    // title among them.
    EXPECT_EQ(ScreenDriver::textOfView(*f.driver.findViewByIdentifier("units")), "Celsius|Fahrenheit");
    // When the variable is set, the picture is copied to the path it names, replacing a file
    // already there.
    if (const char* keep = std::getenv("NRV_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
