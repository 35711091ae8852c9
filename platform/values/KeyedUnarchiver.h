#pragma once

#include "platform/base/KeyedHash.h"
#include "platform/values/ArchiveKey.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/IndexTable.h"
#include "platform/values/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Object;

// Reads keyed archives written by `KeyedArchiver` (or by the platform). Records come back as
// their recorded classes, made through the class registry. An unknown class, a wrong type, a
// damaged or truncated archive give nothing; a missing key gives the field's zero value or
// nothing. No exception leaves these calls and no input can crash them.
class KeyedUnarchiver {
public:
    using Records = std::vector<std::shared_ptr<Object>>;
    using RecordsByKey = std::vector<std::pair<Value, std::shared_ptr<Object>>>;

    static std::shared_ptr<Object> unarchiveObjectWithData(const Value::Data&);
    template <typename T> static std::shared_ptr<T> unarchiveObjectOfClassWithData(const Value::Data& data)
    {
        return std::dynamic_pointer_cast<T>(unarchiveObjectWithData(data));
    }
    // A root list of records; elements that cannot be decoded are left out.
    static std::optional<Records> unarchiveObjectsWithData(const Value::Data&);
    // A root value (text, numbers, dates, data, decimals, arrays and dictionaries of them).
    static std::optional<Value> unarchiveValueWithData(const Value::Data&);

    bool containsValueForKey(ArchiveKey key) const;

    bool decodeBoolForKey(ArchiveKey key);
    // Numbers of another size or kind are converted and clamped to the asked type.
    int32_t decodeInt32ForKey(ArchiveKey key);
    int64_t decodeInt64ForKey(ArchiveKey key);
    int64_t decodeIntegerForKey(ArchiveKey key) { return decodeInt64ForKey(key); }
    uint64_t decodeUInt64ForKey(ArchiveKey key);
    double decodeDoubleForKey(ArchiveKey key);
    float decodeFloatForKey(ArchiveKey key);

    // A value stored at the key; nothing when missing or when the key holds a record.
    std::optional<Value> decodeValueForKey(ArchiveKey key);
    std::shared_ptr<Object> decodeObjectForKey(ArchiveKey key);
    template <typename T> std::shared_ptr<T> decodeObjectOfClassForKey(ArchiveKey key)
    {
        return recordOfClass<T>(decodeObjectForKey(key));
    }
    // A list of records; nothing when the key holds no list.
    std::optional<Records> decodeObjectsForKey(ArchiveKey key);
    template <typename T> std::vector<std::shared_ptr<T>> decodeObjectsOfClassForKey(ArchiveKey key)
    {
        std::vector<std::shared_ptr<T>> result;
        auto records = decodeObjectsForKey(key);
        if (!records)
            return result;
        result.reserve(records->size());
        for (auto& object : *records) {
            if (auto typed = recordOfClass<T>(std::move(object)))
                result.push_back(std::move(typed));
        }
        return result;
    }
    std::optional<RecordsByKey> decodeRecordsByKeyForKey(ArchiveKey key);
    std::optional<std::string> decodeStringForKey(ArchiveKey key);
    // The same, made in place in `text` (left empty when there is none), so a record's field is
    // filled without a text made first and then moved in.
    void decodeStringForKey(ArchiveKey key, std::optional<std::string>& text);
    std::optional<Date> decodeDateForKey(ArchiveKey key)
    {
        // Made here, where the caller's field takes it: an optional date answered from a call is
        // put together in memory and read back whole, which stalls.
        auto date = dateForKey(key);
        if (!date.found)
            return std::nullopt;
        return Date::fromTimeIntervalSinceReferenceDate(date.seconds);
    }
    std::optional<Value::Data> decodeDataForKey(ArchiveKey key);
    std::optional<Decimal> decodeDecimalForKey(ArchiveKey key);
    std::optional<std::string> decodeURLForKey(ArchiveKey key);
    std::optional<std::string> decodeTimeZoneForKey(ArchiveKey key);

private:
    // An object of the list is named by its index in the list's object table.
    using Index = uint64_t;

    // A record of exactly the asked class (lists hold little else) is cast without a search. The
    // record's type is a parameter so that `Object` need only be complete where this is used.
    template <typename T, typename Record> static std::shared_ptr<T> recordOfClass(std::shared_ptr<Record> object)
    {
        if (object && typeid(*object) == typeid(T))
            return std::static_pointer_cast<T>(std::move(object));
        return std::dynamic_pointer_cast<T>(std::move(object));
    }

    // What the unarchiver does with an object of the platform's classes, told by its class
    // description once.
    enum class ClassKind : uint8_t { Array, Dictionary, Date, Decimal, MutableString, MutableData, URL, TimeZone, Other };

