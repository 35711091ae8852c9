/*
 * Turns touches into state changes and into actions sent to registered targets. The touch methods
 * update the tracking and highlight flags, call the subclass hooks and pass event bits to
 * sendActionsForControlEvents, which picks the matching entries of m_actions and hands each to
 * sendAction. The enabled, selected and highlighted setters call stateDidChange, through which
 * subclasses refresh their look. Touches must start with touchDown, since the later steps do
 * nothing on a control that is neither tracking nor highlighted.
 */
#include "platform/ui/Control.h"

#include "platform/base/Log.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>
#include <map>

namespace platform {

std::optional<uint32_t> controlEventsFromName(const std::string& name)
{
    static const std::map<std::string, uint32_t> events = {
        { "touchDown", ControlEventTouchDown },
        { "touchDownRepeat", ControlEventTouchDownRepeat },
        { "touchDragInside", ControlEventTouchDragInside },
        { "touchDragOutside", ControlEventTouchDragOutside },
        { "touchDragEnter", ControlEventTouchDragEnter },
        { "touchDragExit", ControlEventTouchDragExit },
        { "touchUpInside", ControlEventTouchUpInside },
        { "touchUpOutside", ControlEventTouchUpOutside },
        { "touchCancel", ControlEventTouchCancel },
        { "valueChanged", ControlEventValueChanged },
        { "editingDidBegin", ControlEventEditingDidBegin },
        { "editingChanged", ControlEventEditingChanged },
        { "editingDidEnd", ControlEventEditingDidEnd },
        { "editingDidEndOnExit", ControlEventEditingDidEndOnExit },
        { "allTouchEvents", ControlEventAllTouchEvents },
        { "allEditingEvents", ControlEventAllEditingEvents },
        { "allEvents", ControlEventAllEvents },
    };
    // The three names starting with "all" give masks of many bits, so the result may stand for
    // more than one event.
    auto found = events.find(name);
    if (found == events.end())
        return std::nullopt;
    return found->second;
}

void Control::addTargetActionForControlEvents(
    const std::weak_ptr<Object>& target, const std::string& selector, uint32_t events)
{
    // Recorded now because an expired weak pointer later looks the same as one that was never set.
    // sendAction treats the two cases differently.
    bool hasTarget = target.lock() != nullptr;
    // The platform keeps one entry per target, action and event set.
    for (auto& action : m_actions) {
        // A repeated target and selector widens the existing entry: touchDown (1) and then
        // touchUpInside (64) leave one entry with events 65. Handler entries are skipped, as two
        // std::function values cannot be compared.
        if (!action.handler && action.selector == selector && action.hasTarget == hasTarget
            && action.target.lock() == target.lock()) {
            action.events |= events;
            return;
        }
    }
    m_actions.push_back({ target, hasTarget, selector, nullptr, events });
}

void Control::addTargetActionForControlEvents(
    const std::weak_ptr<Object>& target, ActionHandler handler, uint32_t events)
{
    // Each call adds a new entry, even for the same target. With a null target hasTarget is false,
    // and the handler runs without any lifetime check.
    m_actions.push_back({ target, target.lock() != nullptr, {}, std::move(handler), events });
}

// A null target or an empty selector matches every entry. Only the given event bits are cleared,
// so removing 64 from an entry with 65 leaves it active for 1. Handler entries have no selector,
// so a non-empty one never matches them.
void Control::removeTargetActionForControlEvents(const Object* target, const std::string& selector, uint32_t events)
{
    for (auto& action : m_actions) {
        auto actionTarget = action.target.lock();
        if (target && actionTarget.get() != target)
            continue;
        if (!selector.empty() && action.selector != selector)
            continue;
        action.events &= ~events;
    }
    // Entries go only when no event bit is left, and after the loop, so that erasing does not
    // disturb the iteration.
    std::erase_if(m_actions, [](const Action& action) { return !action.events; });
}

std::vector<std::string> Control::actionsForTargetForControlEvent(const Object* target, uint32_t event) const
{
    std::vector<std::string> selectors;
    for (auto& action : m_actions) {
        // Handler entries have an empty selector and are left out, though
        // actionCountForControlEvents counts them.
        if ((action.events & event) && action.target.lock().get() == target && !action.selector.empty())
            selectors.push_back(action.selector);
    }
    return selectors;
}

size_t Control::actionCountForControlEvents(uint32_t events) const
{
    return static_cast<size_t>(std::count_if(
        m_actions.begin(), m_actions.end(), [events](const Action& action) { return action.events & events; }));
}

void Control::sendActionsForControlEvents(uint32_t events)
{
    // Holds a reference to the control so that it outlives an action that drops its last other
    // owner.
    auto self = sharedAs<Control>();
    // A copy: an action may add or remove actions of this control.
    auto actions = m_actions;
    // An entry that matches several of the bits is still sent once. An action removed by an
    // earlier one in this loop still runs, as it is in the copy.
    for (auto& action : actions) {
        if (action.events & events)
            sendAction(action);
    }
}

void Control::sendAction(const Action& action)
{
    auto self = sharedAs<Control>();
    auto target = action.target.lock();
    // Without this check, an action whose target has died would go up the responder chain as if it
    // had been registered without one.
    if (action.hasTarget && !target)
        return;
    if (action.handler) {
        action.handler(self);
        return;
    }
    if (target) {
        platform::sendAction(action.selector, target, self);
        return;
    }
    // The search starts at the next responder, so the control itself is not asked.
    for (auto responder = nextResponder(); responder; responder = responder->nextResponder()) {
        if (responder->respondsToAction(action.selector)) {
            responder->performAction(action.selector, self);
            return;
        }
    }
    logFormat("No responder answers the action %@", action.selector);
}

void Control::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_isHighlighted == highlighted)
        return;
    m_isHighlighted = highlighted;
    stateDidChange();
}

