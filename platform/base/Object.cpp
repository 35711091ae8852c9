/*
 * Keeps one table from class name to superclass name and factory, and answers creation and
 * ancestry questions from it. PLATFORM_OBJECT fills it during static initialisation. Ancestry is
 * followed by name when asked, so a class may be registered before its superclass. The mutex is
 * not recursive, so a method that builds on another calls it with the lock released.
 */
#include "platform/base/Object.h"

#include <algorithm>
#include <cstdio>

namespace platform {

ClassRegistry& ClassRegistry::shared()
{
    // Made on first use, since registrations in other translation units may run in any order.
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

bool ClassRegistry::registerClass(const std::string& name, const std::string& superclassName, Factory factory)
{
    std::lock_guard lock(m_lock);
    // A later registration under the same name replaces the earlier one.
    m_classes[name] = Entry { superclassName, std::move(factory) };
    return true;
}

bool ClassRegistry::isRegistered(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    return name == Object::staticClassName() || m_classes.count(name);
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const
{
    Factory factory;
    {
        std::lock_guard lock(m_lock);
        auto it = m_classes.find(name);
        if (it == m_classes.end())
            return name == Object::staticClassName() ? std::make_shared<Object>() : nullptr;
        // Copied out so that the factory runs unlocked: a constructor may then use the registry
        // itself.
        factory = it->second.factory;
    }
    return factory ? factory() : nullptr;
}

ClassRegistry::Factory ClassRegistry::factory(std::string_view name) const
{
    std::lock_guard lock(m_lock);
    auto it = m_classes.find(std::string(name));
    return it == m_classes.end() ? Factory() : it->second.factory;
}

std::optional<std::string> ClassRegistry::superclassName(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    auto it = m_classes.find(name);
    if (it == m_classes.end())
        return std::nullopt;
    return it->second.superclassName;
}

std::vector<std::string> ClassRegistry::classChain(const std::string& name) const
{
    std::vector<std::string> chain { name };
    std::string current = name;
    // The bound guards against a cycle made by two registrations naming each other.
    while (chain.size() < 64) {
        auto super = superclassName(current);
        if (!super || super->empty() || *super == current)
            break;
        chain.push_back(*super);
        current = *super;
    }
    // An unknown name yields itself and the root. Two classes naming each other stop at 64
    // entries, and the root makes 65.
    if (chain.back() != Object::staticClassName())
        chain.push_back(Object::staticClassName());
    return chain;
}

bool ClassRegistry::isSubclass(const std::string& name, const std::string& ancestor) const
{
    // The chain starts with the class, so a class counts as its own subclass.
    for (auto& c : classChain(name)) {
        if (c == ancestor)
            return true;
    }
    return false;
}

std::vector<std::string> ClassRegistry::subclassesOf(const std::string& ancestor) const
{
    std::vector<std::string> names;
    {
        std::lock_guard lock(m_lock);
        for (auto& [name, entry] : m_classes)
            names.push_back(name);
    }
    // Filtered after the lock is released, because isSubclass takes it again for each step of the
    // chain.
    std::erase_if(names, [&](const std::string& name) { return name == ancestor || !isSubclass(name, ancestor); });
    std::sort(names.begin(), names.end());
    return names;
}

std::string Object::description() const
{
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}

bool Object::isKindOfClass(const std::string& name) const
{
    // className is virtual, so this tests the object's dynamic class.
    return ClassRegistry::shared().isSubclass(className(), name);
}

} // namespace platform
