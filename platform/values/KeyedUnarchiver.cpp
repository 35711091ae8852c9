#include "platform/values/KeyedUnarchiver.h"

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiveNames.h"
#include "platform/values/NumberText.h"
#include "platform/values/PlistNode.h"
#include "platform/values/PropertyList.h"
#include "platform/values/UTF8.h"

#include <cmath>
#include <limits>
#include <plist/plist.h>

namespace platform {

using namespace keyedarchive;

namespace {

    bool isType(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

    std::optional<std::string> stringOf(plist_t node)
    {
        if (!isType(node, PLIST_STRING))
            return std::nullopt;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        std::string result(text ? text : "", text ? length : 0);
        if (!isValidUTF8(result))
            return std::nullopt;
        return result;
    }

    std::optional<int64_t> integerOf(plist_t node)
    {
        if (isType(node, PLIST_UINT)) {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return static_cast<int64_t>(value);
        }
        if (isType(node, PLIST_BOOLEAN)) {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value ? 1 : 0;
        }
        if (isType(node, PLIST_REAL)) {
            double value = 0;
            plist_get_real_val(node, &value);
            return int64OfReal(value);
        }
        return std::nullopt;
    }

    std::optional<double> realOf(plist_t node)
    {
        if (isType(node, PLIST_REAL)) {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        if (auto integer = integerOf(node))
            return static_cast<double>(*integer);
        return std::nullopt;
    }

    // Decoding a record calls into the record's own code, which may decode further records; the
    // depth is counted across those calls.
    class DepthScope {
    public:
        explicit DepthScope(size_t& depth)
            : m_depth(depth)
        {
            ++m_depth;
        }
        ~DepthScope() { --m_depth; }
        bool isTooDeep() const { return m_depth > kMaximumDepth; }

    private:
        size_t& m_depth;
    };

} // namespace

KeyedUnarchiver::KeyedUnarchiver(void* objects, size_t archiveSize)
    : m_objects(objects)
    , m_remainingSteps(archiveSize + 1024)
{
    // The parsed array finds its n-th item by walking a list, so look-ups by reference would make
    // reading an archive quadratic in its object count; one walk indexes them all.
    uint32_t size = plist_array_get_size(objects);
    m_objectIndex.reserve(size);
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(objects, &iterator);
    for (uint32_t i = 0; i < size; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(objects, iterator, &item);
        if (!item)
            break;
        m_objectIndex.push_back(item);
    }
    free(iterator);
}

std::optional<std::pair<PlistNode, uint64_t>> KeyedUnarchiver::open(const Value::Data& data)
{
    auto archive = PropertyList::deserialize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!archive || !isType(archive->get(), PLIST_DICT))
        return std::nullopt;
    plist_t archiver = plist_dict_get_item(archive->get(), "$archiver");
    if (stringOf(archiver) != std::string(kArchiverName))
        return std::nullopt;
    plist_t objects = plist_dict_get_item(archive->get(), "$objects");
    plist_t top = plist_dict_get_item(archive->get(), "$top");
    if (!isType(objects, PLIST_ARRAY) || !isType(top, PLIST_DICT))
        return std::nullopt;
    plist_t root = plist_dict_get_item(top, kRootKey);
    if (!isType(root, PLIST_UID))
        return std::nullopt;
    uint64_t reference = 0;
    plist_get_uid_val(root, &reference);
    return std::make_pair(std::move(*archive), reference);
}

void* KeyedUnarchiver::object(uint64_t reference) const
{
    if (reference >= m_objectIndex.size())
        return nullptr;
    return m_objectIndex[reference];
}

std::optional<std::string> KeyedUnarchiver::classNameOf(void* node) const
{
    if (!isType(node, PLIST_DICT))
        return std::nullopt;
    plist_t classReference = plist_dict_get_item(node, "$class");
    if (!isType(classReference, PLIST_UID))
        return std::nullopt;
    uint64_t reference = 0;
    plist_get_uid_val(classReference, &reference);
    plist_t description = object(reference);
    if (!isType(description, PLIST_DICT))
        return std::nullopt;
    return stringOf(plist_dict_get_item(description, "$classname"));
}

std::optional<std::vector<uint64_t>> KeyedUnarchiver::referenceList(void* container, const char* key) const
{
    plist_t list = plist_dict_get_item(container, key);
    if (!isType(list, PLIST_ARRAY))
        return std::nullopt;
    std::vector<uint64_t> references;
    uint32_t count = plist_array_get_size(list);
    references.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(list, i);
        if (!isType(item, PLIST_UID))
            return std::nullopt;
        uint64_t reference = 0;
        plist_get_uid_val(item, &reference);
        references.push_back(reference);
    }
    return references;
}

std::optional<Value> KeyedUnarchiver::decodeValue(uint64_t reference, size_t depth)
{
    if (depth > kMaximumDepth || !m_remainingSteps)
        return std::nullopt;
    --m_remainingSteps;
    if (reference == 0)
        return Value();
    plist_t node = object(reference);
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        if (auto text = stringOf(node); text && *text != kNullObject)
            return Value(std::move(*text));
        return std::nullopt;
    case PLIST_UINT:
    case PLIST_BOOLEAN:
        if (isType(node, PLIST_BOOLEAN))
            return Value(*integerOf(node) != 0);
        return Value(*integerOf(node));
    case PLIST_REAL:
        return Value(*realOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
        return Value(Value::Data(bytes, bytes + (bytes ? length : 0)));
    }
    case PLIST_DICT:
        break;
    default:
        return std::nullopt;
    }
    auto className = classNameOf(node);
    if (!className)
        return std::nullopt;
    if (*className == kDateClass) {
        auto time = realOf(plist_dict_get_item(node, "NS.time"));
        if (!time)
            return std::nullopt;
        return Value(Date::fromTimeIntervalSinceReferenceDate(*time));
    }
    if (*className == kDecimalClass) {
        auto text = stringOf(plist_dict_get_item(node, "NS.decimal"));
        auto decimal = text ? Decimal::fromString(*text) : std::nullopt;
        if (!decimal)
            return std::nullopt;
        return Value(std::move(*decimal));
    }
    if (*className == kMutableStringClass) {
        plist_t bytes = plist_dict_get_item(node, "NS.bytes");
        if (isType(bytes, PLIST_DATA)) {
            uint64_t length = 0;
            const char* text = plist_get_data_ptr(bytes, &length);
            std::string result(text ? text : "", text ? length : 0);
            if (isValidUTF8(result))
                return Value(std::move(result));
            return std::nullopt;
        }
        plist_t string = plist_dict_get_item(node, "NS.string");
        if (auto text = stringOf(string))
            return Value(std::move(*text));
        return std::nullopt;
    }
    if (*className == kMutableDataClass) {
        plist_t bytes = plist_dict_get_item(node, "NS.data");
        if (!isType(bytes, PLIST_DATA))
            return std::nullopt;
        uint64_t length = 0;
        auto* data = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(bytes, &length));
        return Value(Value::Data(data, data + (data ? length : 0)));
    }
    if (*className == kArrayClass || *className == kMutableArrayClass) {
        auto references = referenceList(node, "NS.objects");
        if (!references)
            return std::nullopt;
        Value::Array array;
        array.reserve(references->size());
        for (uint64_t element : *references) {
            auto value = decodeValue(element, depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
        }
        return Value(std::move(array));
    }
    if (*className == kDictionaryClass || *className == kMutableDictionaryClass) {
        auto keys = referenceList(node, "NS.keys");
        auto objects = referenceList(node, "NS.objects");
        if (!keys || !objects || keys->size() != objects->size())
            return std::nullopt;
        Value::Dictionary dictionary;
        dictionary.reserve(keys->size());
        for (size_t i = 0; i < keys->size(); ++i) {
            auto key = decodeValue((*keys)[i], depth + 1);
            auto value = decodeValue((*objects)[i], depth + 1);
            if (!key || !value || key->isNull())
                return std::nullopt;
            dictionary.set(std::move(*key), std::move(*value));
        }
        return Value(std::move(dictionary));
    }
    return std::nullopt;
}

