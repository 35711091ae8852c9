/*
 * Checks how views, windows, images, notifications and layout files behave together on screen.
 * Each test begins with its own TestEnvironment and lets queued work run with runUntilIdle, so
 * what happens before and after a turn of the run loop can be told apart. Where input matters, a
 * ScreenDriver acts on a visible window as a user would. Small helper classes count or record the
 * calls they receive, and the tests compare those records, frames or drawn pixels with exact
 * expectations.
 */
#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/intl/Device.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace platform;

namespace {

// Counts layout passes instead of arranging anything, so a pass too many or too few shows as a
// number.
class LayoutCountingView : public View {
    PLATFORM_OBJECT(LayoutCountingView, View)
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts { 0 };
};

// The window has to be visible before the tests add views, since entering a visible window is what
// brings on their layout.
std::shared_ptr<Window> visibleWindow()
{
    auto window = Window::createWithScreenBounds();
    window->makeKeyAndVisible();
    return window;
}

} // namespace

TEST(FirstLayout, AViewMadeInCodeIsLaidOutOnceBeforeItIsDrawn)
{
    TestEnvironment env;
    auto window = visibleWindow();
    // Lets the window's own pending work finish first, so the later turn is about the view added
    // below.
    env.runUntilIdle();

    // Entering a visible window: laid out at the next turn.
    auto entered = std::make_shared<LayoutCountingView>(Rect { 10, 10, 100, 100 });
    window->addSubview(entered);
    // Adding a view does not lay it out on the spot.
    EXPECT_EQ(entered->layouts, 0);
    env.runUntilIdle();
    EXPECT_EQ(entered->layouts, 1);

    // Drawn before that turn comes: laid out by the drawing, and only once.
    auto drawn = std::make_shared<LayoutCountingView>(Rect { 10, 10, 50, 50 });
    auto inner = std::make_shared<LayoutCountingView>(Rect { 0, 0, 10, 10 });
    drawn->addSubview(inner);
    window->addSubview(drawn);
    ASSERT_TRUE(LayerRenderer::renderView(*window));
    // The turn still comes after the drawing and must not lay out either view a second time.
    env.runUntilIdle();
    EXPECT_EQ(drawn->layouts, 1);
    EXPECT_EQ(inner->layouts, 1);

    // A view never put in a window is laid out when it is drawn alone.
    auto alone = std::make_shared<LayoutCountingView>(Rect { 0, 0, 20, 20 });
    ASSERT_TRUE(LayerRenderer::renderView(*alone));
    EXPECT_EQ(alone->layouts, 1);
}

