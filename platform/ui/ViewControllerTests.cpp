/*
 * Checks the order and timing of view controller callbacks by comparing a text log with the exact
 * list expected. Each test sets up a test environment, connects logging controllers to a window, a
 * container or a navigation controller, and reads the log after each step. Time moves when the
 * test advances the environment's clock, so an animated transition can be examined at its start,
 * midway and after its end. The logs are cleared between steps, so that each comparison covers one
 * transition alone. View loading, memory warnings and the frames given to root views are checked
 * along the same paths.
 */
#include "platform/base/Exception.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

using Log = std::vector<std::string>;

// Writes one line per callback, such as "modal willAppear", into a log that several controllers
// can share; the order of lines across controllers is what the tests compare. The log is held by
// raw pointer, so it must outlive the controller: the tests declare it before the controllers and
// the window.
class LoggingController : public ViewController {
    PLATFORM_OBJECT(LoggingController, ViewController)
public:
    // Leaves the log pointer null, so callbacks on such a controller are dropped by note instead
    // of being recorded.
    LoggingController() = default;
    LoggingController(std::string name, Log* log, bool forwards = true)
        : m_name(std::move(name))
        , m_log(log)
        , m_forwards(forwards)
    {
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewDidUnload() override { note("viewDidUnload"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    // Fixed at construction, so one class can play both the container that forwards appearance
    // calls and the one that sends them by hand.
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override { return m_forwards; }

    std::shared_ptr<Label> titleLabel;

private:
    void note(const std::string& what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    Log* m_log { nullptr };
    bool m_forwards { true };
};

// The window is already visible when a test gives it a root, so setRootViewController sends
// willAppear and didAppear before it returns, with no later makeKeyAndVisible needed.
std::shared_ptr<Window> visibleWindow()
{
    auto window = Window::createWithScreenBounds();
    window->makeKeyAndVisible();
    return window;
}

} // namespace

TEST(ViewController, WindowInstallAndReplaceSendAppearanceCallsInOrder)
{
    TestEnvironment env;
    Log log;
    auto window = Window::createWithScreenBounds();
    auto first = std::make_shared<LoggingController>("first", &log);
    window->setRootViewController(first);
    // A hidden window loads the root's view but shows nothing yet.
    EXPECT_EQ(log, Log { "first viewDidLoad" });
    // Becoming visible sends the two appearance calls that were held back; the view is not loaded
    // a second time.
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (Log { "first viewDidLoad", "first willAppear", "first didAppear" }));
    // The root view starts 20 points down and is 548 high, so its lower edge is at 568.
    EXPECT_EQ(first->view()->frame(), (Rect { 0, 20, 320, 548 }));

    log.clear();
    std::weak_ptr<LoggingController> weakFirst = first;
    auto second = std::make_shared<LoggingController>("second", &log);
    window->setRootViewController(second);
    // The old root gets both of its disappearance calls before the new root's view is even loaded.
    EXPECT_EQ(log,
        (Log { "first willDisappear", "first didDisappear", "second viewDidLoad", "second willAppear",
            "second didAppear" }));
    // This drops the test's own reference. The weak pointer expires if neither the window nor the
    // replaced view still owns the controller, so a reference cycle between controller and view
    // would show up here.
    first.reset();
    EXPECT_TRUE(weakFirst.expired());
}

TEST(ViewController, ModalPresentationAndDismissalOnTheClock)
{
    TestEnvironment env;
    Log log;
    auto window = visibleWindow();
    auto root = std::make_shared<LoggingController>("root", &log);
    window->setRootViewController(root);
    log.clear();

    auto modal = std::make_shared<LoggingController>("modal", &log);
    bool presented = false;
    root->presentViewControllerAnimatedCompletion(modal, true, [&] { presented = true; });
    // Right after the call just the first half has happened: the modal view is loaded before the
    // root hears that it will disappear, and no "did" call has come yet.
    EXPECT_EQ(log, (Log { "modal viewDidLoad", "root willDisappear", "modal willAppear" }));
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_TRUE(modal->view()->isDescendantOfView(window.get()));
    // Half of 0.3 s is 0.15 s, too early for the completion. The next step brings the total to
    // 0.45 s, past the end of the transition.
    env.fastForwardBy(ViewController::kTransitionDuration / 2);
    EXPECT_FALSE(presented);
    env.fastForwardBy(ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    // At the end the incoming controller is told first: the modal's didAppear precedes the root's
    // didDisappear.
    EXPECT_EQ(log,
        (Log {
            "modal viewDidLoad", "root willDisappear", "modal willAppear", "modal didAppear", "root didDisappear" }));

    // The presented screen dismisses itself; the completion comes at the end of the animation.
    log.clear();
    bool dismissed = false;
    // The modal presents nothing itself, so the call dismisses the modal and not something above
    // it.
    modal->dismissViewControllerAnimatedCompletion(true, [&] { dismissed = true; });
    EXPECT_EQ(log, (Log { "modal willDisappear", "root willAppear" }));
    // Advancing by exactly one transition length must be enough for both the closing appearance
    // calls and the completion.
    env.fastForwardBy(ViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, (Log { "modal willDisappear", "root willAppear", "root didAppear", "modal didDisappear" }));
    EXPECT_FALSE(root->presentedViewController());
    // The modal is still held by the test, so this checks that its view was really taken out of
    // the window, not merely destroyed with its owner.
    EXPECT_FALSE(modal->view()->superview());

    // Presenting from a screen that is not on screen does nothing.
    auto offscreen = std::make_shared<LoggingController>("offscreen", &log);
    offscreen->presentViewControllerAnimatedCompletion(std::make_shared<LoggingController>(), false);
    EXPECT_FALSE(offscreen->presentedViewController());
}

TEST(ViewController, ContainersForwardToChildrenOnlyWhileTheySaySo)
{
    for (bool forwards : { true, false }) {
        TestEnvironment env;
        Log log;
        auto container = std::make_shared<LoggingController>("container", &log, forwards);
        auto child = std::make_shared<LoggingController>("child", &log);
        // Containment takes three steps: addChildViewController announces the move, the container
        // places the child's view, and then it calls didMoveToParentViewController itself. The
        // child's view must be loaded by the time the window shows the container, because
        // forwarding skips children without a loaded view.
        container->addChildViewController(child);
        container->view()->addSubview(child->view());
        child->didMoveToParentViewController(container.get());
        // Asking for the two views logged their viewDidLoad lines; they are dropped here so that
        // the comparison below sees appearance calls alone.
        log.clear();

        auto window = visibleWindow();
        window->setRootViewController(container);
        if (forwards) {
            EXPECT_EQ(
                log, (Log { "container willAppear", "child willAppear", "container didAppear", "child didAppear" }));
            // The rest of the loop body drives the child by hand, which would repeat calls the
            // forwarding container has already sent.
            continue;
        }
        EXPECT_EQ(log, (Log { "container willAppear", "container didAppear" }));
        // A container that does not forward sends the calls by hand, when it chooses.
        log.clear();
        // Begin sends the "will" call and end the matching "did" call; the first argument picks
        // appearing or disappearing. The pairs must not overlap.
        child->beginAppearanceTransition(true, true);
        child->endAppearanceTransition();
        child->beginAppearanceTransition(false, false);
        child->endAppearanceTransition();
        EXPECT_EQ(log, (Log { "child willAppear", "child didAppear", "child willDisappear", "child didDisappear" }));
        EXPECT_EQ(child->parentViewController(), container);
        // Removal has to clear both directions of the link: the child's parent and the container's
        // list.
        child->removeFromParentViewController();
        EXPECT_FALSE(child->parentViewController());
        EXPECT_TRUE(container->childViewControllers().empty());
    }
}

TEST(ViewController, LoadsItsViewFromTheLayoutLazilyAndUnloadsItOffScreenOnMemoryWarnings)
{
    TestEnvironment env;
    auto folder = env.sandbox() / "Bundle";
    std::filesystem::create_directories(folder);
    // The layout is found as the nib name plus ".layout.json". Its outlet "view" on "File's Owner"
    // points at the object with id "root", which is how the controller gets its view.
    std::ofstream(folder / "Screen-iPhone.layout.json") << R"({
        "objects": [ { "id": "root", "class": "View", "properties": { "frame": [0, 0, 320, 460] },
                       "subviews": [ { "id": "title", "class": "Label", "properties": { "text": "Hello" } } ] } ],
        "outlets": [ { "source": "File's Owner", "name": "view", "destination": "root" } ] })";
    std::ofstream(folder / "NoView.layout.json") << R"({ "objects": [ { "id": "root", "class": "View" } ] })";
    // Has to be set before the view is asked for, since the controller below is given no bundle
    // folder and falls back to this one.
    ViewController::setMainBundleFolder(folder);

    Log log;
    auto controller = std::make_shared<LoggingController>("screen", &log);
    controller->initWithNibNameBundle("Screen-iPhone", std::nullopt);
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    EXPECT_TRUE(controller->isViewLoaded());
    EXPECT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->nextResponder(), controller);
    EXPECT_EQ(log, Log { "screen viewDidLoad" });

