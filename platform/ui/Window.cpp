/*
 * Keeps a root controller's view in a window, tells the controller when it appears and disappears,
 * and turns the interface. Two pieces of state steer this: m_isVisible decides whether a change of
 * root sends appearance calls, and the application's status bar orientation decides how root views
 * are placed. Each change runs as a will call, the change itself, then a did call.
 */
#include "platform/ui/Window.h"

#include "platform/base/CallRecorder.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"

#include <cmath>

namespace platform {

// A window starts hidden, in step with m_isVisible being false; View's setter is enough, as there
// is no root to tell yet.
Window::Window() { View::setHidden(true); }

Window::Window(const Rect& frame)
    : View(frame)
{
    View::setHidden(true);
}

std::shared_ptr<Window> Window::createWithScreenBounds()
{
    auto screen = Screen::bounds();
    return std::make_shared<Window>(Rect { 0, 0, screen.width, screen.height });
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::sharedApplication(); }

// The turn of the interface from the screen's portrait.
static double rotationAngle(InterfaceOrientation orientation)
{
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        return 0;
    case InterfaceOrientation::PortraitUpsideDown:
        return M_PI;
    case InterfaceOrientation::LandscapeRight:
        return M_PI_2;
    case InterfaceOrientation::LandscapeLeft:
        return -M_PI_2;
    }
    return 0;
}

// In portrait the view simply takes the frame. Otherwise it gets a rotation, a size and a centre:
// a 320 x 460 frame in landscape gives bounds of 460 x 320, which cover the frame again after the
// quarter turn.
void Window::placeControllerView(View& view, bool fullScreen)
{
    auto application = Application::sharedApplication();
    auto orientation = application->statusBarOrientation();
    // Without full-screen layout, the application's frame is clipped to the window, which may be
    // smaller.
    Rect frame = fullScreen ? bounds() : application->applicationFrame().intersection(bounds());
    if (orientation == InterfaceOrientation::Portrait) {
        view.setTransform({});
        view.setFrame(frame);
        return;
    }
    Size size = isInterfaceOrientationPortrait(orientation) ? frame.size : Size { frame.height(), frame.width() };
    view.setTransform(AffineTransform::rotation(rotationAngle(orientation)));
    // Only the size changes; the bounds origin is the view's own and is kept.
    view.setBounds({ view.bounds().origin, size });
    view.setCenter(frame.center());
}

// Needs a root controller. Index 0 puts its view beneath the window's other subviews.
void Window::installRootView()
{
    auto view = m_rootViewController->view();
    placeControllerView(*view, m_rootViewController->wantsFullScreenLayout());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    insertSubviewAtIndex(view, 0);
}

bool Window::rotateToDeviceOrientation(DeviceOrientation orientation, TimeInterval duration)
{
    // The faces of the device and of the interface share their numbers.
    int value = static_cast<int>(orientation);
    // Only 1 to 4 have an interface orientation to match, so other values are turned away before
    // the cast.
    if (value < 1 || value > 4)
        return false;
    return rotateToInterfaceOrientation(static_cast<InterfaceOrientation>(value), duration);
}

bool Window::rotateToInterfaceOrientation(InterfaceOrientation orientation, TimeInterval duration)
{
    auto application = Application::sharedApplication();
    auto old = application->statusBarOrientation();
    auto root = m_rootViewController;
    if (!root || orientation == old)
        return false;
    // The last controller in the chain of presented ones alone decides whether the interface may
    // turn.
    auto topmost = root;
    while (auto presented = topmost->presentedViewController())
        topmost = presented;
    if (!topmost->shouldAutorotateToInterfaceOrientation(orientation))
        return false;

    // Taken once, so the controllers told that the turn is coming are the ones placed and told
    // about the animation.
    auto controllers = root->visibleViewControllers();
    for (auto& controller : controllers)
        controller->willRotateToInterfaceOrientationDuration(orientation, duration);
    // Must come before the animation block, because placeControllerView reads the orientation from
    // the application.
    application->setStatusBarOrientation(orientation);
    std::weak_ptr<Window> weakSelf = sharedAs<Window>();
    // The first block refers to locals of this call and so must run before it returns. The
    // completion may run later, so it holds copies and a weak window, and asks afresh which
    // controllers are visible.
    animateWithDurationAnimationsCompletion(
        duration,
        [&] {
            for (auto& controller : controllers) {
                // Root views of the window turn; those inside other views follow their superviews.
                if (controller->isViewLoaded() && controller->view()->superview().get() == this)
                    placeControllerView(*controller->view(), controller->wantsFullScreenLayout());
            }
            for (auto& controller : controllers)
                controller->willAnimateRotationToInterfaceOrientationDuration(orientation, duration);
        },
        [weakSelf, old](bool) {
            auto self = weakSelf.lock();
            if (!self || !self->m_rootViewController)
                return;
            for (auto& controller : self->m_rootViewController->visibleViewControllers())
                controller->didRotateFromInterfaceOrientation(old);
        });
    return true;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // Holds the window while controllers are called, since they may let go of it.
    auto self = sharedAs<Window>();
    auto old = std::move(m_rootViewController);
    if (old) {
        if (m_isVisible)
            old->windowWillHide(false);
        // Asking isViewLoaded() first avoids loading a view just to remove it; a view that has
        // moved elsewhere is left there.
        if (old->isViewLoaded() && old->view()->superview().get() == this)
            old->view()->removeFromSuperview();
        if (m_isVisible)
            old->windowDidHide(false);
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    CallRecorder::record("window: root " + m_rootViewController->className());
    if (m_isVisible) {
        // Loads the view before the controller hears that it will show.
        m_rootViewController->view();
        m_rootViewController->windowWillShow(false);
        installRootView();
        m_rootViewController->windowDidShow(false);
    } else {
        // No appearance calls yet: setHidden(false) sends them when the window is shown.
        installRootView();
    }
}

void Window::setHidden(bool hidden)
{
    // Already in that state, so no appearance calls are repeated.
    if (hidden == !m_isVisible) {
        View::setHidden(hidden);
        return;
    }
    auto self = sharedAs<Window>();
    // A copy, so the will and did calls reach the same controller even if the root is replaced in
    // between.
    auto root = m_rootViewController;
    if (root)
        hidden ? root->windowWillHide(false) : root->windowWillShow(false);
    m_isVisible = !hidden;
    View::setHidden(hidden);
    if (root)
        hidden ? root->windowDidHide(false) : root->windowDidShow(false);
}

void Window::makeKeyAndVisible()
{
    CallRecorder::record("window: key and visible");
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() { Application::sharedApplication()->windowDidBecomeKey(sharedAs<Window>()); }

bool Window::isKeyWindow() const { return Application::sharedApplication()->keyWindow().get() == this; }

bool Window::writeScreenshotToPNGFile(const std::filesystem::path& path, std::optional<double> scale)
{
    // The given scale comes first, then the screen's, then 1.
    return ScreenRenderer::writeWindowToPNGFile(*this, path, scale.value_or(Screen::scale().value_or(1)));
}

} // namespace platform
