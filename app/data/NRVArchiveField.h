#pragma once

#include "app/data/NRVRecordKey.h"
#include "platform/values/ArchiveKey.h"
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

// A flag archived as the integer 1 or 0, and a web address stored as the platform's address object.
template <typename Integer> struct NRVArchiveFlagCoding;
struct NRVArchiveURLCoding;

// One field of a record: its property name for key look-ups (nullptr when it offers none), its
// archive key (empty when it is not archived; written as a literal, so that the unarchiver knows
// it by its address), and how to write, read and show it. Writing and reading run for thousands
// of fields per archive, so they are plain functions given the field itself, which holds the
// member they use, rather than calls through `std::function`.
template <typename Record> struct NRVArchiveField {
    const char* property;
    platform::ArchiveKey key;
    void (*encode)(const Record&, platform::KeyedArchiver&, const NRVArchiveField&);
    void (*decode)(Record&, platform::KeyedUnarchiver&, const NRVArchiveField&);
    std::function<std::optional<platform::Value>(const Record&)> value;
    // The member, stored with its type left out; `encode` and `decode` know the type and cast it
    // back (a pointer to member converted to another member type and back is unchanged).
    char Record::*member { nullptr };

    template <typename T> T Record::*memberAs() const { return reinterpret_cast<T Record::*>(member); }
};

// How a member is written and read through its coding. Codings that can fill the member in place
// (texts) do; the others' reads are assigned.
template <typename Record, typename T, typename Coding>
void encodeArchiveMember(const Record& record, platform::KeyedArchiver& coder, const NRVArchiveField<Record>& field)
{
    Coding::encode(coder, field.key, record.*field.template memberAs<T>());
}

template <typename Record, typename T, typename Coding>
void decodeArchiveMember(Record& record, platform::KeyedUnarchiver& coder, const NRVArchiveField<Record>& field)
{
    T& member = record.*field.template memberAs<T>();
    if constexpr (requires { Coding::decodeInto(coder, field.key, member); })
        Coding::decodeInto(coder, field.key, member);
    else
        member = Coding::decode(coder, field.key);
}

template <typename Record, typename T, typename Coding = NRVArchiveCoding<T>>
NRVArchiveField<Record> archiveField(const char* property, platform::ArchiveKey key, T Record::*member)
{
    return {
        property,
        key,
        &encodeArchiveMember<Record, T, Coding>,
        &decodeArchiveMember<Record, T, Coding>,
        [member](const Record& record) { return plainValue(record.*member); },
        reinterpret_cast<char Record::*>(member),
    };
}

template <typename Record, typename Integer = int32_t>
NRVArchiveField<Record> archiveFlagAsIntegerField(const char* property, platform::ArchiveKey key, bool Record::*member)
{
    return archiveField<Record, bool, NRVArchiveFlagCoding<Integer>>(property, key, member);
}

template <typename Record>
NRVArchiveField<Record> archiveURLField(
    const char* property, platform::ArchiveKey key, std::optional<std::string> Record::*member)
{
    return archiveField<Record, std::optional<std::string>, NRVArchiveURLCoding>(property, key, member);
}

// A field offered to key look-ups only.
template <typename Record, typename T> NRVArchiveField<Record> lookUpField(const char* property, T Record::*member)
{
    return { property, {}, nullptr, nullptr, [member](const Record& record) { return plainValue(record.*member); } };
}

template <typename Record>
void encodeArchiveFields(
    const Record& record, std::span<const NRVArchiveField<Record>> fields, platform::KeyedArchiver& coder)
{
    for (auto& field : fields) {
        if (field.encode)
            field.encode(record, coder, field);
    }
}

template <typename Record>
void decodeArchiveFields(
    Record& record, std::span<const NRVArchiveField<Record>> fields, platform::KeyedUnarchiver& coder)
{
    for (auto& field : fields) {
        if (field.decode)
            field.decode(record, coder, field);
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
