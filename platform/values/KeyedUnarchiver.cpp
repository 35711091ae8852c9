/*
 * Reads a keyed archive back into records and values. open checks the outer layout and finds the
 * object list and the root; then decodeRecord makes a record through its class's factory and calls
 * initWithCoder, whose decode...ForKey calls read from the record on top of m_currentRecords.
 * Plain values are built by decodeValue, which calls itself for nested ones. Archives repeat the
 * same classes and key lists, so class kinds, factories, field positions and parsed decimals are
 * remembered by object index or key list. Two limits are shared by the whole decoding, the nesting
 * depth and m_remainingSteps. Damage met on the way shows up as missing objects, and unarchive
 * gives nothing if there was any.
 */
#include "platform/values/KeyedUnarchiver.h"

#include "platform/base/Object.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiveNames.h"
#include "platform/values/NumberText.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

using namespace keyedarchive;

namespace {

    using Kind = BinaryPropertyListReader::Kind;

    // Takes the optional answer of find directly, so a missing key and an object that is not text
    // both come out as nothing.
    std::optional<std::string> stringOf(const BinaryPropertyListReader& list, std::optional<uint64_t> index)
    {
        if (!index)
            return std::nullopt;
        return list.string(*index);
    }

    // No object: what the typed reads are given for a missing field.
    constexpr uint64_t kNone = ~uint64_t(0);

    // A number object read as an integer or a real; the index is plain, as the typed reads have it.
    std::optional<int64_t> integerOf(const BinaryPropertyListReader& list, uint64_t index)
    {
        if (index == kNone)
            return std::nullopt;
        // Integers are tried first as the common case; the kind is looked at only when that fails.
        if (auto integer = list.integer(index))
            return integer;
        switch (list.kind(index)) {
        case Kind::Boolean:
            return *list.boolean(index) ? 1 : 0;
        case Kind::Real:
            // Casting a real outside the range of int64_t is undefined in C++, so the conversion
            // is left to int64OfReal.
            return int64OfReal(*list.real(index));
        default:
            return std::nullopt;
        }
    }

    std::optional<double> realOf(const BinaryPropertyListReader& list, uint64_t index)
    {
        if (index == kNone)
            return std::nullopt;
        if (auto real = list.real(index))
            return real;
        // Also covers booleans, which integerOf reads as 0 or 1: a stored true comes out as 1.0.
        if (auto integer = integerOf(list, index))
            return static_cast<double>(*integer);
        return std::nullopt;
    }

    std::optional<uint64_t> uidOf(const BinaryPropertyListReader& list, std::optional<uint64_t> index)
    {
        if (!index)
            return std::nullopt;
        return list.uid(*index);
    }

    Value::Data dataOf(std::string_view bytes)
    {
        auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
        return Value::Data(begin, begin + bytes.size());
    }

    // Decoding a record calls into the record's own code, which may decode further records; the
    // depth is counted across those calls.
    class DepthScope {
    public:
        // Counts the level even when it turns out too deep, so the destructor can always take one
        // back. That also holds when a record's own code throws.
        explicit DepthScope(size_t& depth)
            : m_depth(depth)
        {
            ++m_depth;
        }
        ~DepthScope() { --m_depth; }
        bool isTooDeep() const { return m_depth > kMaximumDepth; }

    private:
        // A reference, so nested scopes count in the same variable of the unarchiver.
        size_t& m_depth;
    };

} // namespace

// The step budget grows with the archive: 5000 bytes allow 6024 steps. It is needed because
// references can be shared: thirty lists, each naming the next one twice, are a tiny archive but
// unfold into over a billion elements.
KeyedUnarchiver::KeyedUnarchiver(const BinaryPropertyListReader& list, Index objects, size_t archiveSize)
    : m_list(list)
    , m_objectCount(list.count(objects))
    , m_objectReferences(list.elementsOf(objects))
    , m_remainingSteps(archiveSize + 1024)
{
}

std::optional<KeyedUnarchiver::Opened> KeyedUnarchiver::open(const Value::Data& data)
{
    // A record reads a few objects at a time, so each is checked when first used; a damaged one
    // reads as null, and the archive is refused once its decoding is done (`unarchive`).
    auto list = BinaryPropertyListReader::open(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
        nullptr, BinaryPropertyListReader::Checking::OnFirstUse);
    // The kind is checked before find is used, since only a dictionary has keys to search.
    if (!list || list->kind(list->topObject()) != Kind::Dictionary)
        return std::nullopt;
    auto archive = list->topObject();
    // A missing "$archiver" compares unequal to the name, so it is refused by the same test.
    if (stringOf(*list, list->find(archive, "$archiver")) != std::string(kArchiverName))
        return std::nullopt;
    auto objects = list->find(archive, "$objects");
    auto top = list->find(archive, "$top");
    // Later steps rely on these kinds: the constructor counts the elements of the array, and the
    // root is searched for in the top dictionary.
    if (!objects || list->kind(*objects) != Kind::Array || !top || list->kind(*top) != Kind::Dictionary)
        return std::nullopt;
    auto root = uidOf(*list, list->find(*top, kRootKey));
    if (!root)
        return std::nullopt;
    return Opened { std::move(*list), *objects, *root };
}

