#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Observers keyed by an identity the owner chooses (usually the observing object's address).
// Observers may add or remove themselves or others while being notified: a removed observer is
// not called again, even later in the same round, and one added during a round waits for the next.
template <typename... Args> class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    void add(const void* observer, Callback callback)
    {
        auto entry = std::make_shared<Entry>(Entry { observer, std::move(callback), true });
        std::lock_guard lock(m_lock);
        m_entries.push_back(std::move(entry));
    }

    // Removes every callback that `observer` added.
    void remove(const void* observer)
    {
        std::vector<std::shared_ptr<Entry>> removed;
        std::lock_guard lock(m_lock);
        for (auto& entry : m_entries) {
            if (entry->observer == observer) {
                entry->isAlive = false;
                removed.push_back(entry);
            }
        }
        std::erase_if(m_entries, [](auto& entry) { return !entry->isAlive; });
    }

    bool contains(const void* observer) const
    {
        std::lock_guard lock(m_lock);
        return std::any_of(m_entries.begin(), m_entries.end(), [&](auto& e) { return e->observer == observer; });
    }

    size_t size() const
    {
        std::lock_guard lock(m_lock);
        return m_entries.size();
    }

    void clear()
    {
        std::lock_guard lock(m_lock);
        for (auto& entry : m_entries)
            entry->isAlive = false;
        m_entries.clear();
    }

    void notify(Args... args) const
    {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard lock(m_lock);
            snapshot = m_entries;
        }
        for (auto& entry : snapshot) {
            Callback callback;
            {
                std::lock_guard lock(m_lock);
                if (!entry->isAlive)
                    continue;
                callback = entry->callback;
            }
            callback(args...);
        }
    }

private:
    struct Entry {
        const void* observer;
        Callback callback;
        bool isAlive;
    };
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// A property whose changes can be watched, standing in for key-value observation.
template <typename T> class Observable {
public:
    Observable() = default;
    explicit Observable(T value)
        : m_value(std::move(value))
    {
    }

    T get() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }

    // Every set is announced, equal or not, as the platform does.
    void set(T value)
    {
        T old;
        {
            std::lock_guard lock(m_lock);
            old = std::exchange(m_value, value);
        }
        m_observers.notify(old, value);
    }

    void addObserver(const void* observer, std::function<void(const T& oldValue, const T& newValue)> callback)
    {
        m_observers.add(observer, std::move(callback));
    }
    void removeObserver(const void* observer) { m_observers.remove(observer); }
    size_t observerCount() const { return m_observers.size(); }

private:
    mutable std::mutex m_lock;
    T m_value {};
    ObserverList<const T&, const T&> m_observers;
};

} // namespace platform
