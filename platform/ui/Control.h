#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The events a control sends actions for, with the platform's values.
enum ControlEvents : uint32_t {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// The states a control draws itself in; a control's state is a combination.
enum ControlState : uint32_t {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

// The event named in a layout file ("touchUpInside", "valueChanged", "editingChanged", ...).
std::optional<uint32_t> controlEventsFromName(const std::string&);

// A view that sends actions to targets when the user works it. A target is not kept alive; an
// action to a target that is gone is dropped. An action with no target goes up the responder
// chain to the first responder that answers it.
class Control : public View {
    PLATFORM_OBJECT(Control, View)
public:
    using ActionHandler = std::function<void(const std::shared_ptr<Control>& sender)>;

    Control() = default;
    explicit Control(const Rect& frame)
        : View(frame)
    {
    }

    // A target and the name of its action, as layout files and the platform connect them.
    void addTargetActionForControlEvents(const std::weak_ptr<Object>& target, const std::string& selector,
        uint32_t events); // addTarget:action:forControlEvents:
    // A target and a callable: the callable runs only while the target lives.
    void addTargetActionForControlEvents(const std::weak_ptr<Object>& target, ActionHandler, uint32_t events);
    // Removes the target's actions (every action with an empty selector) for the events.
    void removeTargetActionForControlEvents(const Object* target, const std::string& selector,
        uint32_t events); // removeTarget:action:forControlEvents:
    // The selectors the target gets for one event.
    std::vector<std::string> actionsForTargetForControlEvent(
        const Object* target, uint32_t event) const; // actionsForTarget:forControlEvent:
    size_t actionCountForControlEvents(uint32_t events) const;

    // Sends every action registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(uint32_t events);

    bool isEnabled() const { return m_isEnabled; }
    virtual void setEnabled(bool);
    bool isSelected() const { return m_isSelected; }
    virtual void setSelected(bool);
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void setHighlighted(bool);
    uint32_t state() const;
    bool isTracking() const { return m_isTracking; }

    // Touches as the screen driver delivers them, in this control's coordinates. A touch that
    // ends inside sends touch-up-inside, outside touch-up-outside. Subclasses react in the hooks.
    void touchDown(Point);
    void touchMoved(Point);
    void touchUp(Point);
    void touchCancel();
    // A tap in the middle of the control, as a finger would.
    void tap();

    bool connectAction(
        const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector) override;
    // enabled, selected, highlighted.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    virtual bool beginTrackingAt(Point) { return true; }
    virtual bool continueTrackingAt(Point) { return true; }
    virtual void endTrackingAt(Point) { }
    virtual void cancelTracking() { }
    // Called when the state changed so the control can redraw.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Action {
        std::weak_ptr<Object> target;
        bool hasTarget { false };
        std::string selector;
        ActionHandler handler;
        uint32_t events { 0 };
    };
    void sendAction(const Action&);

    std::vector<Action> m_actions;
    bool m_isEnabled { true };
    bool m_isSelected { false };
    bool m_isHighlighted { false };
    bool m_isTracking { false };
    bool m_isTouchInside { false };
};

} // namespace platform
