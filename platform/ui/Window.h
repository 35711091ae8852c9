#pragma once

#include "platform/ui/View.h"

#include <filesystem>
#include <memory>

namespace platform {

class ViewController;

// The root of a view tree on screen. Its root view controller's view fills it below the status
// bar; installing a root into a visible window (or showing a window with a root) sends the root
// its appearance calls, and a replaced root hears that it disappeared before it is let go.
class Window : public View {
    PLATFORM_OBJECT(Window, View)
public:
    Window();
    explicit Window(const Rect& frame);
    // A window of the screen's bounds.
    static std::shared_ptr<Window> createWithScreenBounds();

    bool isWindow() const override { return true; }

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController>);

    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return m_isVisible; }
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    // The window as the screen shows it now (with the status bar and the panels shown over the key
    // window), as a PNG file of its size at the given scale.
    bool writeScreenshotToPNGFile(const std::filesystem::path&, double scale = 1);

    void setHidden(bool) override;

private:
    void installRootView();

    std::shared_ptr<ViewController> m_rootViewController;
    bool m_isVisible { false };
    double m_windowLevel { 0 };
};

} // namespace platform