TEST(ThreadDiscipline, AViewChangedFromAWorkerIsStoppedByTheAssertion)
{
    TestEnvironment env;
    auto window = visibleWindow();
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    window->addSubview(view);
    env.runUntilIdle();

    auto extra = std::make_shared<View>();
    std::vector<std::string> failures;
    // The block writes to locals by reference, so runUntilIdle has to finish it before the list is
    // read and before the test returns.
    DispatchQueue::global()->async([&] {
        for (auto change : std::initializer_list<std::function<void()>> {
                 [&] { view->setFrame({ 5, 5, 20, 20 }); },
                 [&] { view->setNeedsLayout(); },
                 [&] { window->addSubview(extra); },
                 [&] { view->layer()->setOpacity(0.5); },
             }) {
            // Each change has its own try, so one stopped change does not keep the next from being
            // attempted; four changes give four reasons.
            try {
                change();
            } catch (const AssertionFailure& failure) {
                failures.push_back(failure.reason());
            }
        }
    });
    env.runUntilIdle();
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0], "-[View setFrame:] must be called on the main thread");
    EXPECT_EQ(failures[1], "-[View setNeedsLayout] must be called on the main thread");
    EXPECT_EQ(failures[2], "-[Window addSubview:] must be called on the main thread");
    EXPECT_EQ(failures[3], "-[Layer setOpacity:] must be called on the main thread");
    // Nothing of it reached the view, its window or the layout list.
    EXPECT_EQ(view->frame(), (Rect { 0, 0, 10, 10 }));
    // The one subview is the view added on the main thread; the extra one was turned away.
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST(NotificationObservers, ADestroyedObserverIsNeverCalled)
{
    TestEnvironment env;
    auto center = NotificationCenter::defaultCenter();
    struct Observer {
        int calls { 0 };
        std::unique_ptr<NotificationObserverToken> token;
    };
    // Lives outside the observer, because the observer's own counter is gone by the time of the
    // second post.
    int tokenCalls = 0;
    {
        auto observer = std::make_unique<Observer>();
        // The raw pointer is good for as long as the token is: the token belongs to the observer
        // and ends with it.
        observer->token = center->addObserverForName("Tick", nullptr, [&tokenCalls, raw = observer.get()](auto&) {
            ++raw->calls;
            ++tokenCalls;
        });
        center->postNotificationName("Tick");
        EXPECT_EQ(observer->calls, 1);
    }
    center->postNotificationName("Tick");
    EXPECT_EQ(tokenCalls, 1);

    // An owner held weakly: skipped once gone, and its observation leaves the centre.
    int ownerCalls = 0;
    auto owner = std::make_shared<int>(0);
    // Taken before the owner's observation is added, so an equal count at the end means it was
    // removed and not merely skipped.
    size_t before = center->observationCount();
    center->addObserverWithOwner(owner, "Tick", [&ownerCalls](auto&) { ++ownerCalls; });
    center->postNotificationName("Tick");
    owner.reset();
    center->postNotificationName("Tick");
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(center->observationCount(), before);

    // A token destroyed while its notification is being delivered stops later calls at once.
    std::unique_ptr<NotificationObserverToken> second;
    int secondCalls = 0;
    // The first callback destroys the second's token in the middle of delivery. Delivering from a
    // list copied at the start, with no check of the token, would leave secondCalls at 1.
    auto first = center->addObserverForName("Tock", nullptr, [&](auto&) { second.reset(); });
    second = center->addObserverForName("Tock", nullptr, [&](auto&) { ++secondCalls; });
    center->postNotificationName("Tock");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NamedPictures, TheDoubleFileIsChosenAtScaleTwoAndTheCacheAnswersTheSamePicture)
{
    TestEnvironment env;
    auto bundle = env.sandbox() / "Pictures.app";
    std::filesystem::create_directories(bundle / "KZCore.bundle");
    // Writes an empty square picture of the given pixel size, so a loaded image's size tells which
    // file it came from.
    auto write = [](const std::filesystem::path& file, int pixels) {
        BitmapContext context({ static_cast<double>(pixels), static_cast<double>(pixels) });
        auto bytes = context.makeImage()->pngData();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    write(bundle / "badge.png", 10);
    write(bundle / "badge@2x.png", 20);
    write(bundle / "KZCore.bundle" / "mark.png", 8);
    // Points image lookup at the sandbox folder, and so has to come before the first imageNamed.
    Bundle::setMainBundlePath(bundle);

    Screen::setScaleForTesting(2);
    auto badge = Image::imageNamed("badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->scale(), 2);
    // The 20 pixels of the double file at scale 2 make 10 points, the same size as the single
    // file, so it is the scale above that tells the two apart.
    EXPECT_EQ(badge->size(), (Size { 10, 10 }));
    // Compares pointers: the second lookup must answer the very same image object.
    EXPECT_EQ(Image::imageNamed("badge"), badge);
    EXPECT_EQ(Image::imageNamed("badge.png")->scale(), 2);
    // The core library's bundle answers what the main bundle lacks.
    ASSERT_TRUE(Image::imageNamed("mark"));
    EXPECT_EQ(Image::imageNamed("mark")->size(), (Size { 8, 8 }));
    EXPECT_FALSE(Image::imageNamed("missing"));

    // At scale 1 (a fresh provider, as at start) the single file is chosen.
    Screen::setScaleForTesting(1);
    MainBundleImageProvider::install();
    EXPECT_EQ(Image::imageNamed("badge")->scale(), 1);
}

namespace {

// Writes each rotation callback as name, step and orientation number, for example "root will 3".
// Several controllers share one list, which shows the order between them as well as within each.
// The list is not owned and must outlive the controllers.
class RotationRecorder : public ViewController {
    PLATFORM_OBJECT(RotationRecorder, ViewController)
public:
    RotationRecorder() = default;
    RotationRecorder(std::string name, std::vector<std::string>* calls, bool allows = true)
        : m_name(std::move(name))
        , m_calls(calls)
        , m_allows(allows)
    {
    }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override
    {
        record("should", orientation);
        return m_allows;
    }
    void willRotateToInterfaceOrientationDuration(InterfaceOrientation orientation, TimeInterval) override
    {
        record("will", orientation);
    }
    void willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation orientation, TimeInterval) override
    {
        record("animate", orientation);
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation orientation) override { record("did", orientation); }

private:
    void record(const char* step, InterfaceOrientation orientation)
    {
        // A recorder made by the default constructor has no list and records nothing.
        if (m_calls)
            m_calls->push_back(m_name + " " + step + " " + std::to_string(static_cast<int>(orientation)));
    }
    std::string m_name;
    std::vector<std::string>* m_calls { nullptr };
    bool m_allows { true };
};

} // namespace

TEST(Rotation, TheVisibleControllersHearEachStepInOrder)
{
    TestEnvironment env;
    std::vector<std::string> calls;
    auto root = std::make_shared<RotationRecorder>("root", &calls);
    auto child = std::make_shared<RotationRecorder>("child", &calls);
    root->addChildViewController(child);
    // The child's view has to be on screen as well: the test is about visible controllers.
    root->view()->addSubview(child->view());
    auto window = visibleWindow();
    window->setRootViewController(root);
    env.runUntilIdle();

    int notifications = 0;
    // Has to come before the turn, or no orientation notification would be counted.
    Device::beginGeneratingDeviceOrientationNotifications();
    auto token = NotificationCenter::defaultCenter()->addObserverForName(
        UIDeviceOrientationDidChangeNotification, nullptr, [&](auto&) { ++notifications; });

    ScreenDriver driver(window);
    EXPECT_TRUE(driver.rotateDevice(DeviceOrientation::LandscapeLeft));
    // The root alone is asked whether to turn. The will and animate steps carry the orientation
    // ahead, 3, while did carries the one left behind, 1. Within each step the parent comes before
    // its child.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "root should 3", "root will 3", "child will 3", "root animate 3", "child animate 3",
            "root did 1", "child did 1" }));
    EXPECT_EQ(notifications, 1);
    auto application = Application::sharedApplication();
    // Device and interface turn in opposite senses, so a device turned to landscape left shows a
    // landscape right interface.
    EXPECT_EQ(application->statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    // Still measured in the upright 320 by 568 screen: the bar becomes a strip 20 wide along the
    // right edge, leaving 300 for the application.
    EXPECT_EQ(application->statusBarFrame(), (Rect { 300, 0, 20, 568 }));
    // The root view is turned a quarter about the application frame's centre and fills it.
    EXPECT_EQ(root->view()->bounds().size, (Size { 568, 300 }));
    EXPECT_EQ(root->view()->frame(), (Rect { 0, 0, 300, 568 }));
    // The turned view's own origin lands at the strip's edge. From the centre (150, 284) it lies
    // at (-284, -150), which a quarter turn takes to (150, -284), giving (300, 0).
    EXPECT_EQ(root->view()->convertPointToView({ 0, 0 }, nullptr), (Point { 300, 0 }));

    // Once generating has ended, turning posts nothing; a controller that refuses keeps the
    // interface where it is.
    Device::endGeneratingDeviceOrientationNotifications();
    Device::endGeneratingDeviceOrientationNotifications();
    // Drops the first turn's calls, so the list below holds what the refused turn brought.
    calls.clear();
    auto stubborn = std::make_shared<RotationRecorder>("stubborn", &calls, false);
    window->setRootViewController(stubborn);
    EXPECT_FALSE(driver.rotateDevice(DeviceOrientation::Portrait));
    EXPECT_EQ(calls, (std::vector<std::string> { "stubborn should 1" }));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(application->statusBarOrientation(), InterfaceOrientation::LandscapeRight);
}