// Finds a key's value by comparing object indexes instead of characters. The caller's keyObject
// starts as kNoObject, is learned by the first search that succeeds and is replaced when another
// text object holds the same key. The position is only a first guess; a wrong one costs a search
// and not a wrong answer.
KeyedUnarchiver::Index KeyedUnarchiver::knownField(Index node, std::string_view key, uint64_t position, Index& keyObject) const
{
    // The text object of a key is compared by its index once it is known, at the expected place
    // and then at the first. A plain index is answered: an optional one would be put together in
    // memory, and reading it back whole stalls.
    if (keyObject != kNoObject) {
        if (auto value = m_list.valueIfKeyAt(node, position, keyObject))
            return *value;
        if (auto value = m_list.valueIfKeyAt(node, 0, keyObject))
            return *value;
    }
    // find starts from this place and leaves it one past the entry it found, hence the minus one
    // below: a key at place 1 leaves 2, and keyAt is asked for 1.
    uint64_t found = position;
    auto value = m_list.find(node, key, found);
    if (!value)
        return kNoObject;
    keyObject = m_list.keyAt(node, found - 1);
    return *value;
}

KeyedUnarchiver::Index KeyedUnarchiver::classObjectOf(Index node, ClassPlace place) const
{
    // Other kinds have no entries, and the count below would mean something else for them.
    if (m_list.kind(node) != Kind::Dictionary)
        return kNoObject;
    // Written after the fields by the platform's own classes, before them by records.
    uint64_t position = place == ClassPlace::First ? 0 : m_list.count(node) - 1;
    return knownField(node, "$class", position, m_classKey);
}

// A class is reached in three steps that must not be mixed up: the class object is the UID stored
// at "$class", the reference is the number in that UID, and the description is the dictionary
// which that number names in the object list.
KeyedUnarchiver::Index KeyedUnarchiver::classReferenceOf(Index node, ClassPlace place) const
{
    Index classObject = classObjectOf(node, place);
    if (classObject == kNoObject)
        return kNoObject;
    return m_list.uid(classObject).value_or(kNoObject);
}

std::optional<KeyedUnarchiver::Index> KeyedUnarchiver::descriptionOf(Index classObject) const
{
    // A failure at one step carries through to the next, so a missing class, a value that is not a
    // UID and a reference without an object all end in the same answer.
    auto reference = classObject != kNoObject ? m_list.uid(classObject) : std::nullopt;
    auto description = reference ? object(*reference) : std::nullopt;
    if (!description || m_list.kind(*description) != Kind::Dictionary)
        return std::nullopt;
    return description;
}

std::optional<KeyedUnarchiver::Index> KeyedUnarchiver::classOf(std::optional<Index> node, ClassPlace place) const
{
    if (!node)
        return std::nullopt;
    return descriptionOf(classObjectOf(*node, place));
}

bool KeyedUnarchiver::isOfClassKind(Index node, ClassKind kind, Index& knownReference)
{
    Index reference = classReferenceOf(node);
    if (reference == kNoObject)
        return false;
    // The quick way for repeated classes: equal references name the same description, so the class
    // name need not be read again.
    if (reference == knownReference)
        return true;
    if (classKindOf(node) != kind)
        return false;
    // Learned only after the kind was confirmed, otherwise the quick test above would accept a
    // wrong class from then on.
    knownReference = reference;
    return true;
}

std::optional<std::string_view> KeyedUnarchiver::classNameOf(std::optional<Index> node) const
{
    auto description = classOf(node);
    return description ? classNameIn(*description) : std::nullopt;
}

std::optional<std::string_view> KeyedUnarchiver::classNameIn(Index description) const
{
    auto name = m_list.find(description, "$classname");
    return name ? m_list.asciiString(*name) : std::nullopt;
}

std::optional<KeyedUnarchiver::ClassKind> KeyedUnarchiver::classKindOf(std::optional<Index> node)
{
    auto description = classOf(node);
    if (!description)
        return std::nullopt;
    // Kept by description and not by node, so a thousand dates of one class compare names once.
    uint64_t known = m_classKinds.find(*description);
    if (known != IndexTable::kMissing)
        return static_cast<ClassKind>(known);
    auto className = classNameIn(*description);
    // A description without a readable name is not remembered and is looked at again next time.
    if (!className)
        return std::nullopt;
    // Names not listed here are remembered as Other too, so an unknown class goes through the
    // comparisons only once.
    ClassKind kind = ClassKind::Other;
    if (*className == kArrayClass || *className == kMutableArrayClass)
        kind = ClassKind::Array;
    else if (*className == kDictionaryClass || *className == kMutableDictionaryClass)
        kind = ClassKind::Dictionary;
    else if (*className == kDateClass)
        kind = ClassKind::Date;
    else if (*className == kDecimalClass)
        kind = ClassKind::Decimal;
    else if (*className == kMutableStringClass)
        kind = ClassKind::MutableString;
    else if (*className == kMutableDataClass)
        kind = ClassKind::MutableData;
    else if (*className == kURLClass)
        kind = ClassKind::URL;
    else if (*className == kTimeZoneClass)
        kind = ClassKind::TimeZone;
    m_classKinds.insert(*description, static_cast<uint64_t>(kind));
    return kind;
}

