#pragma once

#include "platform/base/Clock.h"
#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ModalPanelView;
class ScrollView;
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

    // The window as a PNG file.
    bool screenshot(const std::filesystem::path&, double scale = 1) const;
    // One line a view: indented by depth, its class, frame, identifier, text and state.
    std::string dumpViewTree() const;

private:
    // Where a finger touches the view (its middle, or a point of it) in the window, when the view
    // shows there and nothing covers that point.
    std::optional<Point> touchPointForView(const std::shared_ptr<View>&, std::optional<Point> inView) const;

    std::shared_ptr<Window> m_window;
};

} // namespace platform
