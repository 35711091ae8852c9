#pragma once

#include <string>
#include <utility>
#include <vector>

// Values by name in the order they were first given, as the Media RSS records keep attributes and
// elements: a second value of the same name replaces the first in its place.
template <typename Value> using NRVNamedValues = std::vector<std::pair<std::string, Value>>;

template <typename Value> void setNamedValue(NRVNamedValues<Value>& values, const std::string& name, Value value)
{
    for (auto& [key, existing] : values) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    values.emplace_back(name, std::move(value));
}

template <typename Value> const Value* findNamedValue(const NRVNamedValues<Value>& values, const std::string& name)
{
    for (auto& [key, value] : values) {
        if (key == name)
            return &value;
    }
    return nullptr;
}
