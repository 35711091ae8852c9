#pragma once

#include "platform/base/Object.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// An in-memory cache of objects by text key. With a count limit, adding beyond it drops the
// entries added longest ago. Objects that implement `DiscardableContent` are asked whether their
// content is still there whenever they are looked up; discarded ones are forgotten. Thread-safe.
class Cache {
public:
    // 0 means no limit.
    void setCountLimit(size_t);
    size_t countLimit() const;
    size_t count() const;

    std::shared_ptr<Object> objectForKey(const std::string& key);
    void setObjectForKey(std::shared_ptr<Object>, const std::string& key); // setObject:forKey:
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    // Memory pressure: discardable objects are asked to discard, and those that did are dropped.
    void discardContentIfPossible();

private:
    void trimLocked();
    mutable std::mutex m_lock;
    size_t m_countLimit { 0 };
    // Oldest first.
    std::list<std::pair<std::string, std::shared_ptr<Object>>> m_entries;
};

} // namespace platform
