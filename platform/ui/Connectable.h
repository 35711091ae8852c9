#pragma once

#include "platform/base/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class LayoutCoder;
class Value;

// What a layout file can do with an object: set its properties, connect its outlets (named
// references to other objects) and actions (operation names such as "buttonPressed:" that a
// control or recognizer sends), and the two hooks of loading. Classes declare their outlets and
// actions once, in their constructor, with registerOutlet and registerAction.
class Connectable {
public:
    Connectable() = default;
    virtual ~Connectable() = default;
    Connectable(const Connectable&) = delete;
    Connectable& operator=(const Connectable&) = delete;

    // Runs while the layout is being loaded, as soon as this object's own properties and subviews
    // are set and before any outlet or action is connected.
    virtual void initWithCoder(const LayoutCoder&) { }
    // Runs after every object of the layout is made and every outlet and action is connected.
    virtual void awakeFromNib() { }
    // One property of the layout file; answers false for a key the class does not know.
    virtual bool setLayoutProperty(const std::string&, const Value&, const LayoutCoder&) { return false; }
    // Makes this object send `selector` to `target` on `event` (controls by event; recognizers
    // whenever they fire). Answers false when this object sends no actions.
    virtual bool connectAction(
        const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector);

    bool hasOutlet(const std::string& name) const { return m_outlets.contains(name); }
    // Answers false for an unknown outlet or an object of the wrong class.
    bool setOutlet(const std::string& name, const std::shared_ptr<Object>&);
    std::vector<std::string> outletNames() const;

    bool respondsToAction(const std::string& selector) const { return m_actions.contains(selector); }
    // Answers false when this object has no such action.
    bool performAction(const std::string& selector, const std::shared_ptr<Object>& sender);

protected:
    template <typename T> void registerOutlet(const std::string& name, std::shared_ptr<T>& slot)
    {
        registerOutletSetter(name, [&slot](const std::shared_ptr<Object>& object) {
            auto typed = std::dynamic_pointer_cast<T>(object);
            if (object && !typed)
                return false;
            slot = std::move(typed);
            return true;
        });
    }
    template <typename T> void registerOutlet(const std::string& name, std::weak_ptr<T>& slot)
    {
        registerOutletSetter(name, [&slot](const std::shared_ptr<Object>& object) {
            auto typed = std::dynamic_pointer_cast<T>(object);
            if (object && !typed)
                return false;
            slot = typed;
            return true;
        });
    }
    // An outlet collection: each connection adds one object.
    template <typename T> void registerOutlet(const std::string& name, std::vector<std::shared_ptr<T>>& slot)
    {
        registerOutletSetter(name, [&slot](const std::shared_ptr<Object>& object) {
            auto typed = std::dynamic_pointer_cast<T>(object);
            if (!typed)
                return false;
            slot.push_back(std::move(typed));
            return true;
        });
    }
    void registerOutletSetter(const std::string& name, std::function<bool(const std::shared_ptr<Object>&)>);
    void registerAction(const std::string& selector, std::function<void(const std::shared_ptr<Object>& sender)>);

private:
    std::map<std::string, std::function<bool(const std::shared_ptr<Object>&)>> m_outlets;
    std::map<std::string, std::function<void(const std::shared_ptr<Object>&)>> m_actions;
};

// Sends an action the way controls and recognizers do. A target that does not answer the action
// gets nothing, and the miss is logged; answers whether the action ran.
bool sendAction(
    const std::string& selector, const std::shared_ptr<Object>& target, const std::shared_ptr<Object>& sender);

} // namespace platform
