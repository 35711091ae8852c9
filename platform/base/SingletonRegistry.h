#pragma once

#include "platform/base/Check.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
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

// The one instance of T, made by `make` exactly once however many threads ask at first: the others
// wait for it. `Tag` separates two singletons of one type. `make` may reach other singletons but
// never this one (a constructor that asks for its own instance stops the program with a check
// rather than waiting for itself for ever), and the caller holds no lock: a thread waiting here for
// the instance must not hold what `make` needs. A test reset starts a new generation, made afresh.
template <typename T, typename Tag = T>
std::shared_ptr<T> singletonMadeOnce(const std::function<std::shared_ptr<T>()>& make)
{
    struct Generation {
        std::once_flag once;
        std::shared_ptr<T> instance;
    };
    struct Slot {
        std::mutex lock;
        std::shared_ptr<Generation> current;
        bool hasResetHook { false };
    };
    static Slot* slot = new Slot;
    std::shared_ptr<Generation> generation;
    bool needsResetHook = false;
    {
        std::lock_guard lock(slot->lock);
        if (!slot->current)
            slot->current = std::make_shared<Generation>();
        generation = slot->current;
        needsResetHook = !std::exchange(slot->hasResetHook, true);
    }
    if (needsResetHook) {
        SingletonRegistry::shared().addResetHook([] {
            // The old instance goes outside the lock: its destructor may reach other singletons.
            std::shared_ptr<Generation> old;
            std::lock_guard lock(slot->lock);
            old.swap(slot->current);
        });
    }
    static thread_local bool isMakingHere = false;
    PLATFORM_CHECK(!isMakingHere);
    std::call_once(generation->once, [&] {
        isMakingHere = true;
        struct Done {
            ~Done() { isMakingHere = false; }
        } done;
        generation->instance = make();
    });
    return generation->instance;
}

} // namespace platform
