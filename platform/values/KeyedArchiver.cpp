/*
 * Builds a keyed archive from the leaves up in a single property-list writer. A stored object is
 * first added to the writer, which gives it an index, and then to m_objects, where its place
 * becomes its reference; other objects point to it through a UID object made from that reference.
 * Records call back into the archiver from encodeWithCoder, and their fields gather in the top
 * entry of m_recordFields until the call returns. Trouble on the way sets m_failed and encoding
 * goes on with a usable index or reference 0, so the check at the start of finish decides whether
 * there is an archive. An archiver serves one root: encode it, then call finish once.
 */
#include "platform/values/KeyedArchiver.h"

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiveNames.h"

#include <algorithm>
#include <cstring>

namespace platform {

using namespace keyedarchive;

namespace {

    // Indexed by BuiltIn, so the order must follow the enum: BuiltIn::Date is 2 and finds
    // kDateClass.
    constexpr const char* kBuiltInClassNames[] = { kArrayClass, kDictionaryClass, kDateClass, kURLClass,
        kTimeZoneClass, kDecimalClass, kMutableStringClass };

    // Indexed by Name in the same way: Name::Time is 4 and finds "NS.time". A key added to the
    // enum needs its text at the same place here.
    constexpr const char* kNames[] = { kNullObject, "$class", "$classes", "$classname", "NS.time", "NS.decimal",
        "NS.bytes", "NS.objects", "NS.keys", "NS.base", "NS.relative", "NS.name" };

