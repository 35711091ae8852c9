#include "platform/values/KeyedArchiver.h"

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiveNames.h"
#include "platform/values/PlistNode.h"
#include "platform/values/PropertyList.h"

#include <cmath>
#include <plist/plist.h>

namespace platform {

using namespace keyedarchive;

KeyedArchiver::KeyedArchiver()
{
    // Reference 0 is always the null object.
    m_objects.push_back(plist_new_string(kNullObject));
}

KeyedArchiver::~KeyedArchiver()
{
    for (void* node : m_objects) {
        if (node)
            plist_free(node);
    }
}

uint64_t KeyedArchiver::addObject(void* node)
{
    m_objects.push_back(node);
    return m_objects.size() - 1;
}

uint64_t KeyedArchiver::classReference(const std::string& className, const std::vector<std::string>& chain)
{
    auto found = m_classReferences.find(className);
    if (found != m_classReferences.end())
        return found->second;
    plist_t description = plist_new_dict();
    plist_t classes = plist_new_array();
    for (auto& name : chain)
        plist_array_append_item(classes, plist_new_string(name.c_str()));
    plist_dict_set_item(description, "$classes", classes);
    plist_dict_set_item(description, "$classname", plist_new_string(className.c_str()));
    uint64_t reference = addObject(description);
    m_classReferences.emplace(className, reference);
    return reference;
}

uint64_t KeyedArchiver::encodeWrapped(const char* className, const char* field, void* node)
{
    plist_t object = plist_new_dict();
    plist_dict_set_item(object, field, static_cast<plist_t>(node));
    std::vector<std::string> chain { className, "NSObject" };
    if (std::string_view(className) == kDecimalClass)
        chain = { kDecimalClass, "NSNumber", "NSValue", "NSObject" };
    plist_dict_set_item(object, "$class", plist_new_uid(classReference(className, chain)));
    return addObject(object);
}

uint64_t KeyedArchiver::encodeValue(const Value& value, size_t depth)
{
    if (depth > kMaximumDepth) {
        m_failed = true;
        return 0;
    }
    switch (value.type()) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Boolean:
        return addObject(plist_new_bool(*value.boolValue()));
    case Value::Type::Integer:
        return addObject(plist_new_uint(static_cast<uint64_t>(*value.int64Value())));
    case Value::Type::Real:
        return addObject(plist_new_real(*value.doubleValue()));
    case Value::Type::Decimal:
        // The digits as written, so the decimal comes back exactly.
        return encodeWrapped(kDecimalClass, "NS.decimal", plist_new_string(value.numberStringValue()->c_str()));
    case Value::Type::String: {
        auto& text = *value.string();
        auto found = m_stringReferences.find(text);
        if (found != m_stringReferences.end())
            return found->second;
        // The binary writer of libplist stores C strings; text with a NUL goes as a mutable string
        // holding its bytes.
        uint64_t reference = text.find('\0') == std::string::npos
            ? addObject(plist_new_string(text.c_str()))
            : encodeWrapped(kMutableStringClass, "NS.bytes", plist_new_data(text.data(), text.size()));
        m_stringReferences.emplace(text, reference);
        return reference;
    }
    case Value::Type::Data:
        return addObject(plist_new_data(reinterpret_cast<const char*>(value.data()->data()), value.data()->size()));
    case Value::Type::Date:
        return encodeWrapped(
            kDateClass, "NS.time", plist_new_real(value.dateValue()->timeIntervalSinceReferenceDate()));
    case Value::Type::Array: {
        plist_t references = plist_new_array();
        for (auto& element : *value.array())
            plist_array_append_item(references, plist_new_uid(encodeValue(element, depth + 1)));
        return encodeWrapped(kArrayClass, "NS.objects", references);
    }
    case Value::Type::Dictionary: {
        plist_t keys = plist_new_array();
        plist_t objects = plist_new_array();
        for (auto& [key, element] : *value.dictionary()) {
            plist_array_append_item(keys, plist_new_uid(encodeValue(key, depth + 1)));
            plist_array_append_item(objects, plist_new_uid(encodeValue(element, depth + 1)));
        }
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "NS.keys", keys);
        plist_dict_set_item(object, "NS.objects", objects);
        plist_dict_set_item(
            object, "$class", plist_new_uid(classReference(kDictionaryClass, { kDictionaryClass, "NSObject" })));
        return addObject(object);
    }
    }
    return 0;
}

uint64_t KeyedArchiver::encodeRecord(const std::shared_ptr<Object>& record)
{
    if (!record)
        return 0;
    auto found = m_recordReferences.find(record.get());
    if (found != m_recordReferences.end())
        return found->second;
    auto* coding = dynamic_cast<const Coding*>(record.get());
    if (!coding || m_currentRecords.size() >= kMaximumDepth) {
        m_failed = true;
        return 0;
    }
    plist_t object = plist_new_dict();
    // The reference is taken before the fields are encoded, so a record that refers back to
    // itself (directly or through others) is stored once.
    uint64_t reference = addObject(object);
    m_recordReferences.emplace(record.get(), reference);
    auto className = record->className();
    plist_dict_set_item(
        object, "$class", plist_new_uid(classReference(className, ClassRegistry::shared().classChain(className))));
    m_currentRecords.push_back(object);
    try {
        coding->encodeWithCoder(*this);
    } catch (...) {
        m_failed = true;
    }
    m_currentRecords.pop_back();
    return reference;
}

uint64_t KeyedArchiver::encodeRecords(const Records& records)
{
    plist_t references = plist_new_array();
    for (auto& record : records)
        plist_array_append_item(references, plist_new_uid(encodeRecord(record)));
    return encodeWrapped(kArrayClass, "NS.objects", references);
}