TEST(StatusBar, ItsFrameFollowsItsOrientationAndHiding)
{
    TestEnvironment env;
    auto application = Application::sharedApplication();
    // The frames use the upright screen's coordinates in each orientation. The bar takes 20 points
    // off one edge and the application frame is the rest: 20 + 548 = 568 upright, 20 + 300 = 320
    // on its side.
    struct Case {
        InterfaceOrientation orientation;
        Rect bar;
        Rect applicationFrame;
    } cases[] = {
        { InterfaceOrientation::Portrait, { 0, 0, 320, 20 }, { 0, 20, 320, 548 } },
        { InterfaceOrientation::PortraitUpsideDown, { 0, 548, 320, 20 }, { 0, 0, 320, 548 } },
        { InterfaceOrientation::LandscapeRight, { 300, 0, 20, 568 }, { 0, 0, 300, 568 } },
        { InterfaceOrientation::LandscapeLeft, { 0, 0, 20, 568 }, { 20, 0, 300, 568 } },
    };
    for (auto& c : cases) {
        application->setStatusBarOrientation(c.orientation);
        EXPECT_EQ(application->statusBarFrame(), c.bar) << static_cast<int>(c.orientation);
        EXPECT_EQ(application->applicationFrame(), c.applicationFrame) << static_cast<int>(c.orientation);
    }
    // The orientation is still the last one of the table, yet the hidden bar gives its strip back
    // and the application frame covers the whole screen.
    application->setStatusBarHidden(true);
    EXPECT_TRUE(application->statusBarFrame().isEmpty());
    EXPECT_EQ(application->applicationFrame(), (Rect { 0, 0, 320, 568 }));
}

