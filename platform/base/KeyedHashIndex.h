#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The index of a list of keyed entries that its owner keeps in the order they came (a dictionary
// read from a document, the ids of a downloaded ad): it finds an entry's place in the list by the
// hash of its key, so that filling a list of n keys costs n look-ups rather than n scans.
//
// The owners hash keys from outside with `keyedHash`, under this process's secret key, so that no
// document can choose keys that all land on one place of the table. The table is flat and probed in
// order, at most half full; a slot holds 32 bits of its key's hash beside the place, so a probe
// compares keys only when their hashes agree and resizing the table hashes nothing again. Places are
// below 2^32 - 1: a list of more entries would not fit in memory anyway.
//
// The table follows its entries down as well as up: when removals leave it an eighth full it is
// placed again in a quarter of its size or less, so a list that once held a million entries and now
// holds forty costs forty entries' worth to walk, copy or renumber. Growing takes the entries to a
// fill between a quarter and a half, and shrinking to at most a quarter, so neither follows the other
// until the entries have about doubled or halved, and both cost a few operations a change.
class KeyedHashIndex {
public:
    static constexpr size_t kMissing = ~size_t { 0 };

    bool isEmpty() const { return m_slots.empty(); }
    // Forgets every entry and gives the table's memory back.
    void clear()
    {
        m_slots = std::vector<Slot>();
        m_count = 0;
    }
    // The slots of the table: at least twice the entries, and after a removal fewer than eight times
    // as many (or the smallest table).
    size_t slotCount() const { return m_slots.size(); }

    // The place of the entry under `hash` for which `matches(place)` holds; kMissing when none does.
    template <typename Matches> size_t find(uint64_t hash, const Matches& matches) const
    {
        if (m_slots.empty())
            return kMissing;
        auto tag = static_cast<uint32_t>(hash);
        size_t mask = m_slots.size() - 1;
        for (size_t index = tag & mask;; index = (index + 1) & mask) {
            auto& slot = m_slots[index];
            if (!slot.place)
                return kMissing;
            if (slot.tag == tag && matches(slot.place - 1))
                return slot.place - 1;
        }
    }

    // `find`, and when nothing matches, indexes `place` under `hash` and answers kMissing.
    template <typename Matches> size_t findOrAdd(uint64_t hash, size_t place, const Matches& matches)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow((m_count + 1) * 2);
        auto tag = static_cast<uint32_t>(hash);
        size_t mask = m_slots.size() - 1;
        for (size_t index = tag & mask;; index = (index + 1) & mask) {
            auto& slot = m_slots[index];
            if (!slot.place) {
                slot = { tag, static_cast<uint32_t>(place + 1) };
                ++m_count;
                return kMissing;
            }
            if (slot.tag == tag && matches(slot.place - 1))
                return slot.place - 1;
        }
    }

    // Indexes `place` under `hash`, for a key the caller knows is not indexed yet.
    void add(uint64_t hash, size_t place)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow((m_count + 1) * 2);
        put({ static_cast<uint32_t>(hash), static_cast<uint32_t>(place + 1) });
        ++m_count;
    }

    // Indexes the places 0..count-1 afresh, whose keys the caller knows to be all different;
    // `hashAt(place)` gives the hash of a place's key.
    template <typename HashAt> void rebuild(size_t count, const HashAt& hashAt)
    {
        clear();
        grow(count * 2);
        for (size_t place = 0; place < count; ++place)
            put({ static_cast<uint32_t>(hashAt(place)), static_cast<uint32_t>(place + 1) });
        m_count = count;
    }

    // Forgets the entry at `place`, indexed under `hash`. The entries probed past it move back to
    // where a look-up finds them without it, so a removal leaves no marker behind and costs a few
    // slots.
    void erase(uint64_t hash, size_t place)
    {
        if (m_slots.empty())
            return;
        size_t mask = m_slots.size() - 1;
        auto wanted = static_cast<uint32_t>(place + 1);
        size_t hole = static_cast<uint32_t>(hash) & mask;
        while (m_slots[hole].place != wanted) {
            if (!m_slots[hole].place)
                return;
            hole = (hole + 1) & mask;
        }
        for (size_t next = (hole + 1) & mask; m_slots[next].place; next = (next + 1) & mask) {
            // A slot may fill the hole when its probe passes there: its home lies before the hole.
            size_t home = m_slots[next].tag & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot {};
        --m_count;
        if (m_count * 8 <= m_slots.size() && m_slots.size() > kSmallestSize)
            resize(sizeFor(m_count * 4));
    }

    // Gives every indexed entry the place `newPlace(place)`, for an owner that closed the gaps of its
    // list; the slots stay where they are, so nothing is hashed again.
    template <typename NewPlace> void renumber(const NewPlace& newPlace)
    {
        for (auto& slot : m_slots) {
            if (slot.place)
                slot.place = static_cast<uint32_t>(newPlace(slot.place - 1) + 1);
        }
    }

    // Room for `count` entries before the table grows.
    void reserve(size_t count)
    {
        if (count * 2 > m_slots.size())
            grow(count * 2);
    }

    // The most slots a look-up of an indexed key reads: a few dozen at most when the hashes spread the
    // keys over the table, and as many as there are keys when they all share one place.
    size_t longestProbe() const
    {
        size_t longest = 0;
        size_t mask = m_slots.size() - 1;
        for (size_t index = 0; index < m_slots.size(); ++index) {
            if (m_slots[index].place)
                longest = std::max(longest, ((index - (m_slots[index].tag & mask)) & mask) + 1);
        }
        return longest;
    }

private:
    struct Slot {
        uint32_t tag { 0 };
        // The place in the list plus one; 0 for a free slot.
        uint32_t place { 0 };
    };

    static constexpr size_t kSmallestSize = 64;

    void put(Slot slot)
    {
        size_t mask = m_slots.size() - 1;
        size_t index = slot.tag & mask;
        while (m_slots[index].place)
            index = (index + 1) & mask;
        m_slots[index] = slot;
    }

    // The smallest table of at least `size` slots: a power of two.
    static size_t sizeFor(size_t size)
    {
        size_t result = kSmallestSize;
        while (result < size)
            result *= 2;
        return result;
    }

    // At least `size` slots.
    void grow(size_t size)
    {
        size_t newSize = sizeFor(size);
        if (newSize > m_slots.size())
            resize(newSize);
    }

    // A table of `size` slots holding the ones held now, each placed again by its tag.
    void resize(size_t size)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(size, Slot {});
        for (auto& slot : old) {
            if (slot.place)
                put(slot);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count { 0 };
};

} // namespace platform