    // Marks a table entry not filled yet. Zero would not do, because 0 is itself a reference.
    constexpr uint64_t kMissing = IndexTable::kMissing;

} // namespace

KeyedArchiver::KeyedArchiver()
{
    // Both arrays have no initial values of their own and must be filled before name() runs below,
    // since it takes an entry other than kMissing for a finished index.
    std::fill(std::begin(m_builtInClasses), std::end(m_builtInClasses), kMissing);
    std::fill(std::begin(m_names), std::end(m_names), kMissing);
    // Reference 0 is always the null object.
    m_objects.push_back(name(Name::Null));
}

uint64_t KeyedArchiver::addObject(Index index)
{
    // The null object took place 0 in the constructor, so the first object added here gets
    // reference 1. Objects are not removed or moved later, which keeps references already handed
    // out valid.
    m_objects.push_back(index);
    return m_objects.size() - 1;
}

KeyedArchiver::Index KeyedArchiver::uid(uint64_t reference)
{
    // Grows to at least double, so references that count up do not resize the table each time:
    // with 8 entries, reference 8 asks for max(9, 16) = 16.
    if (reference >= m_uids.size())
        m_uids.resize(std::max<size_t>(reference + 1, 2 * m_uids.size()), kMissing);
    auto& index = m_uids[reference];
    // One UID object per reference, shared by whatever points to it.
    if (index == kMissing)
        index = m_list.addUID(reference);
    return index;
}

KeyedArchiver::Index KeyedArchiver::text(std::string_view text)
{
    auto index = m_list.addText(text);
    // The writer would not take the text. A valid index is still returned so callers can go on
    // building; finish gives nothing once m_failed is set.
    if (index == BinaryPropertyListWriter::kNotText) {
        m_failed = true;
        return m_list.addText("");
    }
    return index;
}

KeyedArchiver::Index KeyedArchiver::name(Name which)
{
    // Made on first use and kept, so an archive holds only the key texts it needs and later uses
    // cost one array read.
    auto& index = m_names[static_cast<size_t>(which)];
    if (index == kMissing)
        index = text(kNames[static_cast<size_t>(which)]);
    return index;
}

uint64_t KeyedArchiver::classReference(const std::string& className, const std::vector<std::string>& chain)
{
    // Descriptions are kept by class name alone. A second call with the same name gets the first
    // description, whatever chain it passes.
    auto found = m_classReferences.find(className);
    if (found != m_classReferences.end())
        return found->second;
    std::vector<Index> classes;
    // The chain starts with the class itself and goes on to its ancestors, as builtInClass lays it
    // out. The loop variable hides the name() method inside the loop.
    for (auto& name : chain)
        classes.push_back(text(name));
    Index names = m_list.addArray(classes);
    Index description = m_list.addDictionary({ name(Name::Classes), name(Name::ClassName) }, { names, text(className) });
    uint64_t reference = addObject(description);
    m_classReferences.emplace(className, reference);
    return reference;
}

uint64_t KeyedArchiver::builtInClass(BuiltIn which)
{
    // A reference into a fixed array, so it stays good while classReference adds objects.
    auto& reference = m_builtInClasses[static_cast<size_t>(which)];
    if (reference == kMissing) {
        std::string className = kBuiltInClassNames[static_cast<size_t>(which)];
        std::vector<std::string> chain { className, "NSObject" };
        // The decimal class has number classes between itself and the root class; the other
        // built-in classes are described as direct children of NSObject.
        if (which == BuiltIn::Decimal)
            chain = { kDecimalClass, "NSNumber", "NSValue", "NSObject" };
        reference = classReference(className, chain);
    }
    return reference;
}

const KeyedArchiver::RecordClass* KeyedArchiver::recordClass(const Object& record)
{
    // Records of one class mostly come in runs (lists), so the last class is looked at first.
    auto name = record.className();
    // The type of the object itself, not of the reference it came through, because the offset kept
    // below depends on the complete type.
    const std::type_info& type = typeid(record);
    for (auto it = m_recordClasses.rbegin(); it != m_recordClasses.rend(); ++it) {
        // Both must match: the type decides the offset and the name decides the description, and
        // className() is asked of each object, so one type could answer with different names.
        if (*it->type == type && it->name == name)
            return &*it;
    }
    // A record without a Coding part cannot be encoded; encodeRecord turns the null answer into a
    // failure.
    auto* coding = dynamic_cast<const Coding*>(&record);
    if (!coding)
        return nullptr;
    // Another type may already have brought in a description under this name. It is reused, and
    // the registry is not asked for the chain.
    auto known = m_classReferences.find(name);
    uint64_t reference = known != m_classReferences.end()
        ? known->second
        : classReference(name, ClassRegistry::shared().classChain(name));
    // With several base classes the Coding part need not lie at the start of the object. The
    // distance is measured from the Object pointer, because encodeRecord adds it to the same
    // pointer.
    auto offset = reinterpret_cast<const char*>(coding) - reinterpret_cast<const char*>(&record);
    m_recordClasses.push_back({ &type, std::move(name), reference, offset });
    // Points into a vector, so it holds only until the next class is added. encodeRecord is done
    // with it before it calls the record's own code.
    return &m_recordClasses.back();
}

// An object of one of the platform's classes with its fields, "$class" last.
uint64_t KeyedArchiver::encodeKeyedObject(BuiltIn className, std::initializer_list<std::pair<Name, Index>> fields)
{
    // Room for three fields and "$class". The callers pass one or two fields; a longer list needs
    // larger arrays.
    Index keys[4];
    Index values[4];
    size_t count = 0;
    for (auto& [key, value] : fields) {
        keys[count] = name(key);
        values[count++] = value;
    }
    // The class goes last because the unarchiver's quick path for dates and decimals expects the
    // field first and "$class" second.
    keys[count] = name(Name::Class);
    values[count++] = uid(builtInClass(className));
    return addObject(m_list.addDictionary(std::span(keys, count), std::span(values, count)));
}

// The two lists run in parallel: the key at place i belongs to the object at place i. They must be
// equally long, or the unarchiver refuses the dictionary.
uint64_t KeyedArchiver::encodeKeyedList(std::span<const Index> keys, std::span<const Index> objects)
{
    return encodeKeyedObject(
        BuiltIn::Dictionary, { { Name::Keys, m_list.addArray(keys) }, { Name::Objects, m_list.addArray(objects) } });
}

uint64_t KeyedArchiver::encodeText(std::string_view string)
{
    // Text with a NUL goes as a mutable string holding its bytes, as archives always stored it.
    if (std::memchr(string.data(), '\0', string.size())) {
        // These texts are shared by content, like plain ones, but need a map of their own because
        // the writer stores their bytes as data and gives no text index.
        auto found = m_textsWithNul.find(string);
        if (found != m_textsWithNul.end())
            return found->second;
        uint64_t reference = encodeKeyedObject(BuiltIn::MutableString, { { Name::Bytes, m_list.addData(string) } });
        m_textsWithNul.emplace(std::string(string), reference);
        return reference;
    }
    // Equal plain texts share one archive object: the writer's text index leads to the reference
    // given the first time.
    Index index = text(string);
    if (index >= m_textReferences.size())
        m_textReferences.resize(std::max<size_t>(index + 1, 2 * m_textReferences.size()), kMissing);
    auto& reference = m_textReferences[index];
    if (reference == kMissing)
        reference = addObject(index);
    return reference;
}

uint64_t KeyedArchiver::encodeDate(const Date& date)
{
    return encodeKeyedObject(BuiltIn::Date, { { Name::Time, m_list.addReal(date.timeIntervalSinceReferenceDate()) } });
}

uint64_t KeyedArchiver::encodeDecimal(const Decimal& decimal)
{
    // The digits as written, so the decimal comes back exactly.
    return encodeKeyedObject(BuiltIn::Decimal, { { Name::Decimal, text(decimal.stringValue()) } });
}

// Returns the reference of the stored value. 0 serves both for null and for a value nested too
// deeply; only m_failed tells them apart.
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
        return encodeDecimal(*value.decimalValue());
    case Value::Type::String:
        return encodeText(*value.string());
    case Value::Type::Data:
        return addObject(m_list.addData(
            std::string_view(reinterpret_cast<const char*>(value.data()->data()), value.data()->size())));
    case Value::Type::Date:
        return encodeDate(*value.dateValue());
    case Value::Type::Array: {
        // Elements are encoded before their list, so the list can name them by UID. A null element
        // becomes a UID of reference 0 and keeps its place.
        std::vector<Index> references;
        references.reserve(value.array()->size());
        for (auto& element : *value.array())
            references.push_back(uid(encodeValue(element, depth + 1)));
        return encodeKeyedObject(BuiltIn::Array, { { Name::Objects, m_list.addArray(references) } });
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
        return encodeKeyedList(keys, objects);
    }
    }
    return 0;
}

