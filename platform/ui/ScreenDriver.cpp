/*
 * Operates a window the way a user would and reports what it shows. A tap by identifier or text
 * first finds a view, then touchPointForView works out a point where a touch would reach it, and
 * tapAtPoint delivers the touch there. A shown modal panel comes before the views beneath it.
 * Lookups start from window(), and advanceTime lets animations and timers run. Most actions return
 * false when their target is missing or cannot be reached.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/runloop/ManualScheduler.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ModalPanelView.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <functional>
#include <iterator>

namespace platform {

namespace {

    // Searches depth first, testing a view before its subviews, so the outermost match on a branch
    // wins. A null root gives null.
    std::shared_ptr<View> findFirst(const std::shared_ptr<View>& root, const std::function<bool(const View&)>& matches)
    {
        if (!root)
            return nullptr;
        if (matches(*root))
            return root;
        for (auto& subview : root->subviews()) {
            if (auto found = findFirst(subview, matches))
                return found;
        }
        return nullptr;
    }

    // Visits in the same order as findFirst but goes on below a match, so nested matches are all
    // listed. The root must not be null.
    void collect(const std::shared_ptr<View>& root, const std::function<bool(const View&)>& matches,
        std::vector<std::shared_ptr<View>>& found)
    {
        if (matches(*root))
            found.push_back(root);
        for (auto& subview : root->subviews())
            collect(subview, matches, found);
    }

    // Writes one line per view, indented by two spaces per level, so a grandchild of the root
    // starts after four. Identifier, text, tag, hidden state and alpha appear only when they say
    // something, which keeps ordinary lines short.
    void describe(const View& view, int depth, std::string& text)
    {
        text += std::string(static_cast<size_t>(depth) * 2, ' ');
        text += format("%@ %@", view.className(), view.frame());
        if (!view.accessibilityIdentifier().empty())
            text += " #" + view.accessibilityIdentifier();
        if (auto shown = ScreenDriver::textOfView(view); !shown.empty())
            text += " \"" + shown + "\"";
        if (view.tag())
            text += format(" tag=%lld", static_cast<long long>(view.tag()));
        if (view.isHidden())
            text += " hidden";
        if (view.alpha() < 1)
            text += " alpha=" + formatRealShortest(view.alpha());
        text += "\n";
        for (auto& subview : view.subviews())
            describe(*subview, depth + 1, text);
    }

    // Animations that end, in the view or below it; a spinner's repeats for ever and never settles.
    void collectAnimations(const View& view, std::vector<std::string>& names)
    {
        if (auto& layer = view.layer()) {
            for (auto& key : layer->animationKeys()) {
                auto animation = layer->animationForKey(key);
                if (animation && !animation->repeatsForever())
                    names.push_back("an animation of " + view.className() + " (" + key + ")");
            }
        }
        for (auto& subview : view.subviews()) {
            if (subview)
                collectAnimations(*subview, names);
        }
    }

} // namespace

ScreenDriver::ScreenDriver(std::shared_ptr<Window> window)
    : m_window(std::move(window))
{
}

// Without a window of its own the driver asks for the key window on each call, so it follows a
// change of key window. The result can be null, and callers check for that.
std::shared_ptr<Window> ScreenDriver::window() const
{
    return m_window ? m_window : Application::sharedApplication()->keyWindow();
}

std::string ScreenDriver::textOfView(const View& view)
{
    if (auto* label = dynamic_cast<const Label*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<const Button*>(&view))
        return button->currentTitle().value_or("");
    if (auto* field = dynamic_cast<const TextField*>(&view))
        return field->text();
    // Segment titles are joined with a bar, as in "Hourly|Daily". A search for "Daily" alone
    // therefore does not match such a control, which is why tapText looks through the segments
    // itself.
    if (auto* segmented = dynamic_cast<const SegmentedControl*>(&view)) {
        std::string titles;
        for (int index = 0; index < segmented->numberOfSegments(); ++index)
            titles += (index ? "|" : "") + segmented->titleForSegmentAtIndex(index);
        return titles;
    }
    return {};
}

// Returns the first match from the top of the tree, or null. An empty identifier matches the first
// view that has none.
std::shared_ptr<View> ScreenDriver::findViewByIdentifier(const std::string& identifier) const
{
    return findFirst(window(), [&](const View& view) { return view.accessibilityIdentifier() == identifier; });
}

std::vector<std::shared_ptr<View>> ScreenDriver::findViewsByClass(const std::string& className) const
{
    std::vector<std::shared_ptr<View>> found;
    if (auto root = window())
        collect(
            root, [&](const View& view) { return view.isKindOfClass(className); }, found);
    return found;
}

std::shared_ptr<View> ScreenDriver::findViewByText(const std::string& text) const
{
    // A button's title label is found as the button, which is what a finger would tap.
    return findFirst(window(), [&](const View& view) {
        if (textOfView(view) != text)
            return false;
        auto superview = view.superview();
        return !(dynamic_cast<const Label*>(&view) && superview && dynamic_cast<const Button*>(superview.get()));
    });
}

// Panels are considered only while this driver's window is the key window. A driver for another
// window goes straight to its views.
std::shared_ptr<ModalPanelView> ScreenDriver::shownPanel() const
{
    auto root = window();
    if (!root || !root->isKeyWindow())
        return nullptr;
    return ModalPanelView::topmostPanel(root->bounds().size);
}

// Valid indices run from 0 to one less than the number of buttons; for a panel with two buttons, 2
// and -1 return false and leave it open.
bool ScreenDriver::answerPanel(int buttonIndex)
{
    auto panel = shownPanel();
    if (!panel || buttonIndex < 0 || buttonIndex >= static_cast<int>(panel->buttonTitles().size()))
        return false;
    panel->answerWithButtonIndex(buttonIndex);
    return true;
}

bool ScreenDriver::answerPanelWithButtonTitle(const std::string& title)
{
    auto panel = shownPanel();
    return panel && answerPanel(panel->buttonIndexWithTitle(title));
}

// The point is in the window's coordinates. True means that something took the tap.
bool ScreenDriver::tapAtPoint(Point point)
{
    auto root = window();
    if (!root)
        return false;
    if (auto panel = shownPanel()) {
        int index = panel->buttonIndexAtPoint(point);
        if (index < 0) {
            Exception::raise(NSInternalInconsistencyException,
                "The tap at %@ falls outside the buttons of the %@, which takes every touch until it is answered",
                point, panel->panelDescription());
        }
        panel->answerWithButtonIndex(index);
        return true;
    }
    auto hit = root->hitTest(point);
    // Walks outwards from the innermost view hit, so a button inside a table cell gets the tap
    // before the cell does. If nothing was hit the loop does not run and the result is false.
    for (auto view = hit; view; view = view->superview()) {
        auto local = view->convertPointFromView(point, root.get());
        if (auto control = std::dynamic_pointer_cast<Control>(view)) {
            // A disabled control ends the search: the tap is not passed on to the cell or view
            // behind it.
            if (!control->isEnabled())
                return false;
            control->touchDown(local);
            control->touchUp(local);
            return true;
        }
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) {
            if (auto table = std::dynamic_pointer_cast<TableView>(cell->superview())) {
                // A cell without an index path in its table is not tapped as a row; the walk goes
                // on with its gesture recognizers and then its superviews.
                if (auto indexPath = table->indexPathForCell(*cell)) {
                    table->tapRowAtIndexPath(*indexPath);
                    return true;
                }
            }
        }
        for (auto& recognizer : view->gestureRecognizers()) {
            auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
            if (tap && tap->handleTapAtPoint(local))
                return true;
        }
    }
    return false;
}

// Gives the window point at which a tap would reach the view, or nothing when the view is outside
// this window, hidden, off screen or covered. A point passed in is in the view's own coordinates.
std::optional<Point> ScreenDriver::touchPointForView(
    const std::shared_ptr<View>& view, std::optional<Point> inView) const
{
    auto root = window();
    if (!view || !root || !view->isDescendantOfView(root.get()))
        return std::nullopt;
    // Hiding or fading out a superview also hides what is inside it, so the whole chain is
    // checked, starting with the view itself.
    for (auto ancestor = view; ancestor; ancestor = ancestor->superview()) {
        if (ancestor->isHidden() || ancestor->alpha() <= 0.01)
            return std::nullopt;
    }
    // Only the part inside the window counts. In a window 320 wide, a view from x 300 to 400 is
    // tapped at 310, the middle of its visible 20 points.
    auto frame = view->convertRectToView(view->bounds(), root.get()).intersection(root->bounds());
    if (frame.isEmpty())
        return std::nullopt;
    auto point = inView ? view->convertPointToView(*inView, root.get()) : frame.center();
    // A hit on a superview is accepted below as well as one on the view or its subviews. A label
    // that takes no touches can thus be tapped through the cell that holds it.
    auto hit = root->hitTest(point);
    // Something else in front of the view takes the touch; it is not the view being tapped.
    if (!hit || (hit != view && !hit->isDescendantOfView(view.get()) && !view->isDescendantOfView(hit.get())))
        return std::nullopt;
    return point;
}

// A null view gives false, so the finders' results can be passed straight in. While a panel is
// shown, tapAtPoint gives the point to the panel and raises if no button lies there.
bool ScreenDriver::tapView(const std::shared_ptr<View>& view)
{
    auto point = touchPointForView(view, std::nullopt);
    return point && tapAtPoint(*point);
}

bool ScreenDriver::tapIdentifier(const std::string& identifier) { return tapView(findViewByIdentifier(identifier)); }

// Tries the panel's buttons, then whole views, then single segments. Once a view with the text is
// found its result is final, even if it could not be tapped.
bool ScreenDriver::tapText(const std::string& text)
{
    if (auto panel = shownPanel(); panel && panel->buttonIndexWithTitle(text) >= 0)
        return tapAtPoint(panel->buttonFrame(panel->buttonIndexWithTitle(text)).center());
    if (auto view = findViewByText(text))
        return tapView(view);
    // A segment is tapped at its own part of the control.
    for (auto& view : findViewsByClass(SegmentedControl::staticClassName())) {
        auto segmented = std::static_pointer_cast<SegmentedControl>(view);
        for (int index = 0; index < segmented->numberOfSegments(); ++index) {
            if (segmented->titleForSegmentAtIndex(index) != text)
                continue;
            auto point = touchPointForView(segmented, segmented->rectForSegmentAtIndex(index).center());
            return point && tapAtPoint(*point);
        }
    }
    return false;
}

void ScreenDriver::swipeScrollViewToPage(const std::shared_ptr<ScrollView>& scrollView, int page)
{
    scrollView->swipeToPage(page);
    // One frame more than the animation lasts, so that its closing step has run before this
    // returns.
    advanceTime(ScrollView::kAnimationDuration + ScrollView::kFrameInterval);
}

bool ScreenDriver::typeIntoTextField(const std::shared_ptr<TextField>& field, const std::string& text)
{
    // Tapping is tried first, and focus is requested directly only if the tap fails. A field that
    // already has focus is not tapped again.
    if (!field->isFirstResponder() && !tapView(field) && !field->becomeFirstResponder())
        return false;
    // A tap that was taken does not prove that the field began editing, so this is checked before
    // text goes in.
    if (!field->isEditing())
        return false;
    field->insertText(text);
    return true;
}

bool ScreenDriver::answerAlert(int buttonIndex)
{
    auto alerts = AlertView::visibleAlerts();
    if (alerts.empty())
        return false;
    // The last alert in the list is the one answered.
    alerts.back()->answerWithButtonIndex(buttonIndex);
    return true;
}

void ScreenDriver::advanceTime(TimeInterval seconds)
{
    // With a manual scheduler the time passes at once, without waiting. Otherwise the real main
    // loop runs for the whole duration, since the condition given to it never becomes true.
    if (auto* manual = dynamic_cast<ManualScheduler*>(&Scheduler::current())) {
        manual->fastForwardBy(seconds);
        return;
    }
    SystemScheduler::shared().runMainLoopUntil([] { return false; }, seconds);
}

bool ScreenDriver::screenshot(const std::filesystem::path& path, std::optional<double> scale) const
{
    auto root = window();
    return root && root->writeScreenshotToPNGFile(path, scale);
}

std::string ScreenDriver::dumpViewTree() const
{
    std::string text;
    if (auto root = window())
        describe(*root, 0, text);
    return text;
}

std::vector<std::string> ScreenDriver::unsettledContent() const
{
    std::vector<std::string> names;
    for (auto& item : unsettledItems())
        names.push_back(std::move(item.name));
    return names;
}

// Lists ending animations first, with identifier 0, and then pending content with its own
// identifiers. An empty list means nothing is outstanding, or that there is no window. Although
// const, the call can lay out the window.
std::vector<ScreenDriver::Unsettled> ScreenDriver::unsettledItems() const
{
    std::vector<Unsettled> items;
    auto root = window();
    if (!root)
        return items;
    // Laid out as the next picture draws it: a table puts in the rows it reloaded, with whatever
    // they still wait for, only when it lays out.
    root->layoutIfNeeded();
    std::vector<std::string> animations;
    collectAnimations(*root, animations);
    for (auto& name : animations)
        items.push_back({ std::move(name), 0 });
    for (auto& pending : PendingContent::shownItemsOn(*root))
        items.push_back({ std::move(pending.what), pending.identifier });
    return items;
}

} // namespace platform