TEST(Transforms, FrameHitTestingAndConversionFollowTheTransform)
{
    TestEnvironment env;
    auto root = std::make_shared<View>(Rect { 0, 0, 200, 200 });
    auto view = std::make_shared<View>(Rect { 50, 80, 100, 40 });
    root->addSubview(view);
    // Transforms work about the view's centre, here (100, 100). A quarter turn makes the 100 by 40
    // view cover 40 by 100, so its frame starts at (80, 50). Its own origin lies at (-50, -20)
    // from the centre, turns to (20, -50) and lands at (120, 50).
    struct Case {
        AffineTransform transform;
        Rect frame;
        Point originInRoot;
    } cases[] = {
        { AffineTransform::identity(), { 50, 80, 100, 40 }, { 50, 80 } },
        { AffineTransform::rotation(M_PI_2), { 80, 50, 40, 100 }, { 120, 50 } },
        { AffineTransform::rotation(-M_PI_2), { 80, 50, 40, 100 }, { 80, 150 } },
        { AffineTransform::rotation(M_PI), { 50, 80, 100, 40 }, { 150, 120 } },
        { AffineTransform::scaling(2, 0.5), { 0, 90, 200, 20 }, { 0, 90 } },
        { AffineTransform::translation(10, -5), { 60, 75, 100, 40 }, { 60, 75 } },
    };
    // One view goes through the whole table: a new transform replaces the last, and reading the
    // frame must not have changed bounds or centre.
    for (auto& c : cases) {
        view->setTransform(c.transform);
        EXPECT_EQ(view->frame(), c.frame);
        EXPECT_EQ(view->convertPointToView({ 0, 0 }, root.get()), c.originInRoot);
        EXPECT_EQ(view->convertPointFromView(c.originInRoot, root.get()), (Point { 0, 0 }));
        EXPECT_EQ(view->convertRectToView(view->bounds(), root.get()), c.frame);
        // A point just inside the transformed corner hits the view; the untransformed corner
        // outside the frame does not.
        Point inside = view->convertPointToView({ 1, 1 }, root.get());
        EXPECT_EQ(root->hitTest(inside), view);
    }
    view->setTransform(AffineTransform::rotation(M_PI_2));
    // The point (55, 85) lies in the unturned frame, but the turned one spans x from 80 to 120, so
    // the hit falls through to the root.
    EXPECT_EQ(root->hitTest({ 55, 85 }), root);
    // The frame then only moves the view; its size stays.
    view->setFrame({ 0, 0, 40, 100 });
    // The new frame is 40 by 100, which is just what 100 by 40 bounds cover after a quarter turn.
    EXPECT_EQ(view->bounds().size, (Size { 100, 40 }));
    EXPECT_EQ(view->center(), (Point { 20, 50 }));
}

