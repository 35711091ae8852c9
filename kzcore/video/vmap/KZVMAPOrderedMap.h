#pragma once

#include "platform/base/KeyedHash.h"
#include "platform/base/KeyedHashIndex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A map from text keys that keeps its keys in the order they first came. Documents fill these maps
// one entry at a time (impression ids, tracking event names, stream parameters), so a key is found
// through a hash index rather than a scan, and reading a document stays linear in its size.
//
// The index is the platform's `KeyedHashIndex`, one flat table of places in the list: a look-up
// reads one stretch of memory instead of chasing list nodes, which keeps large maps as quick per key
// as small ones. Most maps of a document hold a key or two (one
// impression id, one tracking event name per ad): those are scanned and get no index at all, so an
// ad of a large pod costs no more memory than one of a small pod. A map of one key keeps its entry in
// itself rather than in a list block of its own.
//
// The keys come from the downloaded document, so they are hashed under this process's secret key:
// a document whose keys were chosen to collide under a hash with a fixed seed would otherwise make
// every look-up walk all the keys before it.
template <typename Value> class KZVMAPOrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    // The value under the key, made empty (at the end of the order) when the key is new.
    Value& valueForKey(std::string_view key)
    {
        if (m_index.isEmpty() && size() < kMaximumScannedEntries) {
            if (size_t position = scan(key))
                return entryAt(position - 1).second;
            if (!m_only && m_entries.empty())
                return m_only.emplace(std::string(key), Value {}).second;
            if (m_only) {
                m_entries.reserve(2);
                m_entries.push_back(std::move(*m_only));
                m_only.reset();
            }
            return m_entries.emplace_back(std::string(key), Value {}).second;
        }
        if (m_index.isEmpty())
            m_index.rebuild(m_entries.size(), [&](size_t place) { return hashOf(m_entries[place].first); });
        size_t place = m_index.findOrAdd(
            hashOf(key), m_entries.size(), [&](size_t place) { return m_entries[place].first == key; });
        if (place != platform::KeyedHashIndex::kMissing)
            return m_entries[place].second;
        return m_entries.emplace_back(std::string(key), Value {}).second;
    }

    // Nothing when the key is absent.
    const Value* find(std::string_view key) const
    {
        if (m_index.isEmpty()) {
            size_t position = scan(key);
            return position ? &entryAt(position - 1).second : nullptr;
        }
        size_t place = m_index.find(hashOf(key), [&](size_t place) { return m_entries[place].first == key; });
        return place == platform::KeyedHashIndex::kMissing ? nullptr : &m_entries[place].second;
    }

    size_t size() const { return m_only ? 1 : m_entries.size(); }
    bool empty() const { return size() == 0; }
    const Entry& operator[](size_t position) const { return entryAt(position); }
    const Entry* begin() const { return m_only ? &*m_only : m_entries.data(); }
    const Entry* end() const { return begin() + size(); }

private:
    // Maps up to this size have no index.
    static constexpr size_t kMaximumScannedEntries = 8;

    static uint64_t hashOf(std::string_view key) { return platform::keyedHash(key); }

    const Entry& entryAt(size_t position) const { return begin()[position]; }
    Entry& entryAt(size_t position) { return (m_only ? &*m_only : m_entries.data())[position]; }

    // The key's place in the list plus one; 0 when it is absent.
    size_t scan(std::string_view key) const
    {
        for (size_t position = 0; position < size(); ++position) {
            if (entryAt(position).first == key)
                return position + 1;
        }
        return 0;
    }

    // The entry of a map of one key; the list holds the entries of every larger map.
    std::optional<Entry> m_only;
    std::vector<Entry> m_entries;
    platform::KeyedHashIndex m_index;
};
