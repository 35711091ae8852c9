/*
 * Keeps reset hooks under one lock and runs them newest first.
 */
#include "platform/base/SingletonRegistry.h"

namespace platform {

SingletonRegistry& SingletonRegistry::shared()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static SingletonRegistry* registry = new SingletonRegistry;
    return *registry;
}

void SingletonRegistry::addResetHook(std::function<void()> hook)
{
    std::lock_guard lock(m_lock);
    m_hooks.push_back(std::move(hook));
}

bool SingletonRegistry::hasResetForTesting()
{
    std::lock_guard lock(m_lock);
    return m_hasReset;
}

void SingletonRegistry::resetAllForTesting()
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_lock);
        m_hasReset = true;
        // Hooks run from a copy, unlocked, so one may call back into the registry.
        hooks = m_hooks;
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}

} // namespace platform
