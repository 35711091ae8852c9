#include "platform/ui/Window.h"

#include "platform/intl/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"

namespace platform {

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

void Window::installRootView()
{
    auto view = m_rootViewController->view();
    auto application = Application::sharedApplication()->applicationFrame();
    view->setFrame(m_rootViewController->wantsFullScreenLayout() ? bounds() : application.intersection(bounds()));
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    insertSubviewAtIndex(view, 0);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    auto self = sharedAs<Window>();
    auto old = std::move(m_rootViewController);
    if (old) {
        if (m_isVisible)
            old->windowWillHide(false);
        if (old->isViewLoaded() && old->view()->superview().get() == this)
            old->view()->removeFromSuperview();
        if (m_isVisible)
            old->windowDidHide(false);
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    if (m_isVisible) {
        m_rootViewController->view();
        m_rootViewController->windowWillShow(false);
        installRootView();
        m_rootViewController->windowDidShow(false);
    } else {
        installRootView();
    }
}

void Window::setHidden(bool hidden)
{
    if (hidden == !m_isVisible) {
        View::setHidden(hidden);
        return;
    }
    auto self = sharedAs<Window>();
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
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() { Application::sharedApplication()->windowDidBecomeKey(sharedAs<Window>()); }

bool Window::isKeyWindow() const { return Application::sharedApplication()->keyWindow().get() == this; }

bool Window::writeScreenshotToPNGFile(const std::filesystem::path& path, double scale)
{
    return ScreenRenderer::writeWindowToPNGFile(*this, path, scale);
}

} // namespace platform
