/*
 * Holds entries in a list ordered by when they were stored and finds a key by walking it, so
 * lookups and stores take time linear in the number of entries. The public methods take the one
 * mutex before touching the list, and `trimLocked` relies on its caller holding it. A lookup
 * leaves the order alone, so trimming goes by age of storing, not by use.
 */
#include "platform/foundation/Cache.h"

#include "platform/foundation/DiscardableContent.h"

namespace platform {

void Cache::setCountLimit(size_t limit)
{
    std::lock_guard lock(m_lock);
    m_countLimit = limit;
    trimLocked();
}

size_t Cache::countLimit() const
{
    std::lock_guard lock(m_lock);
    return m_countLimit;
}

size_t Cache::count() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

std::shared_ptr<Object> Cache::objectForKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->first != key)
            continue;
        auto object = entry->second;
        if (auto* discardable = dynamic_cast<DiscardableContent*>(object.get())) {
            if (!discardable->beginContentAccess()) {
                m_entries.erase(entry);
                return nullptr;
            }
            // The bracket only probes for content and closes before the object is handed out, so a
            // caller that needs the content to stay must begin its own access.
            discardable->endContentAccess();
        }
        return object;
    }
    return nullptr;
}

void Cache::setObjectForKey(std::shared_ptr<Object> object, const std::string& key)
{
    if (!object)
        return;
    std::lock_guard lock(m_lock);
    // The old entry goes first, so a key stands at most once and a replaced one moves to the back
    // as newest.
    m_entries.remove_if([&](auto& entry) { return entry.first == key; });
    m_entries.emplace_back(key, std::move(object));
    trimLocked();
}

void Cache::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    m_entries.remove_if([&](auto& entry) { return entry.first == key; });
}

void Cache::removeAllObjects()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

void Cache::discardContentIfPossible()
{
    std::lock_guard lock(m_lock);
    m_entries.remove_if([](auto& entry) {
        auto* discardable = dynamic_cast<DiscardableContent*>(entry.second.get());
        if (!discardable)
            return false;
        // Runs with the non-recursive mutex held, so an implementation must not call back into
        // this cache.
        discardable->discardContentIfPossible();
        return discardable->isContentDiscarded();
    });
}

void Cache::trimLocked()
{
    while (m_countLimit && m_entries.size() > m_countLimit)
        m_entries.pop_front();
}

} // namespace platform
