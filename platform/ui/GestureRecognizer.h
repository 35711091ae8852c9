#pragma once

#include "platform/base/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Connectable.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

// Turns touches on a view into one gesture and sends its actions to its targets. The touch driver
// (tests, the command line) feeds recognizers through their subclasses' operations.
class GestureRecognizer : public Object, public Connectable {
    PLATFORM_OBJECT(GestureRecognizer, Object)
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;

    GestureRecognizer() = default;

    std::shared_ptr<View> view() const { return m_view.lock(); }
    State state() const { return m_state; }
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool);

    // Targets are not kept alive by the recognizer.
    void addTargetAction(const std::weak_ptr<Object>& target, const std::string& selector); // addTarget:action:
    void removeTargetAction(const Object* target, const std::string& selector); // removeTarget:action:
    size_t targetCount() const { return m_targets.size(); }

    // Where the gesture is, in another view's coordinates (nullptr: the window's).
    Point locationInView(const View*) const; // locationInView:

    bool connectAction(
        const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector) override;
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    // True when the recognizer can take a gesture now: enabled, on a visible, interactive view.
    bool canRecognize() const;
    // Moves to a state; Began, Changed and Ended (recognized) send the actions.
    void setState(State);
    void setLocation(Point inView) { m_location = inView; }
    virtual void reset() { }

private:
    friend class View;
    void setView(const std::weak_ptr<View>& view) { m_view = view; }

    struct Target {
        std::weak_ptr<Object> object;
        std::string selector;
    };
    std::weak_ptr<View> m_view;
    std::vector<Target> m_targets;
    Point m_location;
    State m_state { State::Possible };
    bool m_isEnabled { true };
};

} // namespace platform