// A bar with a red end, turned by a quarter: the red end lies at the bottom, as on the device.
// The reference is remade with NRV_UPDATE_REFERENCE_IMAGES=1 and looked at by eye.
TEST(Transforms, TheRendererDrawsAViewTurnedByAQuarter)
{
    TestEnvironment env;
    auto screen = std::make_shared<View>(Rect { 0, 0, 120, 120 });
    screen->setBackgroundColor(Color::whiteColor());
    // The centre is (60, 60), so after the quarter turn the bar covers x from 50 to 70 and y from
    // 20 to 100. The red end, at 60 to 80 along the bar, comes to lie at y from 80 to 100.
    auto bar = std::make_shared<View>(Rect { 20, 50, 80, 20 });
    bar->setBackgroundColor(Color::blueColor());
    auto end = std::make_shared<View>(Rect { 60, 0, 20, 20 });
    end->setBackgroundColor(Color::redColor());
    bar->addSubview(end);
    auto label = std::make_shared<Label>(Rect { 2, 0, 40, 20 });
    label->setText("Up");
    label->setTextColor(Color::whiteColor());
    bar->addSubview(label);
    screen->addSubview(bar);
    auto back = std::make_shared<View>(Rect { 40, 85, 40, 10 });
    back->setBackgroundColor(Color::greenColor());
    // Added last, so without the lower z position it would cover part of the red end.
    back->layer()->setZPosition(-1);
    screen->addSubview(back);
    bar->setTransform(AffineTransform::rotation(M_PI_2));

    auto image = LayerRenderer::renderView(*screen, 2);
    ASSERT_TRUE(image);
    const auto& p = image->pixelBuffer();
    // Pixel positions are points times 2, because the picture is drawn at scale 2.
    EXPECT_EQ(p.rgbaAt(2 * 60, 2 * 95), (PixelBuffer::RGBA { 255, 0, 0, 255 }));
    EXPECT_EQ(p.rgbaAt(2 * 60, 2 * 75), (PixelBuffer::RGBA { 0, 0, 255, 255 }));
    // The point (30, 60) was inside the bar before the turn; white here means nothing was drawn at
    // the old place.
    EXPECT_EQ(p.rgbaAt(2 * 30, 2 * 60), (PixelBuffer::RGBA { 255, 255, 255, 255 }));
    // A lower z position is drawn below a view added before it.
    EXPECT_EQ(p.rgbaAt(2 * 60, 2 * 90), (PixelBuffer::RGBA { 255, 0, 0, 255 }));
    // At x 45 the green view sticks out beside the bar, which shows that it is drawn at all and
    // not lost behind the white background.
    EXPECT_EQ(p.rgbaAt(2 * 45, 2 * 90).green, 255);

    std::string reference = std::string(NRV_TESTDATA_DIR) + "/TurnedView.png";
    // In such a run the picture is compared with itself, so the comparison below tells nothing
    // about the drawing.
    if (std::getenv("NRV_UPDATE_REFERENCE_IMAGES")) {
        auto bytes = image->pngData();
        std::ofstream(reference, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    auto expected = Image::imageWithContentsOfFile(reference);
    ASSERT_TRUE(expected) << reference;
    ASSERT_EQ(expected->pixelBuffer().width, p.width);
    // Counts pixels, not channels: one channel off by more than 24 is enough, and three still
    // count once. The picture is 240 by 240, so the limit of a hundredth comes to 576 pixels.
    int differing = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            auto a = p.rgbaAt(x, y);
            auto b = expected->pixelBuffer().rgbaAt(x, y);
            differing += std::abs(a.red - b.red) > 24 || std::abs(a.green - b.green) > 24
                || std::abs(a.blue - b.blue) > 24;
        }
    }
    // Text edges may differ by a shade between font library versions; shapes may not.
    EXPECT_LT(differing, p.width * p.height / 100);
}

namespace {

// Is a responder as well as the application's delegate, which lets the chain go on from the
// application to it and find the action registered here.
class ChainDelegate : public Responder, public ApplicationDelegate {
    PLATFORM_OBJECT(ChainDelegate, Responder)
public:
    ChainDelegate()
    {
        registerAction("refresh:", [this](const std::shared_ptr<Object>&) { ++refreshes; });
    }
    int refreshes { 0 };
};

} // namespace