std::shared_ptr<Object> KeyedUnarchiver::decodeRecord(uint64_t reference)
{
    if (reference == 0)
        return nullptr;
    auto decoded = m_decodedRecords.find(reference);
    if (decoded != m_decodedRecords.end())
        return decoded->second;
    if (!m_remainingSteps)
        return nullptr;
    --m_remainingSteps;
    plist_t node = object(reference);
    auto className = classNameOf(node);
    if (!className)
        return nullptr;
    DepthScope scope(m_depth);
    if (scope.isTooDeep())
        return nullptr;
    std::shared_ptr<Object> record;
    try {
        record = ClassRegistry::shared().create(*className);
    } catch (...) {
        return nullptr;
    }
    auto* coding = dynamic_cast<Coding*>(record.get());
    if (!coding)
        return nullptr;
    // Known before its fields are read, so a record that refers back to itself gets itself.
    m_decodedRecords[reference] = record;
    m_currentRecords.push_back(node);
    bool accepted = true;
    try {
        coding->initWithCoder(*this);
    } catch (...) {
        accepted = false;
    }
    m_currentRecords.pop_back();
    if (!accepted) {
        m_decodedRecords[reference] = nullptr;
        return nullptr;
    }
    return record;
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::decodeRecords(uint64_t reference)
{
    plist_t node = object(reference);
    auto className = classNameOf(node);
    if (!className || (*className != kArrayClass && *className != kMutableArrayClass))
        return std::nullopt;
    auto references = referenceList(node, "NS.objects");
    if (!references)
        return std::nullopt;
    Records records;
    for (uint64_t element : *references) {
        if (auto record = decodeRecord(element))
            records.push_back(std::move(record));
    }
    return records;
}

std::optional<KeyedUnarchiver::RecordsByKey> KeyedUnarchiver::decodeRecordsByKey(uint64_t reference)
{
    plist_t node = object(reference);
    auto className = classNameOf(node);
    if (!className || (*className != kDictionaryClass && *className != kMutableDictionaryClass))
        return std::nullopt;
    auto keys = referenceList(node, "NS.keys");
    auto objects = referenceList(node, "NS.objects");
    if (!keys || !objects || keys->size() != objects->size())
        return std::nullopt;
    RecordsByKey records;
    for (size_t i = 0; i < keys->size(); ++i) {
        auto key = decodeValue((*keys)[i], 1);
        auto record = decodeRecord((*objects)[i]);
        if (key && !key->isNull() && record)
            records.emplace_back(std::move(*key), std::move(record));
    }
    return records;
}

void* KeyedUnarchiver::field(std::string_view key) const
{
    if (m_currentRecords.empty())
        return nullptr;
    return plist_dict_get_item(m_currentRecords.back(), std::string(key).c_str());
}

std::optional<uint64_t> KeyedUnarchiver::referenceAt(std::string_view key) const
{
    plist_t node = field(key);
    if (!isType(node, PLIST_UID))
        return std::nullopt;
    uint64_t reference = 0;
    plist_get_uid_val(node, &reference);
    return reference;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const { return field(key); }

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) { return integerOf(field(key)).value_or(0) != 0; }

int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key)
{
    int64_t value = decodeInt64ForKey(key);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) { return integerOf(field(key)).value_or(0); }