// Combines the flags into one mask: a disabled and selected control gives 2 | 4 = 6. Button uses
// this value as the key into its maps.
uint32_t Control::state() const
{
    uint32_t state = ControlStateNormal;
    if (m_isHighlighted)
        state |= ControlStateHighlighted;
    if (!m_isEnabled)
        state |= ControlStateDisabled;
    if (m_isSelected)
        state |= ControlStateSelected;
    return state;
}

void Control::touchDown(Point point)
{
    if (!m_isEnabled || !isUserInteractionEnabled())
        return;
    auto self = sharedAs<Control>();
    // If the hook answers false, later moves are ignored, but the highlight set below still lets
    // touchUp or touchCancel finish the touch.
    m_isTracking = beginTrackingAt(point);
    m_isTouchInside = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchMoved(Point point)
{
    if (!m_isTracking)
        return;
    auto self = sharedAs<Control>();
    // Crossing the edge sends enter or exit first, then the drag event for the new side. A move
    // that stays on one side sends only the drag event.
    bool inside = pointInside(point);
    if (inside != m_isTouchInside)
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    m_isTouchInside = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
    m_isTracking = continueTrackingAt(point);
}

void Control::touchUp(Point point)
{
    if (!m_isTracking && !m_isHighlighted)
        return;
    auto self = sharedAs<Control>();
    bool inside = pointInside(point);
    // Tracking and highlight are cleared before the event goes out, so actions see the control
    // already released.
    m_isTracking = false;
    setHighlighted(false);
    endTrackingAt(point);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchCancel()
{
    if (!m_isTracking && !m_isHighlighted)
        return;
    auto self = sharedAs<Control>();
    m_isTracking = false;
    setHighlighted(false);
    cancelTracking();
    sendActionsForControlEvents(ControlEventTouchCancel);
}

// Runs the same path as a finger, so on a disabled control that is not highlighted both calls
// return early and nothing is sent.
void Control::tap()
{
    auto middle = Point { bounds().midX(), bounds().midY() };
    touchDown(middle);
    touchUp(middle);
}

bool Control::connectAction(const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector)
{
    // An unknown event name answers false and registers nothing.
    auto events = controlEventsFromName(event);
    if (!events)
        return false;
    addTargetActionForControlEvents(target, selector, *events);
    return true;
}

bool Control::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "enabled")
        setEnabled(coder.boolValue(value));
    else if (key == "selected")
        setSelected(coder.boolValue(value));
    else if (key == "highlighted")
        setHighlighted(coder.boolValue(value));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