    KeyedUnarchiver(const BinaryPropertyListReader&, Index objects, size_t archiveSize);
    // The list, its "$objects" array and the root's reference, for an archive whose layout holds.
    struct Opened {
        BinaryPropertyListReader list;
        Index objects;
        uint64_t root;
    };
    static std::optional<Opened> open(const Value::Data&);
    // What `decode` makes of an archive's root, or nothing for an archive that does not open or
    // whose decoding touched a damaged object.
    template <typename Result, typename Decode> static Result unarchive(const Value::Data&, Decode);
    // Where the current record keeps a field, or `kNoObject`: a plain index is answered in a
    // register, which the hot path of every field read needs.
    static constexpr Index kNoObject = ~Index(0);
    Index fieldIndex(ArchiveKey key) const
    {
        if (m_currentRecords.empty())
            return kNoObject;
        auto& record = m_currentRecords.back();
        // Records ask for their fields in the same order each time, so the entry after the last
        // one answered is nearly always the one.
        if (record.memo) {
            auto& positions = record.memo->positions;
            size_t entry = record.nextMemoEntry;
            if (entry < positions.size() && isSameKey(positions[entry], key)) {
                record.nextMemoEntry = entry + 1;
                return valueAtPosition(record, positions[entry].position);
            }
        }
        return searchField(record, key);
    }
    std::optional<Index> field(ArchiveKey key) const
    {
        Index index = fieldIndex(key);
        if (index == kNoObject)
            return std::nullopt;
        return index;
    }
    // The archive reference stored at a key; inline, so that the optional stays in registers.
    std::optional<uint64_t> referenceAt(ArchiveKey key) const
    {
        Index node = fieldIndex(key);
        if (node == kNoObject)
            return std::nullopt;
        return m_list.uid(node);
    }
    // The archive's object for a reference.
    std::optional<Index> object(uint64_t reference) const
    {
        if (reference >= m_objectCount)
            return std::nullopt;
        return m_list.referenceIn(m_objectReferences, reference);
    }
    // The value at a key that objects keep at a known place (`position`, or else first), found
    // through the key's text object (`keyObject`, remembered once found) or else by its text; or
    // `kNoObject`.
    Index knownField(Index node, std::string_view key, uint64_t position, Index& keyObject) const;
    // Where an object's "$class" is looked for first: records write it before their fields, the
    // platform's own classes after them.
    enum class ClassPlace : uint8_t { First, Last };
    // The object an object's "$class" holds (a UID, which archives share among the objects of
    // a class), or `kNoObject`.
    Index classObjectOf(Index object, ClassPlace) const;
    // The class reference an object's "$class" holds, or `kNoObject`.
    Index classReferenceOf(Index object, ClassPlace = ClassPlace::Last) const;
    // The class description a "$class" object names.
    std::optional<Index> descriptionOf(Index classObject) const;
    // Whether an object is of a class kind; the class reference found to be of it is remembered in
    // `knownReference`, so objects of that class are not looked up again.
    bool isOfClassKind(Index object, ClassKind, Index& knownReference);
    // The class description an object names, and that description's class name.
    std::optional<Index> classOf(std::optional<Index> object, ClassPlace = ClassPlace::Last) const;
    std::optional<std::string_view> classNameOf(std::optional<Index> object) const;
    std::optional<std::string_view> classNameIn(Index description) const;
    std::optional<ClassKind> classKindOf(std::optional<Index> object);
    // Dates and decimals are objects of the platform's classes with one field ("NS.time",
    // "NS.decimal") and "$class".
    struct BuiltInClass {
        ClassKind kind;
        std::string_view fieldKey;
        // The field key's text object, once met.
        Index key { kNoObject };
        // The class reference found to name the class.
        Index classReference { kNoObject };
        // The archiver writes the field, then "$class". Once an object of that layout is read,
        // others whose key references are the very same bytes and whose "$class" is the very same
        // object are read by place: their keys and class are the ones already looked up.
        std::string_view keyReferences {};
        Index classObject { kNoObject };
    };
    // Where an object of such a class keeps its field (`kNoObject` when it has none), or
    // `kOtherClass` when the object is not of that class.
    static constexpr Index kOtherClass = kNoObject - 1;
    Index builtInField(Index object, BuiltInClass&);
    // The field of an object known to be of the class.
    Index fieldOf(Index object, BuiltInClass& builtIn) const
    {
        return knownField(object, builtIn.fieldKey, 0, builtIn.key);
    }
    // A date's seconds since the reference date, answered in registers.
    struct DateField {
        double seconds;
        bool found;
    };
    DateField dateForKey(ArchiveKey key);
    // The date a date's "NS.time" field holds, the decimal a decimal's "NS.decimal" field holds.
    DateField dateOf(Index seconds) const;
    std::optional<Decimal> decimalOf(Index text);
    std::optional<Value> decodeValue(uint64_t reference, size_t depth);
    std::shared_ptr<Object> decodeRecord(uint64_t reference);
    std::optional<Records> decodeRecords(uint64_t reference);
    std::optional<RecordsByKey> decodeRecordsByKey(uint64_t reference);
    std::optional<std::vector<uint64_t>> referenceList(Index container, const char* key) const;
    std::optional<Value> wrappedValue(uint64_t reference, const char* className);
    template <typename Decode> auto decodeAtKey(ArchiveKey key, Decode);