uint64_t KeyedUnarchiver::decodeUInt64ForKey(std::string_view key)
{
    plist_t node = field(key);
    if (isType(node, PLIST_UINT)) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value;
    }
    return static_cast<uint64_t>(std::max<int64_t>(0, integerOf(node).value_or(0)));
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) { return realOf(field(key)).value_or(0); }

float KeyedUnarchiver::decodeFloatForKey(std::string_view key)
{
    double value = decodeDoubleForKey(key);
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Follows the reference stored at a key one level deeper, or answers nothing when the key holds
// no reference or the archive nests too deeply.
template <typename Decode> auto KeyedUnarchiver::decodeAtKey(std::string_view key, Decode decode)
{
    using Result = decltype(decode(uint64_t()));
    auto reference = referenceAt(key);
    if (!reference)
        return Result();
    DepthScope scope(m_depth);
    if (scope.isTooDeep())
        return Result();
    return decode(*reference);
}

std::optional<Value> KeyedUnarchiver::decodeValueForKey(std::string_view key)
{
    return decodeAtKey(key, [this](uint64_t reference) { return decodeValue(reference, m_depth); });
}

std::shared_ptr<Object> KeyedUnarchiver::decodeObjectForKey(std::string_view key)
{
    auto reference = referenceAt(key);
    return reference ? decodeRecord(*reference) : nullptr;
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::decodeObjectsForKey(std::string_view key)
{
    return decodeAtKey(key, [this](uint64_t reference) { return decodeRecords(reference); });
}

std::optional<KeyedUnarchiver::RecordsByKey> KeyedUnarchiver::decodeRecordsByKeyForKey(std::string_view key)
{
    return decodeAtKey(key, [this](uint64_t reference) { return decodeRecordsByKey(reference); });
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key)
{
    auto value = decodeValueForKey(key);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<Date> KeyedUnarchiver::decodeDateForKey(std::string_view key)
{
    auto value = decodeValueForKey(key);
    return value ? value->dateValue() : std::nullopt;
}

std::optional<Value::Data> KeyedUnarchiver::decodeDataForKey(std::string_view key)
{
    auto value = decodeValueForKey(key);
    return value ? value->dataValue() : std::nullopt;
}

std::optional<Decimal> KeyedUnarchiver::decodeDecimalForKey(std::string_view key)
{
    auto value = decodeValueForKey(key);
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->decimalValue();
}

std::optional<Value> KeyedUnarchiver::wrappedValue(uint64_t reference, const char* className)
{
    plist_t node = object(reference);
    if (classNameOf(node) != std::string(className))
        return std::nullopt;
    const char* field = std::string_view(className) == kURLClass ? "NS.relative" : "NS.name";
    plist_t inner = plist_dict_get_item(node, field);
    if (!isType(inner, PLIST_UID))
        return std::nullopt;
    uint64_t innerReference = 0;
    plist_get_uid_val(inner, &innerReference);
    return decodeValue(innerReference, m_depth + 1);
}

std::optional<std::string> KeyedUnarchiver::decodeURLForKey(std::string_view key)
{
    auto reference = referenceAt(key);
    if (!reference)
        return std::nullopt;
    auto value = wrappedValue(*reference, kURLClass);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<std::string> KeyedUnarchiver::decodeTimeZoneForKey(std::string_view key)
{
    auto reference = referenceAt(key);
    if (!reference)
        return std::nullopt;
    auto value = wrappedValue(*reference, kTimeZoneClass);
    return value ? value->stringValue() : std::nullopt;
}

std::shared_ptr<Object> KeyedUnarchiver::unarchiveObjectWithData(const Value::Data& data)
{
    try {
        auto opened = open(data);
        if (!opened)
            return nullptr;
        KeyedUnarchiver unarchiver(plist_dict_get_item(opened->first.get(), "$objects"), data.size());
        return unarchiver.decodeRecord(opened->second);
    } catch (...) {
        return nullptr;
    }
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::unarchiveObjectsWithData(const Value::Data& data)
{
    try {
        auto opened = open(data);
        if (!opened)
            return std::nullopt;
        KeyedUnarchiver unarchiver(plist_dict_get_item(opened->first.get(), "$objects"), data.size());
        return unarchiver.decodeRecords(opened->second);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Value> KeyedUnarchiver::unarchiveValueWithData(const Value::Data& data)
{
    try {
        auto opened = open(data);
        if (!opened)
            return std::nullopt;
        KeyedUnarchiver unarchiver(plist_dict_get_item(opened->first.get(), "$objects"), data.size());
        auto value = unarchiver.decodeValue(opened->second, 0);
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace platform
