#pragma once

#include "platform/base/KeyedHash.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/IndexTable.h"
#include "platform/values/Value.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

class Object;

// Writes objects into a keyed archive: a binary property list in the platform's layout
// ("$archiver", "$version", "$top", "$objects", references as UIDs, "$class" entries with
// "$classname" and "$classes"), so standard property-list tools can read it.
//
// Records (see `Coding`) encode their fields by fixed text keys through the `encode...ForKey`
// calls; values (text, numbers, dates, data, decimals, arrays, dictionaries, also date-keyed
// ones) are stored as the platform's matching objects. A record met twice is stored once.
class KeyedArchiver {
public:
    using Records = std::vector<std::shared_ptr<Object>>;
    // Keys are text or dates; the order is kept.
    using RecordsByKey = std::vector<std::pair<Value, std::shared_ptr<Object>>>;

    // The archive of one record (nullptr archives nothing, as the platform does), a list of
    // records, or a value. Nothing when a record cannot be archived (it is not `Coding`, or its
    // encoding threw).
    static std::optional<Value::Data> archivedDataWithRootObject(const std::shared_ptr<Object>&);
    static std::optional<Value::Data> archivedDataWithRootObjects(const Records&);
    static std::optional<Value::Data> archivedDataWithRootValue(const Value&);

    void encodeBoolForKey(bool, std::string_view key);
    void encodeInt32ForKey(int32_t, std::string_view key);
    void encodeInt64ForKey(int64_t, std::string_view key);
    // NSInteger.
    void encodeIntegerForKey(int64_t value, std::string_view key) { encodeInt64ForKey(value, key); }
    void encodeUInt64ForKey(uint64_t, std::string_view key);
    void encodeDoubleForKey(double, std::string_view key);
    void encodeFloatForKey(float, std::string_view key);

    // Objects. A null value encodes nothing at the key, as a nil object does.
    void encodeObjectForKey(const Value&, std::string_view key);
    void encodeObjectForKey(const std::shared_ptr<Object>&, std::string_view key);
    void encodeObjectsForKey(const Records&, std::string_view key);
    void encodeRecordsByKeyForKey(const RecordsByKey&, std::string_view key);
    void encodeStringForKey(const std::optional<std::string>& text, std::string_view key);
    void encodeDateForKey(const std::optional<Date>&, std::string_view key);
    void encodeDataForKey(const std::optional<Value::Data>&, std::string_view key);
    void encodeDecimalForKey(const std::optional<Decimal>&, std::string_view key);
    // An address, stored as the platform's URL object.
    void encodeURLForKey(const std::optional<std::string>& absoluteString, std::string_view key);
    // A time zone by its identifier ("America/New_York").
    void encodeTimeZoneForKey(const std::optional<std::string>& identifier, std::string_view key);

private:
    KeyedArchiver();

    // Objects of the archive are named by their reference ("UID"): their place in "$objects".
    // Everything is built in the property-list writer, whose own object indexes are `Index`.
    using Index = uint64_t;
    // The platform's own classes an archive describes.
    enum class BuiltIn { Array, Dictionary, Date, URL, TimeZone, Decimal, MutableString, Count };
    // Keys the platform's classes use.
    enum class Name { Null, Class, Classes, ClassName, Time, Decimal, Bytes, Objects, Keys, Base, Relative, TimeZoneName, Count };
    struct Field {
        const char* name;
        Index value;
    };
    // The fields of a record being encoded; kept from record to record so their storage is reused.
    struct RecordFields {
        Index slot { 0 };
        // Marks which keys this record has set (see `setField`), unless a nested record may have
        // overwritten the marks.
        uint64_t serial { 0 };
        bool marksMayBeStale { false };
        std::vector<Index> keys;
        std::vector<Index> values;
    };
    // What is known of a record's class: its description, and where its `Coding` part lies (the
    // same for every object of one type), so neither is looked up again per record.
    struct RecordClass {
        const std::type_info* type;
        std::string name;
        uint64_t reference;
        std::ptrdiff_t codingOffset;
    };

    uint64_t addObject(Index);
    Index uid(uint64_t reference);
    Index text(std::string_view);
    Index name(Name);
    uint64_t classReference(const std::string& className, const std::vector<std::string>& chain);
    uint64_t builtInClass(BuiltIn);
    const RecordClass* recordClass(const Object&);
    uint64_t encodeText(std::string_view);
    uint64_t encodeValue(const Value&, size_t depth);
    uint64_t encodeRecord(const std::shared_ptr<Object>&);
    uint64_t encodeRecords(const Records&);
    uint64_t encodeRecordsByKey(const RecordsByKey&);
    uint64_t encodeDate(const Date&);
    uint64_t encodeDecimal(const Decimal&);
    uint64_t encodeKeyedObject(BuiltIn, std::initializer_list<std::pair<Name, Index>> fields);
    uint64_t encodeKeyedList(std::span<const Index> keys, std::span<const Index> objects);
    void setField(std::string_view key, Index);
    void setReference(std::string_view key, uint64_t reference);
    std::optional<Value::Data> finish(uint64_t root);

    BinaryPropertyListWriter m_list;
    std::vector<Index> m_objects;
    // By reference: the UID object naming it.
    std::vector<Index> m_uids;
    // By the writer's index of a text: the archive's object holding it.
    std::vector<uint64_t> m_textReferences;
    // By the writer's index of a key: the serial of the record that last set it.
    std::vector<uint64_t> m_keyMarks;
    std::vector<RecordFields> m_recordFields;
    size_t m_recordDepth { 0 };
    uint64_t m_recordSerial { 0 };
    IndexTable m_recordReferences;
    // Texts come from the values archived, so they are hashed under the process's secret key.
    KeyedStringMap<uint64_t> m_textsWithNul;
    // Class names are the program's own.
    std::unordered_map<std::string, uint64_t> m_classReferences;
    std::vector<RecordClass> m_recordClasses;
    uint64_t m_builtInClasses[static_cast<size_t>(BuiltIn::Count)];
    Index m_names[static_cast<size_t>(Name::Count)];
    bool m_failed { false };
};

} // namespace platform