uint64_t KeyedArchiver::encodeRecordsByKey(const RecordsByKey& records)
{
    plist_t keys = plist_new_array();
    plist_t objects = plist_new_array();
    for (auto& [key, record] : records) {
        plist_array_append_item(keys, plist_new_uid(encodeValue(key, 1)));
        plist_array_append_item(objects, plist_new_uid(encodeRecord(record)));
    }
    plist_t object = plist_new_dict();
    plist_dict_set_item(object, "NS.keys", keys);
    plist_dict_set_item(object, "NS.objects", objects);
    plist_dict_set_item(
        object, "$class", plist_new_uid(classReference(kDictionaryClass, { kDictionaryClass, "NSObject" })));
    return addObject(object);
}

void KeyedArchiver::setField(std::string_view key, void* node)
{
    if (m_currentRecords.empty()) {
        // Only records encode by key; a stray call outside encodeWithCoder is dropped.
        plist_free(node);
        return;
    }
    plist_dict_set_item(m_currentRecords.back(), std::string(key).c_str(), static_cast<plist_t>(node));
}

void KeyedArchiver::setReference(std::string_view key, uint64_t reference)
{
    if (reference)
        setField(key, plist_new_uid(reference));
}

void KeyedArchiver::encodeBoolForKey(bool value, std::string_view key) { setField(key, plist_new_bool(value)); }

void KeyedArchiver::encodeInt32ForKey(int32_t value, std::string_view key)
{
    setField(key, plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

void KeyedArchiver::encodeInt64ForKey(int64_t value, std::string_view key)
{
    setField(key, plist_new_uint(static_cast<uint64_t>(value)));
}

void KeyedArchiver::encodeUInt64ForKey(uint64_t value, std::string_view key) { setField(key, plist_new_uint(value)); }

void KeyedArchiver::encodeDoubleForKey(double value, std::string_view key) { setField(key, plist_new_real(value)); }

void KeyedArchiver::encodeFloatForKey(float value, std::string_view key) { setField(key, plist_new_real(value)); }

void KeyedArchiver::encodeObjectForKey(const Value& value, std::string_view key)
{
    setReference(key, encodeValue(value, 1));
}

void KeyedArchiver::encodeObjectForKey(const std::shared_ptr<Object>& record, std::string_view key)
{
    setReference(key, encodeRecord(record));
}

void KeyedArchiver::encodeObjectsForKey(const Records& records, std::string_view key)
{
    setReference(key, encodeRecords(records));
}

void KeyedArchiver::encodeRecordsByKeyForKey(const RecordsByKey& records, std::string_view key)
{
    setReference(key, encodeRecordsByKey(records));
}

void KeyedArchiver::encodeStringForKey(const std::optional<std::string>& text, std::string_view key)
{
    if (text)
        encodeObjectForKey(Value(*text), key);
}

void KeyedArchiver::encodeDateForKey(const std::optional<Date>& date, std::string_view key)
{
    if (date)
        encodeObjectForKey(Value(*date), key);
}

void KeyedArchiver::encodeDataForKey(const std::optional<Value::Data>& data, std::string_view key)
{
    if (data)
        encodeObjectForKey(Value(*data), key);
}

void KeyedArchiver::encodeDecimalForKey(const std::optional<Decimal>& decimal, std::string_view key)
{
    if (decimal)
        encodeObjectForKey(Value(*decimal), key);
}

void KeyedArchiver::encodeURLForKey(const std::optional<std::string>& absoluteString, std::string_view key)
{
    if (!absoluteString)
        return;
    plist_t object = plist_new_dict();
    plist_dict_set_item(object, "NS.base", plist_new_uid(0));
    plist_dict_set_item(object, "NS.relative", plist_new_uid(encodeValue(Value(*absoluteString), 1)));
    plist_dict_set_item(object, "$class", plist_new_uid(classReference(kURLClass, { kURLClass, "NSObject" })));
    setReference(key, addObject(object));
}

void KeyedArchiver::encodeTimeZoneForKey(const std::optional<std::string>& identifier, std::string_view key)
{
    if (!identifier)
        return;
    uint64_t name = encodeValue(Value(*identifier), 1);
    setReference(key, encodeWrapped(kTimeZoneClass, "NS.name", plist_new_uid(name)));
}

std::optional<Value::Data> KeyedArchiver::finish(uint64_t root)
{
    if (m_failed)
        return std::nullopt;
    PlistNode archive(plist_new_dict());
    plist_dict_set_item(archive.get(), "$archiver", plist_new_string(kArchiverName));
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(kVersion));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, kRootKey, plist_new_uid(root));
    plist_dict_set_item(archive.get(), "$top", top);
    plist_t objects = plist_new_array();
    for (void*& node : m_objects) {
        plist_array_append_item(objects, node);
        node = nullptr;
    }
    plist_dict_set_item(archive.get(), "$objects", objects);
    return PropertyList::serialize(archive, PropertyList::Format::Binary);
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootObject(const std::shared_ptr<Object>& record)
{
    KeyedArchiver archiver;
    uint64_t root = archiver.encodeRecord(record);
    return archiver.finish(root);
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootObjects(const Records& records)
{
    KeyedArchiver archiver;
    uint64_t root = archiver.encodeRecords(records);
    return archiver.finish(root);
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootValue(const Value& value)
{
    KeyedArchiver archiver;
    uint64_t root = archiver.encodeValue(value, 0);
    return archiver.finish(root);
}

} // namespace platform