uint64_t KeyedArchiver::encodeRecord(const std::shared_ptr<Object>& record)
{
    if (!record)
        return 0;
    // Records are told apart by address. Two equal records at different addresses are stored
    // twice, while one record reached by two paths is stored once.
    auto pointer = reinterpret_cast<uintptr_t>(record.get());
    if (uint64_t known = m_recordReferences.find(pointer); known != kMissing)
        return known;
    // Too deep a nesting and a class that cannot be encoded take the same way out below.
    auto* recordClass = m_recordDepth < kMaximumDepth ? this->recordClass(*record) : nullptr;
    if (!recordClass) {
        m_failed = true;
        return 0;
    }
    auto* coding = reinterpret_cast<const Coding*>(reinterpret_cast<const char*>(record.get()) + recordClass->codingOffset);
    // The reference is taken before the fields are encoded, so a record that refers back to itself
    // (directly or through others) is stored once.
    Index slot = m_list.reserve();
    uint64_t reference = addObject(slot);
    m_recordReferences.insert(pointer, reference);
    Index classUID = uid(recordClass->reference);
    // The record around this one may still have fields to set. This one may now overwrite its key
    // marks, so setField has to search for that record from here on.
    if (m_recordDepth)
        m_recordFields[m_recordDepth - 1].marksMayBeStale = true;
    // Entries stay in the vector after use, so a record at a depth reached before reuses the
    // storage of the last one there.
    if (m_recordDepth == m_recordFields.size())
        m_recordFields.emplace_back();
    auto& fields = m_recordFields[m_recordDepth++];
    fields.slot = slot;
    // Serials start at 1, because 0 in m_keyMarks means that no record has set the key.
    fields.serial = ++m_recordSerial;
    fields.marksMayBeStale = false;
    // Records carry "$class" first, which is where decodeRecord looks for it first.
    fields.keys.assign(1, name(Name::Class));
    fields.values.assign(1, classUID);
    // The exception stops here so that the depth is still taken back below and the records further
    // out can finish. The archive itself is lost through m_failed.
    try {
        coding->encodeWithCoder(*this);
    } catch (...) {
        m_failed = true;
    }
    // The fields vector may have moved while nested records were encoded.
    auto& done = m_recordFields[--m_recordDepth];
    // Fills the slot reserved above. Nested records may already hold a UID for it, which is fine
    // because a UID names the reference and not the content.
    m_list.setDictionary(slot, done.keys, done.values);
    return reference;
}

uint64_t KeyedArchiver::encodeRecords(const Records& records)
{
    // A null record keeps its place as a UID of reference 0; decodeRecords leaves such entries out
    // when reading.
    std::vector<Index> references;
    references.reserve(records.size());
    for (auto& record : records)
        references.push_back(uid(encodeRecord(record)));
    return encodeKeyedObject(BuiltIn::Array, { { Name::Objects, m_list.addArray(references) } });
}

uint64_t KeyedArchiver::encodeRecordsByKey(const RecordsByKey& records)
{
    std::vector<Index> keys;
    std::vector<Index> objects;
    for (auto& [key, record] : records) {
        keys.push_back(uid(encodeValue(key, 1)));
        objects.push_back(uid(encodeRecord(record)));
    }
    return encodeKeyedList(keys, objects);
}

