#pragma once

#include "platform/base/Clock.h"
#include "platform/graphics/Geometry.h"
#include "platform/intl/Device.h"
#include "platform/ui/IndexPath.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ModalPanelView;
class ScrollView;
class TableView;
class TextField;
class View;
class Window;

// Works the screen as a user would, for tests and for the command line: finds views, taps
// through hit-testing (to the control, the table row or the tap recognizer that would get the
// finger), swipes scroll views, types, answers alerts, lets time pass, takes screenshots and
// describes the view tree.
class ScreenDriver {
public:
    // Drives the given window, or the application's key window at the time of each action.
    explicit ScreenDriver(std::shared_ptr<Window> = nullptr);

    std::shared_ptr<Window> window() const;

    // Finding. Hidden views are found too; text is a label's text, a button's current title, a
    // text field's text or a segment's title.
    std::shared_ptr<View> findViewByIdentifier(const std::string&) const;
    std::vector<std::shared_ptr<View>> findViewsByClass(const std::string& className) const;
    std::shared_ptr<View> findViewByText(const std::string&) const;
    // The text a view shows, by the rule above; empty for other views.
    static std::string textOfView(const View&);

    // Acting. Each answers whether something took the touch. While an alert or an action sheet is
    // shown over the window, it takes every touch: a tap on one of its buttons answers it, and a
    // tap anywhere else raises NSInternalInconsistencyException naming the panel.
    bool tapAtPoint(Point inWindow);
    // Taps the middle of the view's visible part; false when the view is hidden or covered.
    bool tapView(const std::shared_ptr<View>&);
    bool tapIdentifier(const std::string&);
    // A shown panel's button with the text is tapped before any view.
    bool tapText(const std::string&);
    // Swipes to the page and lets the scroll view settle.
    void swipeScrollViewToPage(const std::shared_ptr<ScrollView>&, int page);
    // Taps the field to start editing, then types the text.
    bool typeIntoTextField(const std::shared_ptr<TextField>&, const std::string&);
    // Answers the newest alert on screen; false when there is none.
    bool answerAlert(int buttonIndex);
    // Answers the panel that takes the touches (the newest alert, else the newest action sheet) by
    // button index or title; false when none is shown or it has no such button.
    bool answerPanel(int buttonIndex);
    bool answerPanelWithButtonTitle(const std::string&);
    // The panel over the window now; nothing when none is shown or the window is not the key one.
    std::shared_ptr<ModalPanelView> shownPanel() const;

    // Lets the platform clock move on, running what falls due (tests' manual scheduler or the
    // program's main loop).
    void advanceTime(TimeInterval);

    // Gestures and waits (ScreenDriverGestures.cpp). Each scroll or drag lets the content settle.
    // Scrolls the content by an offset (positive moves further into the content).
    void scrollBy(const std::shared_ptr<ScrollView>&, Point offset);
    // Scrolls the table until the row shows.
    void scrollTableToRow(const std::shared_ptr<TableView>&, const IndexPath&);
    // Pulls the scroll view's refresh control; false when it has none.
    bool pullToRefresh(const std::shared_ptr<ScrollView>&);
    // Presses the insert or delete control of a row.
    void commitEditingOfRow(const std::shared_ptr<TableView>&, const IndexPath&);
    // Drags a row by its reorder control to another place.
    void dragRow(const std::shared_ptr<TableView>&, const IndexPath& from, const IndexPath& to);
    // Pinches the view to a scale: a scroll view zooms, another view's pinch recognizer hears the
    // gesture. False when nothing takes it.
    bool pinch(const std::shared_ptr<View>&, double scale);
    // Turns the device; the window follows when its controllers allow it. Answers whether the
    // interface turned, after the turn's animation has run.
    bool rotateDevice(DeviceOrientation);
    // Lets time pass in small steps until a view with the identifier, or showing the text, is on
    // the window, for at most `limit` seconds of the clock; nothing when it never comes.
    std::shared_ptr<View> waitForIdentifier(const std::string&, TimeInterval limit = kDefaultWaitLimit);
    std::shared_ptr<View> waitForText(const std::string&, TimeInterval limit = kDefaultWaitLimit);
    static constexpr TimeInterval kDefaultWaitLimit = 10;
    static constexpr TimeInterval kWaitStep = 0.1;

    // The window as a PNG file, at the screen's scale unless given.
    bool screenshot(const std::filesystem::path&, std::optional<double> scale = std::nullopt) const;
    // One line a view: indented by depth, its class, frame, identifier, text and state.
    std::string dumpViewTree() const;
    // What the window still waits for before it shows what it will hold: each animation that ends
    // (a spinner's, which repeats for ever, aside) and each item of pending content of a view shown
    // on it (a picture on its way, a map tile, a player reading its media, the next step of an
    // animation chain), named for a log line. Empty once the screen has settled.
    std::vector<std::string> unsettledContent() const;
    // The same, each with the identifier of its item of pending content (0 for an animation, which
    // ends on the clock), so a caller can tell an item it has seen before.
    struct Unsettled {
        std::string name;
        uint64_t pendingIdentifier { 0 };
    };
    std::vector<Unsettled> unsettledItems() const;

private:
    // Where a finger touches the view (its middle, or a point of it) in the window, when the view
    // shows there and nothing covers that point.
    std::optional<Point> touchPointForView(const std::shared_ptr<View>&, std::optional<Point> inView) const;

    std::shared_ptr<Window> m_window;
};

} // namespace platform
