#pragma once

#include "kzcore/foundation/KZValueTransformer.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How one kind of field of a weather record takes a value by key and answers it. `read` answers
// nothing for a value the field cannot hold, so the record refuses it instead of keeping a wrong
// one; the null value clears the field (absent, empty, 0 or NO).
template <typename T> struct KZFieldCoding;

namespace KZFieldValues {

// A number, or a text that is one number ("12", " -4.5 "); nothing for anything else.
std::optional<double> numberValue(const platform::Value&);
// Integral numbers are answered as integers, so a record written back gives the JSON it was read from.
platform::Value numberAsValue(double);
// A number within [minimum, maximum], truncated toward zero.
std::optional<int64_t> integerValue(const platform::Value&, double minimum, double maximum);

} // namespace KZFieldValues

template <> struct KZFieldCoding<std::optional<std::string>> {
    static std::optional<std::optional<std::string>> read(const platform::Value&);
    static platform::Value write(const std::optional<std::string>& field)
    {
        return field ? platform::Value(*field) : platform::Value();
    }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

template <> struct KZFieldCoding<std::optional<double>> {
    static std::optional<std::optional<double>> read(const platform::Value&);
    static platform::Value write(const std::optional<double>& field)
    {
        return field ? KZFieldValues::numberAsValue(*field) : platform::Value();
    }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

template <> struct KZFieldCoding<std::optional<platform::Decimal>> {
    static std::optional<std::optional<platform::Decimal>> read(const platform::Value&);
    static platform::Value write(const std::optional<platform::Decimal>& field)
    {
        return field ? platform::Value(*field) : platform::Value();
    }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

// Records keep dates; the weather data carries them as seconds since 1970, so the mapping turns
// one into the other.
template <> struct KZFieldCoding<std::optional<platform::Date>> {
    static std::optional<std::optional<platform::Date>> read(const platform::Value&);
    static platform::Value write(const std::optional<platform::Date>& field)
    {
        return field ? platform::Value(*field) : platform::Value();
    }
    static std::shared_ptr<const KZValueTransformer> externalTransformer()
    {
        return KZValueTransformer::unixTimeDateTransformer();
    }
};

// A list of texts.
template <> struct KZFieldCoding<std::vector<std::string>> {
    static std::optional<std::vector<std::string>> read(const platform::Value&);
    static platform::Value write(const std::vector<std::string>&);
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

// YES and NO, 1 and 0, or a text read as the platform reads truth values ("true", "YES", "false").
template <> struct KZFieldCoding<bool> {
    static std::optional<bool> read(const platform::Value&);
    static platform::Value write(bool field) { return platform::Value(field); }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

template <> struct KZFieldCoding<uint32_t> {
    static std::optional<uint32_t> read(const platform::Value&);
    static platform::Value write(uint32_t field) { return platform::Value(field); }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

template <> struct KZFieldCoding<int32_t> {
    static std::optional<int32_t> read(const platform::Value&);
    static platform::Value write(int32_t field) { return platform::Value(field); }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

template <> struct KZFieldCoding<double> {
    static std::optional<double> read(const platform::Value&);
    static platform::Value write(double field) { return KZFieldValues::numberAsValue(field); }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

// A record inside a record (the day and night parts of a daily forecast): built from its own
// dictionary, answered as that dictionary.
template <typename Record> struct KZFieldCoding<std::shared_ptr<Record>> {
    static std::optional<std::shared_ptr<Record>> read(const platform::Value& value)
    {
        if (value.isNull())
            return std::shared_ptr<Record>();
        auto record = Record::template modelOfClassFromExternalRepresentation<Record>(value);
        if (!record)
            return std::nullopt;
        return record;
    }
    static platform::Value write(const std::shared_ptr<Record>& field)
    {
        return field ? field->externalRepresentation() : platform::Value();
    }
    static std::shared_ptr<const KZValueTransformer> externalTransformer() { return nullptr; }
};

// One field of a record class: its name (the key of key-value access and, unless the class maps
// it elsewhere, its JSON key), how to set and read it, and the transformer its kind needs between
// the JSON and the record. A computed field that can only be read has no setter and no JSON key.
template <typename Record> struct KZRecordField {
    std::string name;
    std::function<bool(Record&, const platform::Value&)> set;
    std::function<platform::Value(const Record&)> get;
    std::shared_ptr<const KZValueTransformer> transformer;
};

// A field that stores what it is given.
template <typename Record, typename T> KZRecordField<Record> recordField(const char* name, T Record::*member)
{
    return {
        name,
        [member](Record& record, const platform::Value& value) {
            auto field = KZFieldCoding<T>::read(value);
            if (!field)
                return false;
            record.*member = std::move(*field);
            return true;
        },
        [member](const Record& record) { return KZFieldCoding<T>::write(record.*member); },
        KZFieldCoding<T>::externalTransformer(),
    };
}

// A field whose setter does more than store; key-value setting goes through the setter too.
template <typename Record, typename T>
KZRecordField<Record> recordField(const char* name, T Record::*member, void (Record::*setter)(T))
{
    auto field = recordField(name, member);
    field.set = [setter](Record& record, const platform::Value& value) {
        auto read = KZFieldCoding<T>::read(value);
        if (!read)
            return false;
        (record.*setter)(std::move(*read));
        return true;
    };
    return field;
}

// A field worked out from others; it can be read by key but not set.
template <typename Record, typename T>
KZRecordField<Record> computedRecordField(const char* name, T (Record::*getter)() const)
{
    return {
        name,
        nullptr,
        [getter](const Record& record) { return KZFieldCoding<T>::write((record.*getter)()); },
        nullptr,
    };
}