void KeyedArchiver::setField(std::string_view key, Index value)
{
    // Only records encode by key; a stray call outside encodeWithCoder is dropped.
    if (!m_recordDepth)
        return;
    auto& fields = m_recordFields[m_recordDepth - 1];
    // Equal keys must get the same writer index, since the marks and the search compare indexes
    // and not characters.
    Index name = text(key);
    if (name >= m_keyMarks.size())
        m_keyMarks.resize(std::max<size_t>(name + 1, 2 * m_keyMarks.size()), 0);
    // A key encoded again keeps its place and takes the new value. The marks tell a new key apart
    // without a search, unless a nested record has set marks of its own since.
    if (m_keyMarks[name] == fields.serial || fields.marksMayBeStale) {
        // Say an outer record with serial 1 sets "id" and a nested one with serial 2 sets "id"
        // too. The mark is now 2, so without the stale flag the outer record would add "id" a
        // second time when it sets it again.
        auto found = std::find(fields.keys.begin(), fields.keys.end(), name);
        if (found != fields.keys.end()) {
            fields.values[found - fields.keys.begin()] = value;
            return;
        }
    }
    m_keyMarks[name] = fields.serial;
    fields.keys.push_back(name);
    fields.values.push_back(value);
}

void KeyedArchiver::setReference(std::string_view key, uint64_t reference)
{
    // Null leaves no entry at all, so the reader finds the key missing rather than holding a null.
    if (reference)
        setField(key, uid(reference));
}

void KeyedArchiver::encodeBoolForKey(bool value, std::string_view key) { setField(key, m_list.addBoolean(value)); }

void KeyedArchiver::encodeInt32ForKey(int32_t value, std::string_view key) { setField(key, m_list.addInteger(value)); }

void KeyedArchiver::encodeInt64ForKey(int64_t value, std::string_view key) { setField(key, m_list.addInteger(value)); }

void KeyedArchiver::encodeUInt64ForKey(uint64_t value, std::string_view key)
{
    // The 64 bits are kept and only read as signed: 18446744073709551615 is stored as -1, and
    // decodeUInt64ForKey turns it back.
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
        setReference(key, encodeText(*text));
}

void KeyedArchiver::encodeDateForKey(const std::optional<Date>& date, std::string_view key)
{
    if (date)
        setReference(key, encodeDate(*date));
}

void KeyedArchiver::encodeDataForKey(const std::optional<Value::Data>& data, std::string_view key)
{
    if (data)
        encodeObjectForKey(Value(*data), key);
}

void KeyedArchiver::encodeDecimalForKey(const std::optional<Decimal>& decimal, std::string_view key)
{
    if (decimal)
        setReference(key, encodeDecimal(*decimal));
}

void KeyedArchiver::encodeURLForKey(const std::optional<std::string>& absoluteString, std::string_view key)
{
    if (!absoluteString)
        return;
    Index relative = uid(encodeText(*absoluteString));
    // The address is absolute, so the base is the null object; the whole address goes in the
    // relative part, the only part decodeURLForKey reads.
    setReference(key, encodeKeyedObject(BuiltIn::URL, { { Name::Base, uid(0) }, { Name::Relative, relative } }));
}

void KeyedArchiver::encodeTimeZoneForKey(const std::optional<std::string>& identifier, std::string_view key)
{
    if (!identifier)
        return;
    Index zone = uid(encodeText(*identifier));
    setReference(key, encodeKeyedObject(BuiltIn::TimeZone, { { Name::TimeZoneName, zone } }));
}

std::optional<Value::Data> KeyedArchiver::finish(uint64_t root)
{
    // The one place where failures take effect, whichever step they came from.
    if (m_failed)
        return std::nullopt;
    Index top = m_list.addDictionary({ text(kRootKey) }, { uid(root) });
    // Takes m_objects as it stands, so objects have to be added before this. The texts and numbers
    // of the outer dictionaries go to the writer alone and get no reference.
    Index objects = m_list.addArray(m_objects);
    Index archive = m_list.addDictionary({ text("$archiver"), text("$version"), text("$top"), text("$objects") },
        { text(kArchiverName), m_list.addInteger(kVersion), top, objects });
    Value::Data bytes;
    m_list.finish(archive, bytes);
    return bytes;
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootObject(const std::shared_ptr<Object>& record)
{
    KeyedArchiver archiver;
    // A null record gives root 0, so the result is a valid archive whose root names the null
    // object.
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
