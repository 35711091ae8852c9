#pragma once

#include "platform/base/KeyedHash.h"

#include <algorithm>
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
// The index is one flat table probed in order (at most half full), holding each key's hash and its
// place in the list: a look-up reads one stretch of memory instead of chasing list nodes, which
// keeps large maps as quick per key as small ones. Most maps of a document hold a key or two (one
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
        if (m_slots.empty() && size() < kMaximumScannedEntries) {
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
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        size_t hash = hashOf(key);
        auto& slot = m_slots[slotFor(key, hash)];
        if (slot.position)
            return m_entries[slot.position - 1].second;
        m_entries.emplace_back(std::string(key), Value {});
        slot = { hash, m_entries.size() };
        return m_entries.back().second;
    }

    // Nothing when the key is absent.
    const Value* find(std::string_view key) const
    {
        if (m_slots.empty()) {
            size_t position = scan(key);
            return position ? &entryAt(position - 1).second : nullptr;
        }
        auto& slot = m_slots[slotFor(key, hashOf(key))];
        return slot.position ? &m_entries[slot.position - 1].second : nullptr;
    }

    size_t size() const { return m_only ? 1 : m_entries.size(); }
    bool empty() const { return size() == 0; }
    const Entry& operator[](size_t position) const { return entryAt(position); }
    const Entry* begin() const { return m_only ? &*m_only : m_entries.data(); }
    const Entry* end() const { return begin() + size(); }

private:
    // Maps up to this size have no index.
    static constexpr size_t kMaximumScannedEntries = 8;

    struct Slot {
        size_t hash { 0 };
        // The entry's place in the list plus one; 0 for an empty slot.
        size_t position { 0 };
    };

    static size_t hashOf(std::string_view key) { return platform::keyedHash(key); }

    // The slot that holds the key, or the empty slot where it belongs.
    size_t slotFor(std::string_view key, size_t hash) const
    {
        size_t mask = m_slots.size() - 1;
        for (size_t index = hash & mask;; index = (index + 1) & mask) {
            auto& slot = m_slots[index];
            if (!slot.position || (slot.hash == hash && m_entries[slot.position - 1].first == key))
                return index;
        }
    }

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

    // Doubles the index, or makes the first one from the scanned entries.
    void grow()
    {
        std::vector<Slot> slots(std::max<size_t>(32, m_slots.size() * 2));
        size_t mask = slots.size() - 1;
        auto place = [&](const Slot& slot) {
            size_t index = slot.hash & mask;
            while (slots[index].position)
                index = (index + 1) & mask;
            slots[index] = slot;
        };
        if (m_slots.empty()) {
            for (size_t position = 0; position < m_entries.size(); ++position)
                place({ hashOf(m_entries[position].first), position + 1 });
        }
        for (auto& slot : m_slots) {
            if (slot.position)
                place(slot);
        }
        m_slots = std::move(slots);
    }

    // The entry of a map of one key; the list holds the entries of every larger map.
    std::optional<Entry> m_only;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
};
