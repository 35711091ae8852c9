/*
 * Keeps an object's outlet setters and actions in two maps keyed by name, so that names from a
 * layout file can be turned into calls. Registration fills the maps; setOutlet and performAction
 * look a name up and answer false if it is not there. The free sendAction finds the Connectable
 * side of a target by dynamic cast and runs the action on it.
 */
#include "platform/ui/Connectable.h"

#include "platform/base/Log.h"

namespace platform {

bool Connectable::connectAction(const std::string&, const std::weak_ptr<Object>&, const std::string&) { return false; }

bool Connectable::setOutlet(const std::string& name, const std::shared_ptr<Object>& object)
{
    auto found = m_outlets.find(name);
    if (found == m_outlets.end())
        return false;
    return found->second(object);
}

std::vector<std::string> Connectable::outletNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, setter] : m_outlets)
        names.push_back(name);
    return names;
}

bool Connectable::performAction(const std::string& selector, const std::shared_ptr<Object>& sender)
{
    auto found = m_actions.find(selector);
    if (found == m_actions.end())
        return false;
    // A copy: the action may replace this object's actions while it runs.
    auto action = found->second;
    action(sender);
    return true;
}

void Connectable::registerOutletSetter(
    const std::string& name, std::function<bool(const std::shared_ptr<Object>&)> setter)
{
    // Registering a name again replaces the earlier setter, so the last registration wins.
    m_outlets[name] = std::move(setter);
}

void Connectable::registerAction(
    const std::string& selector, std::function<void(const std::shared_ptr<Object>&)> action)
{
    m_actions[selector] = std::move(action);
}

bool sendAction(
    const std::string& selector, const std::shared_ptr<Object>& target, const std::shared_ptr<Object>& sender)
{
    auto* connectable = dynamic_cast<Connectable*>(target.get());
    if (connectable && connectable->performAction(selector, sender))
        return true;
    // A null target also answers false, but without a log line.
    if (target)
        logFormat("%@ does not answer the action %@", target->className(), selector);
    return false;
}

} // namespace platform