    // The controller is in no window, so it lets its view go. The test's own reference keeps the
    // view object alive, yet the controller counts as unloaded.
    Application::sharedApplication()->receiveMemoryWarning();
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(log, (Log { "screen viewDidLoad", "screen viewDidUnload" }));
    // A screen on view keeps its view.
    auto window = visibleWindow();
    // Showing the controller loads the view again from the layout, and being on screen then
    // protects it from the second warning.
    window->setRootViewController(controller);
    Application::sharedApplication()->receiveMemoryWarning();
    EXPECT_TRUE(controller->isViewLoaded());

    // A layout that was asked for by name must exist and must supply the view: both a missing file
    // and a file without the "view" outlet throw, with no fallback to a plain view.
    auto missing = std::make_shared<ViewController>(std::string("Missing"), folder);
    EXPECT_THROW(missing->view(), Exception);
    auto noOutlet = std::make_shared<ViewController>(std::string("NoView"), folder);
    EXPECT_THROW(noOutlet->view(), Exception);
    // No layout named after the class: a plain view of the application frame.
    auto plain = std::make_shared<ViewController>();
    // Outside a window the plain view starts at y 0; the same size sits at y 20 once a window
    // shows it, as in the first test.
    EXPECT_EQ(plain->view()->frame(), (Rect { 0, 0, 320, 548 }));
}

