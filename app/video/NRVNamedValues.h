#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// Values by name in the order they were first given, as the Media RSS records keep attributes and
// elements: a second value of the same name replaces the first in its place. Names are looked up
// through an ordered index, so a feed of many names costs no search through all of them per name.
template <typename Value> class NRVNamedValues {
public:
    using Entry = std::pair<std::string, Value>;

    // Answers the value's place, which stays its place.
    size_t set(const std::string& name, Value value)
    {
        auto [position, isNew] = m_positions.try_emplace(name, m_entries.size());
        if (isNew)
            m_entries.emplace_back(name, std::move(value));
        else
            m_entries[position->second].second = std::move(value);
        return position->second;
    }
    void setAt(size_t position, Value value) { m_entries.at(position).second = std::move(value); }

    const Value* find(const std::string& name) const
    {
        auto position = m_positions.find(name);
        return position == m_positions.end() ? nullptr : &m_entries[position->second].second;
    }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<Entry> m_entries;
    std::map<std::string, size_t, std::less<>> m_positions;
};
