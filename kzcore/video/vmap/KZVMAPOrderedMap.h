#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A map from text keys that keeps its keys in the order they first came. Documents fill these maps
// one entry at a time (impression ids, tracking event names, stream parameters), so a key is found
// through a hash index rather than a scan, and reading a document stays linear in its size.
template <typename Value> class KZVMAPOrderedMap {
public:
    using Entry = std::pair<std::string, Value>;

    // The value under the key, made empty (at the end of the order) when the key is new.
    Value& valueForKey(std::string_view key)
    {
        if (auto found = m_index.find(key); found != m_index.end())
            return m_entries[found->second].second;
        m_index.emplace(std::string(key), m_entries.size());
        return m_entries.emplace_back(std::string(key), Value {}).second;
    }

    // Nothing when the key is absent.
    const Value* find(std::string_view key) const
    {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_entries[found->second].second;
    }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Entry& operator[](size_t position) const { return m_entries[position]; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> m_index;
};