TEST(ResponderChain, AnUntargetedActionReachesTheApplicationDelegate)
{
    TestEnvironment env;
    auto delegate = std::make_shared<ChainDelegate>();
    auto application = Application::sharedApplication();
    application->setDelegate(delegate);
    auto window = visibleWindow();
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({ 0, 100, 100, 44 });
    window->addSubview(button);
    // These two links are the path the action takes once it has left the button and its window.
    EXPECT_EQ(window->nextResponder(), application);
    EXPECT_EQ(application->nextResponder(), delegate);

    // The empty target sends the action looking along the responder chain for one that has
    // registered "refresh:".
    button->addTargetActionForControlEvents({}, "refresh:", ControlEventTouchUpInside);
    ScreenDriver driver(window);
    EXPECT_TRUE(driver.tapView(button));
    EXPECT_EQ(delegate->refreshes, 1);
}

namespace {

// Accepts both outlets without keeping the objects. The layout text below asks for this class by
// name and connects two outlets to it.
class OutletPanel : public View {
    PLATFORM_OBJECT(OutletPanel, View)
public:
    OutletPanel()
    {
        for (const char* name : { "goButton", "named" })
            registerOutletSetter(name, [](const std::shared_ptr<Object>&) { return true; });
    }
};

} // namespace

TEST(LayoutFiles, ResettingPropertiesComeFirstAndOutletsNameTheirViews)
{
    TestEnvironment env;
    // The button's type is written after its title colour, and the test expects the red to
    // survive, so the loader has to apply the type first whatever the order in the text.
    auto objects = LayoutLoader::loadText(R"({
        "objects": [ { "id": "root", "class": "OutletPanel", "properties": { "frame": [0, 0, 320, 100] }, "subviews": [
            { "id": "go", "class": "Button",
              "properties": { "titleColor": "#FF0000", "frame": [10, 10, 100, 44], "buttonType": 1 } },
            { "id": "named", "class": "Label", "properties": { "accessibilityIdentifier": "own" } } ] } ],
        "outlets": [ { "source": "root", "name": "goButton", "destination": "go" },
                     { "source": "root", "name": "named", "destination": "named" } ]
    })",
        "Order.layout.json", nullptr);
    ASSERT_EQ(objects.size(), 1u);
    auto root = std::dynamic_pointer_cast<View>(objects[0]);
    // The button has the id "go" and no identifier of its own, so it is found under the name of
    // the outlet that points to it.
    auto button = std::dynamic_pointer_cast<Button>(root->viewWithAccessibilityIdentifier("goButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->buttonType(), ButtonType::RoundedRect);
    EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::fromBytes(255, 0, 0));
    // This label's outlet is called "named", but an identifier given in its properties is kept.
    EXPECT_TRUE(root->viewWithAccessibilityIdentifier("own"));
}

TEST(ScreenDriverVerbs, ScrollsByAnOffsetAndWaitsOnTheClockForWhatComesLater)
{
    TestEnvironment env;
    auto window = visibleWindow();
    auto scroller = std::make_shared<ScrollView>(Rect { 0, 20, 320, 400 });
    scroller->setContentSize({ 320, 2000 });
    window->addSubview(scroller);
    ScreenDriver driver(window);
    // The content is 2000 high in a view of 400, so an offset of 300 is well within range and is
    // reached exactly.
    driver.scrollBy(scroller, { 0, 300 });
    EXPECT_EQ(scroller->contentOffset(), (Point { 0, 300 }));

    // A label that shows after two seconds is waited for; one that never shows is given up on at
    // the limit, on the clock.
    DispatchQueue::main()->after(2, [weakWindow = std::weak_ptr<Window>(window)] {
        auto label = std::make_shared<Label>(Rect { 0, 440, 320, 20 });
        label->setText("Updated");
        if (auto window = weakWindow.lock())
            window->addSubview(label);
    });
    // Time is read from the same clock the waiting moves on, so the elapsed time can be checked
    // closely.
    TimeInterval start = Clock::current().monotonicNow();
    auto found = driver.waitForText("Updated");
    ASSERT_TRUE(found);
    // The driver looks again in steps, so it may notice the label up to one step late; the tiny
    // extra covers rounding.
    EXPECT_NEAR(Clock::current().monotonicNow() - start, 2, ScreenDriver::kWaitStep + 1e-9);

    start = Clock::current().monotonicNow();
    // Nothing ever has this identifier, so the wait runs to its limit of 3 seconds and answers
    // null.
    EXPECT_FALSE(driver.waitForIdentifier("never", 3));
    EXPECT_NEAR(Clock::current().monotonicNow() - start, 3, ScreenDriver::kWaitStep + 1e-9);
}
