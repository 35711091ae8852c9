#pragma once

#include "platform/base/KeyedHash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A map from 64-bit keys to 64-bit indexes in one flat array (open addressing, linear probing), for
// writers that look a key up for nearly every object they write: no allocation per entry, and a
// look-up is, mostly, one probe. The keys can be numbers from a document (a list written out of a
// downloaded one), so they are hashed under the process's secret key: a mix with fixed constants can
// be undone, and a document could pick numbers that all land on one slot.
class IndexTable {
public:
    static constexpr uint64_t kMissing = ~uint64_t(0);

    uint64_t find(uint64_t key) const
    {
        if (m_slots.empty())
            return kMissing;
        for (size_t i = slotFor(key);; i = (i + 1) & (m_slots.size() - 1)) {
            auto& slot = m_slots[i];
            if (slot.index == kMissing || slot.key == key)
                return slot.index;
        }
    }

    // Takes a key that is not in the table yet.
    void insert(uint64_t key, uint64_t index)
    {
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            grow();
        for (size_t i = slotFor(key);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].index == kMissing) {
                m_slots[i] = { key, index };
                ++m_size;
                return;
            }
        }
    }

    // The index kept for `key`, or the one `make()` answers, kept from then on.
    template <typename Make> uint64_t findOrInsert(uint64_t key, Make make)
    {
        uint64_t index = find(key);
        if (index == kMissing) {
            index = make();
            insert(key, index);
        }
        return index;
    }

private:
    struct Slot {
        uint64_t key { 0 };
        uint64_t index { kMissing };
    };

    size_t slotFor(uint64_t key) const { return static_cast<size_t>(keyedHashOfWord(key) & (m_slots.size() - 1)); }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot {});
        m_size = 0;
        for (auto& slot : old) {
            if (slot.index != kMissing)
                insert(slot.key, slot.index);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_size { 0 };
};

} // namespace platform