TEST(NavigationController, PushesAndPopsWithAppearanceCallsAndTheBarsBackButton)
{
    TestEnvironment env;
    Log log;
    auto root = std::make_shared<LoggingController>("root", &log);
    root->setTitle("Settings");
    auto navigation = NavigationController::createWithRootViewController(root);
    auto window = visibleWindow();
    window->setRootViewController(navigation);
    // The navigation controller itself does not log, so these lines show that it passes the
    // window's calls on to its root.
    EXPECT_EQ(log, (Log { "root viewDidLoad", "root willAppear", "root didAppear" }));
    EXPECT_EQ(root->navigationController(), navigation);

    log.clear();
    auto detail = std::make_shared<LoggingController>("detail", &log);
    navigation->pushViewControllerAnimated(detail, false);
    // Unlike the modal case, the pushed view is loaded after the outgoing screen has been told it
    // will disappear. With no animation the whole sequence is done when the push returns.
    EXPECT_EQ(log,
        (Log { "root willDisappear", "detail viewDidLoad", "detail willAppear", "detail didAppear",
            "root didDisappear" }));
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 2u);
    // The bar takes its height from the top, and the content keeps the rest of the 548 points.
    // Hiding the bar below gives that strip back without the clock moving.
    EXPECT_EQ(detail->view()->frame(), (Rect { 0, NavigationBar::kHeight, 320, 548 - NavigationBar::kHeight }));

    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(detail->view()->frame(), (Rect { 0, 0, 320, 548 }));
    navigation->setNavigationBarHidden(false);

    log.clear();
    navigation->navigationBar()->tapBackButton();
    // The pop begun by the back button is checked after the clock has moved on one second, when
    // its closing calls have come too.
    env.fastForwardBy(1);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(navigation->navigationBar()->items().size(), 1u);
    EXPECT_EQ(log, (Log { "detail willDisappear", "root willAppear", "root didAppear", "detail didDisappear" }));
}
