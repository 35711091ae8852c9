/*
 * Supplies the codings that the field tables pick by member type: each is a struct with a static
 * encode and decode that turn one C++ type into a call on the keyed archiver and back. A table
 * entry binds its coding at compile time, so a member whose type has no coding here fails to
 * compile as soon as it is archived. Two codings, for flags kept as integers and for web
 * addresses, are not tied to a type and have to be named by the table. Encode and decode of a type
 * must stay a matching pair, since archives already written are read back through them.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <algorithm>
#include <limits>

// The archive form of each kind of record field. Only record sources include this header; record
// headers see the field tables alone.

template <> struct NRVArchiveCoding<std::optional<std::string>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<std::string>& text)
    {
        coder.encodeStringForKey(text, key);
    }
    static std::optional<std::string> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeStringForKey(key);
    }
    // Fills the member in place, so that reading a text needs no temporary. decodeArchiveMember
    // looks for a function of this name and shape and prefers it to decode; changing the signature
    // would silently send texts back to the assigning path.
    static void decodeInto(platform::KeyedUnarchiver& coder, platform::ArchiveKey key, std::optional<std::string>& text)
    {
        coder.decodeStringForKey(key, text);
    }
};

template <> struct NRVArchiveCoding<int32_t> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, int32_t value)
    {
        coder.encodeInt32ForKey(value, key);
    }
    static int32_t decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key) { return coder.decodeInt32ForKey(key); }
};

// Stands apart from NRVArchiveCoding because bool already has a coding there that writes a real
// boolean. It leaves the number itself to the coding of Integer, so that type needs one too.
template <typename Integer> struct NRVArchiveFlagCoding {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, bool flag)
    {
        NRVArchiveCoding<Integer>::encode(coder, key, Integer(flag ? 1 : 0));
    }
    static bool decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        // Anything but 0 reads as true, so a stored 2 counts as set, and a missing key, read as 0,
        // as not set.
        return NRVArchiveCoding<Integer>::decode(coder, key) != 0;
    }
};

template <> struct NRVArchiveCoding<uint32_t> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, uint32_t value)
    {
        // Widened to 64 bits because the upper half of the range, up to 4294967295, does not fit a
        // signed 32-bit integer.
        coder.encodeInt64ForKey(value, key);
    }
    static uint32_t decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        // Clamped before the cast, which would otherwise wrap: a stored -1 reads as 0 rather than
        // 4294967295, and 5000000000 reads as 4294967295.
        return static_cast<uint32_t>(
            std::clamp<int64_t>(coder.decodeInt64ForKey(key), 0, std::numeric_limits<uint32_t>::max()));
    }
};

template <> struct NRVArchiveCoding<bool> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, bool value)
    {
        coder.encodeBoolForKey(value, key);
    }
    static bool decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key) { return coder.decodeBoolForKey(key); }
};

template <> struct NRVArchiveCoding<double> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, double value)
    {
        coder.encodeDoubleForKey(value, key);
    }
    static double decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key) { return coder.decodeDoubleForKey(key); }
};

// A number object: stored as a plain number, absent when missing or not a number.
template <> struct NRVArchiveCoding<std::optional<double>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<double>& value)
    {
        // An empty number writes no key at all, which keeps it apart from a stored 0 when it is
        // read back.
        if (value)
            coder.encodeObjectForKey(platform::Value(*value), key);
    }
    static std::optional<double> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        auto value = coder.decodeValueForKey(key);
        // The kind is checked first, so a text under this key reads as absent and is not
        // converted.
        return value && value->isNumber() ? value->doubleValue() : std::nullopt;
    }
};

template <> struct NRVArchiveCoding<std::optional<platform::Date>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<platform::Date>& date)
    {
        coder.encodeDateForKey(date, key);
    }
    static std::optional<platform::Date> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeDateForKey(key);
    }
};

template <> struct NRVArchiveCoding<std::optional<platform::Decimal>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<platform::Decimal>& value)
    {
        coder.encodeDecimalForKey(value, key);
    }
    static std::optional<platform::Decimal> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeDecimalForKey(key);
    }
};

// Web addresses are held as optional texts, the same type as plain texts, so the type alone cannot
// choose this coding; archiveURLField names it instead. Moving a field between the two changes its
// stored form.
struct NRVArchiveURLCoding {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<std::string>& address)
    {
        coder.encodeURLForKey(address, key);
    }
    static std::optional<std::string> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeURLForKey(key);
    }
};

// A time zone by its identifier; an identifier the zone database does not know reads as absent.
template <> struct NRVArchiveCoding<std::optional<platform::TimeZone>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::optional<platform::TimeZone>& zone)
    {
        // Only the name is stored; the zone's rules are looked up again on reading.
        coder.encodeTimeZoneForKey(zone ? std::optional(zone->name()) : std::nullopt, key);
    }
    static std::optional<platform::TimeZone> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        auto name = coder.decodeTimeZoneForKey(key);
        return name ? platform::TimeZone::named(*name) : std::nullopt;
    }
};

template <> struct NRVArchiveCoding<platform::Value::Dictionary> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const platform::Value::Dictionary& dictionary)
    {
        // An empty dictionary is written as well, yet it reads back just like a missing key or a
        // value of another kind: as an empty dictionary.
        coder.encodeObjectForKey(platform::Value(dictionary), key);
    }
    static platform::Value::Dictionary decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        auto value = coder.decodeValueForKey(key);
        return value ? value->dictionaryValue().value_or(platform::Value::Dictionary {})
                     : platform::Value::Dictionary {};
    }
};

// A list of plain values (texts, dates) stored as one array; elements of another kind are left out.
template <typename Element> struct NRVArchiveValueListCoding {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::vector<Element>& list)
    {
        platform::Value::Array array;
        array.reserve(list.size());
        for (auto& element : list)
            array.emplace_back(element);
        coder.encodeObjectForKey(platform::Value(std::move(array)), key);
    }
    static std::vector<Element> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        std::vector<Element> list;
        auto value = coder.decodeValueForKey(key);
        // A missing key and a value that is no array both give an empty list, so a reader cannot
        // tell them from a stored empty one.
        if (!value || !value->array())
            return list;
        for (auto& element : *value->array()) {
            // Chosen at compile time, with every element type other than text treated as a date; a
            // list of a third kind needs a branch of its own. A skipped element leaves no gap, so
            // text, number, text reads back as two texts.
            if constexpr (std::is_same_v<Element, std::string>) {
                if (auto* text = element.string())
                    list.push_back(*text);
            } else {
                if (auto date = element.dateValue())
                    list.push_back(*date);
            }
        }
        return list;
    }
};

// Gives the shared list code to these exact types, which lets archiveField find it without being
// told.
template <> struct NRVArchiveCoding<std::vector<std::string>> : NRVArchiveValueListCoding<std::string> {
};
template <> struct NRVArchiveCoding<std::vector<platform::Date>> : NRVArchiveValueListCoding<platform::Date> {
};

// A nested record, kept by the archive as an object of its own class.
template <typename Record> struct NRVArchiveCoding<std::shared_ptr<Record>> {
    static void encode(platform::KeyedArchiver& coder, std::string_view key, const std::shared_ptr<Record>& record)
    {
        // The cast to the base needs the complete record type, so a source that archives a nested
        // record must include that record's header and not just declare the class.
        coder.encodeObjectForKey(std::static_pointer_cast<platform::Object>(record), key);
    }
    static std::shared_ptr<Record> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeObjectOfClassForKey<Record>(key);
    }
};

// A list of records; elements of another class are left out.
template <typename Record> struct NRVArchiveCoding<std::vector<std::shared_ptr<Record>>> {
    static void encode(
        platform::KeyedArchiver& coder, std::string_view key, const std::vector<std::shared_ptr<Record>>& records)
    {
        // Copies the pointers, not the records, into the list type the archiver takes; the records
        // stay shared with their owner.
        platform::KeyedArchiver::Records objects(records.begin(), records.end());
        coder.encodeObjectsForKey(objects, key);
    }
    static std::vector<std::shared_ptr<Record>> decode(platform::KeyedUnarchiver& coder, platform::ArchiveKey key)
    {
        return coder.decodeObjectsOfClassForKey<Record>(key);
    }
};