// Reads the one field of a date or decimal object. kOtherClass means the node is not of the class;
// kNoObject means the class fits but the field is missing, and callers must not mix up the two.
KeyedUnarchiver::Index KeyedUnarchiver::builtInField(Index node, BuiltInClass& builtIn)
{
    // Once a layout is learned, equal key references mean the same keys in the same order: the
    // field at place 0 and "$class" at place 1. If the value at place 1 is the known class object,
    // the value at place 0 is the answer, with no key or name read.
    if (builtIn.classObject != kNoObject && m_list.kind(node) == Kind::Dictionary
        && BinaryPropertyListReader::isSameText(m_list.keyReferences(node), builtIn.keyReferences)) {
        uint64_t values = m_list.valuesOf(node);
        if (m_list.referenceIn(values, 1) == builtIn.classObject)
            return m_list.referenceIn(values, 0);
    }
    // Other layouts of the same class still work, only by way of the slower search.
    if (!isOfClassKind(node, builtIn.kind, builtIn.classReference))
        return kOtherClass;
    Index field = fieldOf(node, builtIn);
    // Found at the first place (the second holds "$class"), so the field's key is the first.
    if (builtIn.classObject == kNoObject && field != kNoObject && m_list.count(node) == 2
        && m_list.keyAt(node, 1) == m_classKey) {
        Index classObject = m_list.valueAt(node, 1);
        // Checks that the second value really names the confirmed class before it is used as a
        // shortcut.
        if (m_list.uid(classObject) == builtIn.classReference) {
            builtIn.keyReferences = m_list.keyReferences(node);
            builtIn.classObject = classObject;
        }
    }
    return field;
}

KeyedUnarchiver::DateField KeyedUnarchiver::dateOf(Index seconds) const
{
    // Dates hold a real; anything else that is a number is taken as well.
    auto real = realOf(m_list, seconds);
    // The flag tells a missing time apart from the reference date itself, which is also 0 seconds.
    return { real.value_or(0), real.has_value() };
}

std::optional<Decimal> KeyedUnarchiver::decimalOf(Index text)
{
    if (text == kNoObject)
        return std::nullopt;
    // Remembered by text object, because equal decimals in an archive usually share their text.
    // The table holds places in m_parsedDecimals, since it can only store numbers.
    uint64_t parsed = m_parsedDecimalPlaces.find(text);
    if (parsed != IndexTable::kMissing)
        return m_parsedDecimals[parsed];
    std::optional<Decimal> decimal;
    // The plain case parses the list's own characters; the other builds a string first.
    if (auto ascii = m_list.asciiString(text))
        decimal = Decimal::fromString(*ascii);
    else if (auto string = m_list.string(text))
        decimal = Decimal::fromString(*string);
    // The limit bounds the memory kept. Once it is reached, further texts are still parsed, just
    // not remembered. A text that is no decimal is kept as an empty entry, so it is not tried
    // again either.
    if (m_parsedDecimals.size() < kMaximumParsedDecimals) {
        m_parsedDecimalPlaces.insert(text, m_parsedDecimals.size());
        m_parsedDecimals.push_back(decimal);
    }
    return decimal;
}

// Reads a list of references all or nothing: one element that is not a UID makes the whole list
// count as missing.
std::optional<std::vector<uint64_t>> KeyedUnarchiver::referenceList(Index container, const char* key) const
{
    auto list = m_list.find(container, key);
    if (!list || m_list.kind(*list) != Kind::Array)
        return std::nullopt;
    std::vector<uint64_t> references;
    uint64_t count = m_list.count(*list);
    uint64_t elements = m_list.elementsOf(*list);
    references.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        // Two steps: the array names an object of the list by index, and that object holds the UID
        // with the archive reference.
        auto reference = m_list.uid(m_list.referenceIn(elements, i));
        if (!reference)
            return std::nullopt;
        references.push_back(*reference);
    }
    return references;
}

