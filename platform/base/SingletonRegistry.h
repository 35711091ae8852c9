#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Singletons live for the whole process. Tests start each case afresh through this registry: every
// singleton and every settable fact (locale, zone, device) adds a hook that puts it back as new.
class SingletonRegistry {
public:
    static SingletonRegistry& shared();

    // Hooks run newest first on each reset; they stay registered.
    void addResetHook(std::function<void()>);
    void resetAllForTesting();
    // True once a test has reset the registry: what is made from then on should start from the
    // tests' ground at once, not only after the next reset.
    bool hasResetForTesting();

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_hooks;
    bool m_hasReset { false };
};

// The one instance of T, made by `make` on first use; thread-safe. `Tag` separates two singletons
// of one type.
template <typename T, typename Tag = T> std::shared_ptr<T> singleton(const std::function<std::shared_ptr<T>()>& make)
{
    struct Slot {
        std::mutex lock;
        std::shared_ptr<T> instance;
        bool hasResetHook { false };
    };
    static Slot* slot = new Slot;
    std::shared_ptr<T> created;
    {
        std::lock_guard lock(slot->lock);
        if (slot->instance)
            return slot->instance;
        if (!slot->hasResetHook) {
            slot->hasResetHook = true;
            SingletonRegistry::shared().addResetHook([] {
                std::shared_ptr<T> old;
                std::lock_guard lock(slot->lock);
                old.swap(slot->instance);
            });
        }
    }
    // Made outside the lock, so a constructor may reach other singletons; the first one stored wins.
    created = make();
    std::lock_guard lock(slot->lock);
    if (!slot->instance)
        slot->instance = std::move(created);
    return slot->instance;
}

} // namespace platform
