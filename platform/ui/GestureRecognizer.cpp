/*
 * Holds the part of gesture handling that recognizers share: a list of weak targets, the location,
 * and a small state machine. Subclasses call setState, which sends the actions and puts the
 * recognizer back to Possible once a gesture is over.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/LayoutCoder.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace platform {

void GestureRecognizer::setEnabled(bool enabled)
{
    // Stored before the cancel below, so reset() already sees the recognizer disabled. Cancelling
    // a running gesture sends no action.
    m_isEnabled = enabled;
    if (!enabled && (m_state == State::Began || m_state == State::Changed))
        setState(State::Cancelled);
}

void GestureRecognizer::addTargetAction(const std::weak_ptr<Object>& target, const std::string& selector)
{
    m_targets.push_back({ target, selector });
}

void GestureRecognizer::removeTargetAction(const Object* target, const std::string& selector)
{
    // A null target matches any target and an empty selector any selector, so passing both empties
    // the list. An entry whose object has died matches only a null target.
    std::erase_if(m_targets, [&](const Target& t) {
        return (!target || t.object.lock().get() == target) && (selector.empty() || t.selector == selector);
    });
}

Point GestureRecognizer::locationInView(const View* other) const
{
    auto view = m_view.lock();
    if (!view)
        return m_location;
    return view->convertPointToView(m_location, other);
}

bool GestureRecognizer::connectAction(
    const std::string&, const std::weak_ptr<Object>& target, const std::string& selector)
{
    addTargetAction(target, selector);
    return true;
}

bool GestureRecognizer::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "enabled") {
        setEnabled(coder.boolValue(value));
        return true;
    }
    return false;
}

bool GestureRecognizer::canRecognize() const
{
    auto view = m_view.lock();
    if (!m_isEnabled || !view)
        return false;
    // Walks from the view up through its ancestors, since one hidden, almost transparent or
    // non-interactive view on the way is enough to block the gesture.
    for (auto* v = view.get(); v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() < 0.01 || !v->isUserInteractionEnabled())
            return false;
    }
    return true;
}

void GestureRecognizer::setState(State state)
{
    m_state = state;
    if (state == State::Began || state == State::Changed || state == State::Ended) {
        auto self = sharedAs<GestureRecognizer>();
        // Sends from a copy, so an action may add or remove targets without upsetting the loop.
        auto targets = m_targets;
        for (auto& target : targets) {
            if (auto object = target.object.lock())
                sendAction(target.selector, object, self);
        }
    }
    // Runs after the sends, so during an action state() still reads Ended; afterwards the
    // recognizer is ready for a new gesture.
    if (state == State::Ended || state == State::Cancelled || state == State::Failed) {
        m_state = State::Possible;
        reset();
    }
}

} // namespace platform
