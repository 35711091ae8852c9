#pragma once

#include "platform/base/Format.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <cmath>

#include <optional>
#include <span>
#include <string>
#include <string_view>

// One entry of a record's look-up table: a property name and how to read it as a value. Beacon
// substitutions and ad targeting read record values by these names; a record lists only the
// properties that have a plain value form.
template <typename Record> struct NRVRecordKey {
    const char* name;
    platform::Value (*get)(const Record&);
};

template <typename Record>
std::optional<platform::Value> lookUpRecordKey(
    const Record& record, std::span<const NRVRecordKey<Record>> table, std::string_view name)
{
    for (auto& entry : table) {
        if (name == entry.name)
            return entry.get(record);
    }
    return std::nullopt;
}

// An optional text for `%@`: "(null)" when absent.
inline platform::FormatArg textArg(const std::optional<std::string>& text)
{
    return text ? platform::FormatArg(*text) : platform::FormatArg(nullptr);
}

// The value form of an optional field: the null value when the field is absent.
template <typename T> platform::Value recordValue(const std::optional<T>& field)
{
    return field ? platform::Value(*field) : platform::Value();
}

// Seconds between a record's stamp and now, whichever way the clock went (a clock set back makes
// records age too); 0 for a record without a stamp, so it never goes stale.
inline platform::TimeInterval recordAge(const std::optional<platform::Date>& stamp)
{
    return stamp ? std::abs(platform::Date::now().timeIntervalSinceDate(*stamp)) : 0;
}