// Long texts are kept once per node, and the values naming that node share the storage. The step
// budget counts objects and not bytes, so without this a 1 MB text named a thousand times would
// take 1 GB. Short texts are simply copied.
Value KeyedUnarchiver::sharedLeaf(uint64_t node, std::string text)
{
    if (text.size() <= kLargestUnsharedLeaf)
        return Value(std::move(text));
    return m_sharedLeaves.emplace(node, Value::sharedText(std::make_shared<const std::string>(std::move(text))))
        .first->second;
}

Value KeyedUnarchiver::sharedLeaf(uint64_t node, Value::Data bytes)
{
    if (bytes.size() <= kLargestUnsharedLeaf)
        return Value(std::move(bytes));
    // If the node is already there, emplace leaves it alone and the earlier value is returned.
    return m_sharedLeaves.emplace(node, Value::sharedData(std::make_shared<const Value::Data>(std::move(bytes))))
        .first->second;
}

// Nothing means failure, while a null Value is a proper answer. Containers depend on the
// difference: a null element is kept, but one that fails makes the whole array or dictionary fail.
std::optional<Value> KeyedUnarchiver::decodeValue(uint64_t reference, size_t depth)
{
    if (depth > kMaximumDepth || !m_remainingSteps)
        return std::nullopt;
    // Counted for null references as well, so a long list of nulls uses up the budget like other
    // elements.
    --m_remainingSteps;
    if (reference == 0)
        return Value();
    auto node = object(reference);
    if (!node)
        return std::nullopt;
    // Looked up before the kind, so a long text or data met again is not read from the list a
    // second time.
    if (auto shared = m_sharedLeaves.find(*node); shared != m_sharedLeaves.end())
        return shared->second;
    switch (m_list.kind(*node)) {
    case Kind::String:
        // The null marker's text counts as null only through reference 0; an object elsewhere
        // holding that text is refused.
        if (auto text = m_list.string(*node); text && *text != std::string_view(kNullObject))
            return sharedLeaf(*node, std::move(*text));
        return std::nullopt;
    case Kind::Boolean:
        return Value(*m_list.boolean(*node));
    case Kind::Integer:
        return Value(*m_list.integer(*node));
    case Kind::Real:
        return Value(*m_list.real(*node));
    case Kind::Data:
        return sharedLeaf(*node, dataOf(*m_list.data(*node)));
    case Kind::Dictionary:
        // A dictionary in the list may stand for many things; its class, looked up below, tells
        // which.
        break;
    default:
        return std::nullopt;
    }
    auto kind = classKindOf(node);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case ClassKind::Date:
        if (auto date = dateOf(fieldOf(*node, m_dates)); date.found)
            return Value(Date::fromTimeIntervalSinceReferenceDate(date.seconds));
        return std::nullopt;
    case ClassKind::Decimal:
        if (auto decimal = decimalOf(fieldOf(*node, m_decimals)))
            return Value(std::move(*decimal));
        return std::nullopt;
    case ClassKind::MutableString: {
        // The archiver writes texts containing NUL as bytes under "NS.bytes". A mutable string may
        // instead hold its text under "NS.string", which is tried when there are no bytes.
        auto bytes = m_list.find(*node, "NS.bytes");
        if (auto data = bytes ? m_list.data(*bytes) : std::nullopt) {
            // The bytes may be anything, so they are checked before they become text. Bad bytes
            // fail at once, without trying "NS.string".
            if (isValidUTF8(*data))
                return sharedLeaf(*node, std::string(*data));
            return std::nullopt;
        }
        if (auto text = stringOf(m_list, m_list.find(*node, "NS.string")))
            return sharedLeaf(*node, std::move(*text));
        return std::nullopt;
    }
    case ClassKind::MutableData: {
        auto bytes = m_list.find(*node, "NS.data");
        auto data = bytes ? m_list.data(*bytes) : std::nullopt;
        if (!data)
            return std::nullopt;
        return sharedLeaf(*node, dataOf(*data));
    }
    case ClassKind::Array: {
        auto references = referenceList(*node, "NS.objects");
        if (!references)
            return std::nullopt;
        Value::Array array;
        array.reserve(references->size());
        // The depth grows with each level, which also ends a list that contains itself.
        for (uint64_t element : *references) {
            auto value = decodeValue(element, depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
        }
        return Value(std::move(array));
    }
    case ClassKind::Dictionary: {
        auto keys = referenceList(*node, "NS.keys");
        auto objects = referenceList(*node, "NS.objects");
        // Key i belongs to object i, so lists of different lengths cannot be paired and are
        // refused.
        if (!keys || !objects || keys->size() != objects->size())
            return std::nullopt;
        Value::Dictionary dictionary;
        dictionary.reserve(keys->size());
        for (size_t i = 0; i < keys->size(); ++i) {
            auto key = decodeValue((*keys)[i], depth + 1);
            auto value = decodeValue((*objects)[i], depth + 1);
            // A value may be null, a key may not.
            if (!key || !value || key->isNull())
                return std::nullopt;
            dictionary.set(std::move(*key), std::move(*value));
        }
        return Value(std::move(dictionary));
    }
    // Addresses and time zones are read through wrappedValue by their own calls; as plain values
    // they give nothing.
    case ClassKind::URL:
    case ClassKind::TimeZone:
    case ClassKind::Other:
        break;
    }
    return std::nullopt;
}

