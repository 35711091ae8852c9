#pragma once

#include "platform/intl/Device.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/View.h"

#include <filesystem>
#include <memory>
#include <optional>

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
    // The responder chain goes on from the window to the application.
    std::shared_ptr<Responder> nextResponder() const override;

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
    // window), as a PNG file of its size at the given scale (the screen's unless given).
    bool writeScreenshotToPNGFile(const std::filesystem::path&, std::optional<double> scale = std::nullopt);

    void setHidden(bool) override;

    // Turns the interface to the orientation when the topmost controller allows it: the visible
    // controllers hear willRotate, the status bar turns, the root views take the new shape inside
    // an animation of `duration` (during which they hear willAnimateRotation) and, at its end,
    // didRotateFromInterfaceOrientation with the old orientation. Answers whether it turned.
    bool rotateToInterfaceOrientation(InterfaceOrientation, TimeInterval duration = kRotationDuration);
    // The interface follows the device when the device faces a side (not up or down).
    bool rotateToDeviceOrientation(DeviceOrientation, TimeInterval duration = kRotationDuration);
    static constexpr TimeInterval kRotationDuration = 0.3;

private:
    void installRootView();
    // Places a controller's root view for the status bar's orientation: turned about the
    // application frame's centre, with the bounds of the turned frame.
    void placeControllerView(View&, bool fullScreen);

    std::shared_ptr<ViewController> m_rootViewController;
    bool m_isVisible { false };
    double m_windowLevel { 0 };
};

} // namespace platform