    const BinaryPropertyListReader& m_list;
    // How many objects the "$objects" array holds (the archive's references name its elements),
    // and where their references start in the list.
    uint64_t m_objectCount;
    uint64_t m_objectReferences;
    // The text object of the key "$class", once met.
    mutable Index m_classKey { kNoObject };
    BuiltInClass m_dates { ClassKind::Date, "NS.time" };
    BuiltInClass m_decimals { ClassKind::Decimal, "NS.decimal" };
    // Equal texts are stored once, so decimals of one value share their text object: each text is
    // parsed once, up to a bound, and its decimal kept by the text's index.
    static constexpr size_t kMaximumParsedDecimals = 256;
    IndexTable m_parsedDecimalPlaces;
    std::vector<std::optional<Decimal>> m_parsedDecimals;
    // Records of one class mostly store the same keys in the same order, so where a record found
    // each field it asked for (or that the field is missing) holds for the next record whose key
    // references are the very same bytes. Fields are remembered in the order they were asked for.
    // A class whose records leave out different fields has one memo for each such key list.
    struct FieldMemo {
        Index description;
        ArchiveKey keyReferences;
        struct Entry {
            std::string key;
            // The field's place among the record's keys, or `kNoObject` when it is missing.
            uint64_t position;
            // Where the key lies when it was asked for as constant text, else nullptr.
            const char* constantKey;
        };
        std::vector<Entry> positions;
        // Records reading through this memo now; a memo in use keeps its keys.
        size_t users { 0 };
    };
    static constexpr size_t kMaximumMemosPerClass = 8;
    struct CurrentRecord {
        Index object;
        // Where the record's value references start in the list (`BinaryPropertyListReader::valuesOf`).
        uint64_t values;
        // Where the next field is looked for first: records read their fields in the order they
        // wrote them.
        uint64_t nextField { 0 };
        FieldMemo* memo { nullptr };
        size_t nextMemoEntry { 0 };
    };
    struct Factory;
    FieldMemo* memoFor(Factory&, Index record);
    FieldMemo* findMemo(Index description, std::string_view keyReferences);
    // Whether an entry is for a key: a key at the very place of the constant key the entry was
    // made for holds the same bytes (constant text never changes); other keys compare their text.
    static bool isSameKey(const FieldMemo::Entry& entry, ArchiveKey key)
    {
        return (entry.constantKey == key.text().data() && entry.key.size() == key.text().size())
            || BinaryPropertyListReader::isSameText(entry.key, key);
    }
    Index searchField(CurrentRecord&, ArchiveKey key) const;
    // The value at a place the memo gave; the memo answers only for records with these very keys,
    // so the place is within the record.
    Index valueAtPosition(const CurrentRecord& record, uint64_t position) const
    {
        return position == kNoObject ? kNoObject : m_list.referenceIn(record.values, position);
    }
    mutable std::vector<CurrentRecord> m_currentRecords;
    std::vector<std::unique_ptr<FieldMemo>> m_memos;
    // Records decoded so far, by reference: one more than their place in `m_decodedRecords`.
    std::vector<uint32_t> m_decodedRecordPlaces;
    std::vector<std::shared_ptr<Object>> m_decodedRecords;
    IndexTable m_classKinds;
    // How records of each class description met so far are made (lists hold many of one class),
    // and where the `Coding` part lies in a record the factory made (the same for every record of
    // one type).
    struct Factory {
        Index description;
        std::function<std::shared_ptr<Object>()> make;
        const std::type_info* type { nullptr };
        std::ptrdiff_t codingOffset { 0 };
        // The "$class" object of the last record of the class, by which the next is known without
        // its description looked up, and the memo that record read through.
        Index classObject { kNoObject };
        FieldMemo* memo { nullptr };
    };
    // The factory of the class a "$class" object names, when a record of it was met before.
    Factory* knownFactory(Index classObject);
    Factory& factoryFor(Index description, Index classObject);
    std::vector<Factory> m_factories;
    size_t m_lastFactory { 0 };
    size_t m_depth { 0 };
    // Each stored reference is followed a bounded number of times, so an archive whose containers
    // share their elements over and over cannot make decoding take exponential time.
    size_t m_remainingSteps;
    // Texts and data of more than a few bytes that values decoded so far hold, by object: each further
    // place that refers to one shares its bytes, so what decoding keeps stays within the archive's size
    // times a value, however often one large text is referred to.
    std::unordered_map<uint64_t, Value, KeyedWordHash> m_sharedLeaves;
    Value sharedLeaf(uint64_t node, std::string text);
    Value sharedLeaf(uint64_t node, Value::Data bytes);
};

} // namespace platform