// Gives the record for a reference, making it on the first call and returning the same object
// afterwards. Null stands for the null reference and for failure alike.
std::shared_ptr<Object> KeyedUnarchiver::decodeRecord(uint64_t reference)
{
    if (reference == 0)
        return nullptr;
    if (reference >= m_objectCount)
        return nullptr;
    // Sized only when the first record is read, so archives of plain values do not pay for it.
    if (m_decodedRecordPlaces.empty())
        m_decodedRecordPlaces.resize(m_objectCount, 0);
    // Holds the place plus one, so that 0 can mean not decoded: 1 leads to m_decodedRecords[0]. A
    // record that failed in initWithCoder has a null there and is not tried again.
    if (uint32_t decoded = m_decodedRecordPlaces[reference])
        return m_decodedRecords[decoded - 1];
    if (!m_remainingSteps)
        return nullptr;
    --m_remainingSteps;
    auto node = object(reference);
    if (!node)
        return nullptr;
    Index classObject = classObjectOf(*node, ClassPlace::First);
    Factory* known = knownFactory(classObject);
    std::optional<Index> description;
    // The description is needed only for a class object not met before, so it is not read when the
    // factory is known.
    if (!known && !(description = descriptionOf(classObject)))
        return nullptr;
    // Comes after the lookup of decoded records, so a record that is already there can still be
    // named from the deepest level.
    DepthScope scope(m_depth);
    if (scope.isTooDeep())
        return nullptr;
    if (!known)
        known = &factoryFor(*description, classObject);
    std::shared_ptr<Object> record;
    try {
        // The factory is empty for a class the registry does not know; the record stays null and
        // is refused below.
        if (known->make)
            record = known->make();
    } catch (...) {
        return nullptr;
    }
    if (!record)
        return nullptr;
    Coding* coding = nullptr;
    const Object& made = *record;
    // The offset to the Coding part is the same for objects of one complete type, so the
    // dynamic_cast is needed only for the first object or when the factory makes another type.
    if (known->type && typeid(made) == *known->type) {
        coding = reinterpret_cast<Coding*>(reinterpret_cast<char*>(record.get()) + known->codingOffset);
    } else {
        coding = dynamic_cast<Coding*>(record.get());
        if (!coding)
            return nullptr;
        known->type = &typeid(made);
        known->codingOffset = reinterpret_cast<char*>(coding) - reinterpret_cast<char*>(record.get());
    }
    // Known before its fields are read, so a record that refers back to itself gets itself.
    size_t place = m_decodedRecords.size();
    m_decodedRecords.push_back(record);
    m_decodedRecordPlaces[reference] = static_cast<uint32_t>(place + 1);
    // The last use of known: nested records may add factories inside initWithCoder, which can move
    // the vector it points into. The memo is allocated on its own and stays where it is.
    auto* memo = memoFor(*known, *node);
    // From here the decode...ForKey calls answer for this record. The entry must come off again
    // however initWithCoder ends, or the record further out would go on reading the wrong fields.
    m_currentRecords.push_back({ *node, m_list.valuesOf(*node), 0, memo, 0 });
    bool accepted = true;
    try {
        coding->initWithCoder(*this);
    } catch (...) {
        accepted = false;
    }
    m_currentRecords.pop_back();
    // Matches the count taken in memoFor. While it stands, findMemo will not clear the memo for
    // another key list.
    if (memo)
        --memo->users;
    if (!accepted) {
        // Later references to this record get null. A nested record that took it while it was
        // being read may still hold it.
        m_decodedRecords[place] = nullptr;
        return nullptr;
    }
    return record;
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::decodeRecords(uint64_t reference)
{
    auto node = object(reference);
    auto className = classNameOf(node);
    if (!className || (*className != kArrayClass && *className != kMutableArrayClass))
        return std::nullopt;
    auto references = referenceList(*node, "NS.objects");
    if (!references)
        return std::nullopt;
    Records records;
    records.reserve(references->size());
    // Null and unreadable records are left out, so the result can be shorter than the stored list;
    // [A, null, B] gives [A, B]. This differs from decodeValue, where one bad element refuses the
    // array.
    for (uint64_t element : *references) {
        if (auto record = decodeRecord(element))
            records.push_back(std::move(record));
    }
    return records;
}

std::optional<KeyedUnarchiver::RecordsByKey> KeyedUnarchiver::decodeRecordsByKey(uint64_t reference)
{
    auto node = object(reference);
    auto className = classNameOf(node);
    if (!className || (*className != kDictionaryClass && *className != kMutableDictionaryClass))
        return std::nullopt;
    auto keys = referenceList(*node, "NS.keys");
    auto objects = referenceList(*node, "NS.objects");
    if (!keys || !objects || keys->size() != objects->size())
        return std::nullopt;
    RecordsByKey records;
    // A pair is dropped on its own when its key or record cannot be used; the remaining pairs keep
    // their order.
    for (size_t i = 0; i < keys->size(); ++i) {
        auto key = decodeValue((*keys)[i], 1);
        auto record = decodeRecord((*objects)[i]);
        if (key && !key->isNull() && record)
            records.emplace_back(std::move(*key), std::move(record));
    }
    return records;
}

// Looks a factory up by the "$class" UID object alone, which saves reading the class description.
// The pointer holds until another factory is added.
KeyedUnarchiver::Factory* KeyedUnarchiver::knownFactory(Index classObject)
{
    if (classObject == kNoObject)
        return nullptr;
    // Lists hold records of one class, so the class met last is nearly always the one.
    if (m_lastFactory < m_factories.size() && m_factories[m_lastFactory].classObject == classObject)
        return &m_factories[m_lastFactory];
    for (size_t i = 0; i < m_factories.size(); ++i) {
        if (m_factories[i].classObject == classObject) {
            m_lastFactory = i;
            return &m_factories[i];
        }
    }
    return nullptr;
}

KeyedUnarchiver::Factory& KeyedUnarchiver::factoryFor(Index description, Index classObject)
{
    // The class object was not known, but its description may be: two UID objects can name the
    // same class.
    auto known = std::find_if(
        m_factories.begin(), m_factories.end(), [&](const auto& entry) { return entry.description == description; });
    if (known == m_factories.end()) {
        auto name = classNameIn(description);
        // A class the registry does not know is stored with no maker, so the registry is asked
        // once per description.
        m_factories.push_back({ description, name ? ClassRegistry::shared().factory(*name) : nullptr });
        known = m_factories.end() - 1;
    }
    // Another "$class" object naming a class met before (archives mostly share one) takes its place.
    known->classObject = classObject;
    m_lastFactory = static_cast<size_t>(known - m_factories.begin());
    return *known;
}

// Finds the remembered key positions that fit this record and counts the record as a user;
// decodeRecord takes the count back. Null means the record is read without a memo.
KeyedUnarchiver::FieldMemo* KeyedUnarchiver::memoFor(Factory& factory, Index record)
{
    // Records of a class mostly have the keys of the record before them.
    auto keys = m_list.keyReferences(record);
    if (factory.memo && BinaryPropertyListReader::isSameText(factory.memo->keyReferences, keys)) {
        ++factory.memo->users;
        return factory.memo;
    }
    if (auto* memo = findMemo(factory.description, keys)) {
        factory.memo = memo;
        return memo;
    }
    return nullptr;
}

// A memo belongs to one class and one exact list of key references. Records with the same list
// have the same key at the same place, so positions found for one hold for the others.
KeyedUnarchiver::FieldMemo* KeyedUnarchiver::findMemo(Index description, std::string_view keys)
{
    FieldMemo* spare = nullptr;
    size_t memosOfClass = 0;
    for (auto& memo : m_memos) {
        if (memo->description != description)
            continue;
        if (memo->keyReferences == keys) {
            ++memo->users;
            return memo.get();
        }
        ++memosOfClass;
        // Only a memo nobody is reading may be reused. If a node's child is of the same class but
        // has other keys, clearing the memo of the outer node would spoil the positions it still
        // reads by.
        if (!spare && !memo->users)
            spare = memo.get();
    }
    // Up to the limit, a new key list gets a new memo, even if an unused one exists; only after
    // that are memos recycled.
    if (memosOfClass < kMaximumMemosPerClass) {
        m_memos.push_back(std::make_unique<FieldMemo>(FieldMemo { description, keys, {} }));
        spare = m_memos.back().get();
    } else if (!spare) {
        // Every memo of the class is read through by a record further out.
        return nullptr;
    }
    // Another key list: start over.
    spare->keyReferences = keys;
    spare->positions.clear();
    ++spare->users;
    return spare;
}

KeyedUnarchiver::Index KeyedUnarchiver::searchField(CurrentRecord& record, ArchiveKey key) const
{
    // Without a memo, nextField remembers where the last search ended. Fields read in the order
    // they were written are then found at the first look.
    if (!record.memo)
        return m_list.find(record.object, key, record.nextField).value_or(kNoObject);
    // Not the entry after the last one answered: the other entries are searched, then the record.
    auto& positions = record.memo->positions;
    size_t count = positions.size();
    for (size_t entry = 0; entry < count; ++entry) {
        if (isSameKey(positions[entry], key)) {
            // The next read is expected at the entry after this one, so a record that skips a
            // field falls back into step.
            record.nextMemoEntry = entry + 1;
            return valueAtPosition(record, positions[entry].position);
        }
    }
    // For a record with the keys "$class", "id" and "name", finding "name" leaves nextField at 3,
    // and place 2 is remembered.
    auto found = m_list.find(record.object, key, record.nextField);
    // A missing key is remembered as well, with kNoObject as its position, so an absent optional
    // field is not searched for again in every record.
    positions.push_back(
        { std::string(key), found ? record.nextField - 1 : kNoObject, key.isConstant() ? key.text().data() : nullptr });
    record.nextMemoEntry = positions.size();
    return found.value_or(kNoObject);
}

bool KeyedUnarchiver::containsValueForKey(ArchiveKey key) const { return field(key).has_value(); }

// The typed reads go from the field's index to the number without an optional index in between.
bool KeyedUnarchiver::decodeBoolForKey(ArchiveKey key) { return decodeInt64ForKey(key) != 0; }

int32_t KeyedUnarchiver::decodeInt32ForKey(ArchiveKey key)
{
    // Numbers out of range stop at the nearest limit instead of wrapping: 3000000000 reads as
    // 2147483647.
    int64_t value = decodeInt64ForKey(key);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(ArchiveKey key) { return integerOf(m_list, fieldIndex(key)).value_or(0); }

uint64_t KeyedUnarchiver::decodeUInt64ForKey(ArchiveKey key)
{
    // A stored integer keeps all its 64 bits; other numbers are clamped at zero.
    Index node = fieldIndex(key);
    // An integer stored as -1 reads as 18446744073709551615, undoing the cast in
    // encodeUInt64ForKey. A real such as -2.5 takes the other way and gives 0.
    if (node != kNoObject && m_list.kind(node) == Kind::Integer)
        return static_cast<uint64_t>(*m_list.integer(node));
    return static_cast<uint64_t>(std::max<int64_t>(0, integerOf(m_list, node).value_or(0)));
}

double KeyedUnarchiver::decodeDoubleForKey(ArchiveKey key) { return realOf(m_list, fieldIndex(key)).value_or(0); }

float KeyedUnarchiver::decodeFloatForKey(ArchiveKey key)
{
    double value = decodeDoubleForKey(key);
    // A cast of a finite double beyond the float range is undefined in C++, so 1e39 is turned into
    // infinity by hand. Infinities and NaN already have a float form and are simply cast.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Follows the reference stored at a key one level deeper, or answers nothing when the key holds
// no reference or the archive nests too deeply.
template <typename Decode> auto KeyedUnarchiver::decodeAtKey(ArchiveKey key, Decode decode)
{
    using Result = decltype(decode(uint64_t()));
    auto reference = referenceAt(key);
    if (!reference)
        return Result();
    // The level is held while decode runs, so whatever it reads, records included, counts as
    // nested inside this field.
    DepthScope scope(m_depth);
    if (scope.isTooDeep())
        return Result();
    return decode(*reference);
}

std::optional<Value> KeyedUnarchiver::decodeValueForKey(ArchiveKey key)
{
    // Starts from the current depth, so the nesting of values adds to that of the records around
    // them instead of starting afresh.
    return decodeAtKey(key, [this](uint64_t reference) { return decodeValue(reference, m_depth); });
}

std::shared_ptr<Object> KeyedUnarchiver::decodeObjectForKey(ArchiveKey key)
{
    // Does not go through decodeAtKey because decodeRecord counts a level of its own; both
    // together would count each record twice.
    auto reference = referenceAt(key);
    return reference ? decodeRecord(*reference) : nullptr;
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::decodeObjectsForKey(ArchiveKey key)
{
    return decodeAtKey(key, [this](uint64_t reference) { return decodeRecords(reference); });
}

std::optional<KeyedUnarchiver::RecordsByKey> KeyedUnarchiver::decodeRecordsByKeyForKey(ArchiveKey key)
{
    return decodeAtKey(key, [this](uint64_t reference) { return decodeRecordsByKey(reference); });
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(ArchiveKey key)
{
    std::optional<std::string> text;
    decodeStringForKey(key, text);
    return text;
}

void KeyedUnarchiver::decodeStringForKey(ArchiveKey key, std::optional<std::string>& text)
{
    // Cleared first, so text left by the caller does not survive when the key is missing or
    // unreadable.
    text.reset();
    decodeAtKey(key, [this, &text](uint64_t reference) {
        // Plain text is taken from the list as it stands; other objects go through their value.
        auto node = object(reference);
        // With no steps left this is skipped, and decodeValue below refuses the object for the
        // same reason.
        if (node && m_list.kind(*node) == Kind::String && m_remainingSteps) {
            --m_remainingSteps;
            // Built once, in place, straight from the list's bytes when they are UTF-8 already.
            if (auto utf8 = m_list.utf8Text(*node); utf8.data()) {
                if (utf8 != std::string_view(kNullObject))
                    text.emplace(utf8);
                return;
            }
            text = m_list.string(*node);
            if (text && *text == std::string_view(kNullObject))
                text.reset();
            return;
        }
        // Reaches mutable strings, among others; whether another kind of value has a text form is
        // up to stringValue.
        if (auto value = decodeValue(reference, m_depth))
            text = value->stringValue();
    });
}

KeyedUnarchiver::DateField KeyedUnarchiver::dateForKey(ArchiveKey key)
{
    return decodeAtKey(key, [this](uint64_t reference) -> DateField {
        auto node = object(reference);
        if (!m_remainingSteps || !node)
            return {};
        // Reads the time without building a Value in between. A step is taken only once the object
        // is known to be a date.
        Index seconds = builtInField(*node, m_dates);
        if (seconds == kOtherClass)
            return {};
        --m_remainingSteps;
        return dateOf(seconds);
    });
}

std::optional<Value::Data> KeyedUnarchiver::decodeDataForKey(ArchiveKey key)
{
    auto value = decodeValueForKey(key);
    return value ? value->dataValue() : std::nullopt;
}

std::optional<Decimal> KeyedUnarchiver::decodeDecimalForKey(ArchiveKey key)
{
    return decodeAtKey(key, [this](uint64_t reference) -> std::optional<Decimal> {
        // A decimal object is read straight from its text; other numbers go through their value.
        auto node = object(reference);
        if (m_remainingSteps && node) {
            // A decimal object answers here even if its text is no number; only objects of other
            // classes go on to decodeValue.
            if (Index text = builtInField(*node, m_decimals); text != kOtherClass) {
                --m_remainingSteps;
                return decimalOf(text);
            }
        }
        auto value = decodeValue(reference, m_depth);
        // Text is refused even when it looks like a number.
        if (!value || !value->isNumber())
            return std::nullopt;
        return value->decimalValue();
    });
}

std::optional<Value> KeyedUnarchiver::wrappedValue(uint64_t reference, const char* className)
{
    auto node = object(reference);
    // A missing class name compares unequal, so a missing node stops here and is not read below.
    if (classNameOf(node) != std::string_view(className))
        return std::nullopt;
    // The two classes differ only in the key of their text; for an address the base is not read.
    const char* field = std::string_view(className) == kURLClass ? "NS.relative" : "NS.name";
    auto inner = uidOf(m_list, m_list.find(*node, field));
    if (!inner)
        return std::nullopt;
    // The text lies one level below its wrapper, and no scope was opened for the wrapper, so the
    // level is added by hand.
    return decodeValue(*inner, m_depth + 1);
}

std::optional<std::string> KeyedUnarchiver::decodeURLForKey(ArchiveKey key)
{
    auto reference = referenceAt(key);
    if (!reference)
        return std::nullopt;
    auto value = wrappedValue(*reference, kURLClass);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<std::string> KeyedUnarchiver::decodeTimeZoneForKey(ArchiveKey key)
{
    auto reference = referenceAt(key);
    if (!reference)
        return std::nullopt;
    auto value = wrappedValue(*reference, kTimeZoneClass);
    return value ? value->stringValue() : std::nullopt;
}

template <typename Result, typename Decode> Result KeyedUnarchiver::unarchive(const Value::Data& data, Decode decode)
{
    // Whatever is thrown, by a lack of memory or by decoding, ends as an empty result, so callers
    // have one kind of failure to handle.
    try {
        auto opened = open(data);
        if (!opened)
            return Result {};
        // The list and the unarchiver live only for this call; a record must not keep the
        // unarchiver handed to its initWithCoder.
        KeyedUnarchiver unarchiver(opened->list, opened->objects, data.size());
        // The damage test has to come after this, because an object is checked only when decoding
        // first touches it.
        Result decoded = decode(unarchiver, opened->root);
        // A damaged archive gives nothing, as it did when every object was checked on opening.
        if (opened->list.foundDamage())
            return Result {};
        return decoded;
    } catch (...) {
        return Result {};
    }
}

std::shared_ptr<Object> KeyedUnarchiver::unarchiveObjectWithData(const Value::Data& data)
{
    // A root that names the null object and an archive that cannot be read both give null here.
    return unarchive<std::shared_ptr<Object>>(
        data, [](KeyedUnarchiver& unarchiver, uint64_t root) { return unarchiver.decodeRecord(root); });
}

std::optional<KeyedUnarchiver::Records> KeyedUnarchiver::unarchiveObjectsWithData(const Value::Data& data)
{
    return unarchive<std::optional<Records>>(
        data, [](KeyedUnarchiver& unarchiver, uint64_t root) { return unarchiver.decodeRecords(root); });
}

std::optional<Value> KeyedUnarchiver::unarchiveValueWithData(const Value::Data& data)
{
    return unarchive<std::optional<Value>>(
        data, [](KeyedUnarchiver& unarchiver, uint64_t root) { return unarchiver.decodeValue(root, 0); });
}

} // namespace platform
