#pragma once

#include "app/data/NRVRecordKey.h"
#include "platform/values/Date.h"
#include "platform/values/Decimal.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

// How one kind of field is written to and read from a keyed archive, and its plain value form for
// key look-ups. Objects (texts, dates, decimals, records, lists) are written as objects and
// integers and booleans as such; a missing key or a value of the wrong kind reads as absent or 0.
template <typename T> struct NRVArchiveCoding;

// Fields with a plain value form: optional texts, dates, decimals and numbers, and numbers.
template <typename T> inline constexpr bool hasPlainValue = std::is_arithmetic_v<T>;
template <> inline constexpr bool hasPlainValue<std::optional<std::string>> = true;
template <> inline constexpr bool hasPlainValue<std::optional<platform::Date>> = true;
template <> inline constexpr bool hasPlainValue<std::optional<platform::Decimal>> = true;
template <> inline constexpr bool hasPlainValue<std::optional<double>> = true;

template <typename T> std::optional<platform::Value> plainValue(const T& field)
{
    if constexpr (!hasPlainValue<T>)
        return std::nullopt;
    else if constexpr (std::is_arithmetic_v<T>)
        return platform::Value(field);
    else
        return recordValue(field);
}

// One field of a record: its property name for key look-ups (nullptr when it offers none), its
// archive key (nullptr when it is not archived), and how to write, read and show it.
template <typename Record> struct NRVArchiveField {
    const char* property;
    const char* key;
    std::function<void(const Record&, platform::KeyedArchiver&)> encode;
    std::function<void(Record&, platform::KeyedUnarchiver&)> decode;
    std::function<std::optional<platform::Value>(const Record&)> value;
};

template <typename Record, typename T>
NRVArchiveField<Record> archiveField(const char* property, const char* key, T Record::*member)
{
    return {
        property,
        key,
        [member, key = std::string_view(key)](const Record& record, platform::KeyedArchiver& coder) {
            NRVArchiveCoding<T>::encode(coder, key, record.*member);
        },
        [member, key = std::string_view(key)](Record& record, platform::KeyedUnarchiver& coder) {
            record.*member = NRVArchiveCoding<T>::decode(coder, key);
        },
        [member](const Record& record) { return plainValue(record.*member); },
    };
}

// A flag archived as the integer 1 or 0.
template <typename Record, typename Integer = int32_t>
NRVArchiveField<Record> archiveFlagAsIntegerField(const char* property, const char* key, bool Record::*member)
{
    return {
        property,
        key,
        [member, key = std::string_view(key)](const Record& record, platform::KeyedArchiver& coder) {
            NRVArchiveCoding<Integer>::encode(coder, key, Integer(record.*member ? 1 : 0));
        },
        [member, key = std::string_view(key)](Record& record, platform::KeyedUnarchiver& coder) {
            record.*member = NRVArchiveCoding<Integer>::decode(coder, key) != 0;
        },
        [member](const Record& record) { return plainValue(record.*member); },
    };
}

// A web address, stored as the platform's address object.
template <typename Record>
NRVArchiveField<Record> archiveURLField(
    const char* property, const char* key, std::optional<std::string> Record::*member)
{
    return {
        property,
        key,
        [member, key = std::string_view(key)](const Record& record, auto& coder) { coder.encodeURLForKey(record.*member, key); },
        [member, key = std::string_view(key)](Record& record, auto& coder) { record.*member = coder.decodeURLForKey(key); },
        [member](const Record& record) { return plainValue(record.*member); },
    };
}

// A field offered to key look-ups only.
template <typename Record, typename T> NRVArchiveField<Record> lookUpField(const char* property, T Record::*member)
{
    return { property, nullptr, nullptr, nullptr,
        [member](const Record& record) { return plainValue(record.*member); } };
}

template <typename Record>
void encodeArchiveFields(
    const Record& record, std::span<const NRVArchiveField<Record>> fields, platform::KeyedArchiver& coder)
{
    for (auto& field : fields) {
        if (field.key && field.encode)
            field.encode(record, coder);
    }
}

template <typename Record>
void decodeArchiveFields(
    Record& record, std::span<const NRVArchiveField<Record>> fields, platform::KeyedUnarchiver& coder)
{
    for (auto& field : fields) {
        if (field.key && field.decode)
            field.decode(record, coder);
    }
}

template <typename Record>
std::optional<platform::Value> lookUpArchiveField(
    const Record& record, std::span<const NRVArchiveField<Record>> fields, std::string_view property)
{
    for (auto& field : fields) {
        if (field.property && property == field.property && field.value) {
            if (auto value = field.value(record))
                return value;
        }
    }
    return std::nullopt;
}
