#include "platform/values/KeyedArchiver.h"

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiveNames.h"

#include <cmath>

namespace platform {

using namespace keyedarchive;

KeyedArchiver::KeyedArchiver()
{
    // Reference 0 is always the null object.
    m_objects.push_back(text(kNullObject));
}

uint64_t KeyedArchiver::addObject(Index index)
{
    m_objects.push_back(index);
    return m_objects.size() - 1;
}

KeyedArchiver::Index KeyedArchiver::uid(uint64_t reference)
{
    auto found = m_uids.find(reference);
    if (found != m_uids.end())
        return found->second;
    Index index = m_list.addUID(reference);
    m_uids.emplace(reference, index);
    return index;
}

KeyedArchiver::Index KeyedArchiver::text(std::string_view text)
{
    auto index = m_list.addString(text);
    if (!index) {
        m_failed = true;
        return m_list.addString("").value_or(0);
    }
    return *index;
}

uint64_t KeyedArchiver::classReference(const std::string& className, const std::vector<std::string>& chain)
{
    auto found = m_classReferences.find(className);
    if (found != m_classReferences.end())
        return found->second;
    std::vector<Index> classes;
    for (auto& name : chain)
        classes.push_back(text(name));
    Index names = m_list.addArray(std::move(classes));
    Index description = m_list.addDictionary({ text("$classes"), text("$classname") }, { names, text(className) });
    uint64_t reference = addObject(description);
    m_classReferences.emplace(className, reference);
    return reference;
}

// An object of one of the platform's classes with its fields, "$class" last.
uint64_t KeyedArchiver::encodeKeyedObject(const char* className, std::vector<std::pair<const char*, Index>> fields)
{
    std::vector<std::string> chain { className, "NSObject" };
    if (std::string_view(className) == kDecimalClass)
        chain = { kDecimalClass, "NSNumber", "NSValue", "NSObject" };
    uint64_t classRef = classReference(className, chain);
    std::vector<Index> keys;
    std::vector<Index> values;
    for (auto& [name, value] : fields) {
        keys.push_back(text(name));
        values.push_back(value);
    }
    keys.push_back(text("$class"));
    values.push_back(uid(classRef));
    return addObject(m_list.addDictionary(std::move(keys), std::move(values)));
}

uint64_t KeyedArchiver::encodeWrapped(const char* className, const char* field, Index value)
{
    return encodeKeyedObject(className, { { field, value } });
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
        return addObject(m_list.addBoolean(*value.boolValue()));
    case Value::Type::Integer:
        return addObject(m_list.addInteger(*value.int64Value()));
    case Value::Type::Real:
        return addObject(m_list.addReal(*value.doubleValue()));
    case Value::Type::Decimal:
        // The digits as written, so the decimal comes back exactly.
        return encodeWrapped(kDecimalClass, "NS.decimal", text(*value.numberStringValue()));
    case Value::Type::String: {
        auto& string = *value.string();
        auto found = m_stringReferences.find(string);
        if (found != m_stringReferences.end())
            return found->second;
        // Text with a NUL goes as a mutable string holding its bytes, as archives always stored it.
        uint64_t reference = string.find('\0') == std::string::npos
            ? addObject(text(string))
            : encodeWrapped(kMutableStringClass, "NS.bytes", m_list.addData(string));
        m_stringReferences.emplace(string, reference);
        return reference;
    }
    case Value::Type::Data:
        return addObject(m_list.addData(
            std::string_view(reinterpret_cast<const char*>(value.data()->data()), value.data()->size())));
    case Value::Type::Date:
        return encodeWrapped(kDateClass, "NS.time", m_list.addReal(value.dateValue()->timeIntervalSinceReferenceDate()));
    case Value::Type::Array: {
        std::vector<Index> references;
        references.reserve(value.array()->size());
        for (auto& element : *value.array())
            references.push_back(uid(encodeValue(element, depth + 1)));
        return encodeWrapped(kArrayClass, "NS.objects", m_list.addArray(std::move(references)));
    }
    case Value::Type::Dictionary: {
        std::vector<Index> keys;
        std::vector<Index> objects;
        keys.reserve(value.dictionary()->size());
        objects.reserve(value.dictionary()->size());
        for (auto& [key, element] : *value.dictionary()) {
            keys.push_back(uid(encodeValue(key, depth + 1)));
            objects.push_back(uid(encodeValue(element, depth + 1)));
        }
        return encodeKeyedObject(kDictionaryClass,
            { { "NS.keys", m_list.addArray(std::move(keys)) }, { "NS.objects", m_list.addArray(std::move(objects)) } });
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
    // The reference is taken before the fields are encoded, so a record that refers back to
    // itself (directly or through others) is stored once.
    Index slot = m_list.reserve();
    uint64_t reference = addObject(slot);
    m_recordReferences.emplace(record.get(), reference);
    auto className = record->className();
    // The class chain is looked up once per class, not once per record.
    auto known = m_classReferences.find(className);
    uint64_t classRef = known != m_classReferences.end()
        ? known->second
        : classReference(className, ClassRegistry::shared().classChain(className));
    m_currentRecords.push_back({ slot, { text("$class") }, { uid(classRef) } });
    try {
        coding->encodeWithCoder(*this);
    } catch (...) {
        m_failed = true;
    }
    auto fields = std::move(m_currentRecords.back());
    m_currentRecords.pop_back();
    m_list.setDictionary(slot, std::move(fields.keys), std::move(fields.values));
    return reference;
}

uint64_t KeyedArchiver::encodeRecords(const Records& records)
{
    std::vector<Index> references;
    references.reserve(records.size());
    for (auto& record : records)
        references.push_back(uid(encodeRecord(record)));
    return encodeWrapped(kArrayClass, "NS.objects", m_list.addArray(std::move(references)));
}

uint64_t KeyedArchiver::encodeRecordsByKey(const RecordsByKey& records)
{
    std::vector<Index> keys;
    std::vector<Index> objects;
    for (auto& [key, record] : records) {
        keys.push_back(uid(encodeValue(key, 1)));
        objects.push_back(uid(encodeRecord(record)));
    }
    return encodeKeyedObject(kDictionaryClass,
        { { "NS.keys", m_list.addArray(std::move(keys)) }, { "NS.objects", m_list.addArray(std::move(objects)) } });
}

void KeyedArchiver::setField(std::string_view key, Index value)
{
    // Only records encode by key; a stray call outside encodeWithCoder is dropped.
    if (m_currentRecords.empty())
        return;
    auto& fields = m_currentRecords.back();
    Index name = text(key);
    // A key encoded again keeps its place and takes the new value.
    for (size_t i = 0; i < fields.keys.size(); ++i) {
        if (fields.keys[i] == name) {
            fields.values[i] = value;
            return;
        }
    }
    fields.keys.push_back(name);
    fields.values.push_back(value);
}

void KeyedArchiver::setReference(std::string_view key, uint64_t reference)
{
    if (reference)
        setField(key, uid(reference));
}

void KeyedArchiver::encodeBoolForKey(bool value, std::string_view key) { setField(key, m_list.addBoolean(value)); }

void KeyedArchiver::encodeInt32ForKey(int32_t value, std::string_view key) { setField(key, m_list.addInteger(value)); }

void KeyedArchiver::encodeInt64ForKey(int64_t value, std::string_view key) { setField(key, m_list.addInteger(value)); }

void KeyedArchiver::encodeUInt64ForKey(uint64_t value, std::string_view key)
{
    setField(key, m_list.addInteger(static_cast<int64_t>(value)));
}

void KeyedArchiver::encodeDoubleForKey(double value, std::string_view key) { setField(key, m_list.addReal(value)); }

void KeyedArchiver::encodeFloatForKey(float value, std::string_view key) { setField(key, m_list.addReal(value)); }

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
    Index relative = uid(encodeValue(Value(*absoluteString), 1));
    setReference(key, encodeKeyedObject(kURLClass, { { "NS.base", uid(0) }, { "NS.relative", relative } }));
}

void KeyedArchiver::encodeTimeZoneForKey(const std::optional<std::string>& identifier, std::string_view key)
{
    if (!identifier)
        return;
    Index name = uid(encodeValue(Value(*identifier), 1));
    setReference(key, encodeWrapped(kTimeZoneClass, "NS.name", name));
}

std::optional<Value::Data> KeyedArchiver::finish(uint64_t root)
{
    if (m_failed)
        return std::nullopt;
    Index top = m_list.addDictionary({ text(kRootKey) }, { uid(root) });
    Index objects = m_list.addArray(m_objects);
    Index archive = m_list.addDictionary({ text("$archiver"), text("$version"), text("$top"), text("$objects") },
        { text(kArchiverName), m_list.addInteger(kVersion), top, objects });
    auto bytes = m_list.finish(archive);
    return Value::Data(bytes.begin(), bytes.end());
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
