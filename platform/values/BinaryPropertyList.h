#pragma once

#include "platform/base/KeyedHashIndex.h"
#include "platform/values/IndexTable.h"
#include "platform/values/Value.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Readers of lists keep a text or data up to this many bytes inside its value; a longer one is made
// once and shared by every place that refers to it, as cheaply as a short one is copied.
inline constexpr size_t kLargestUnsharedLeaf = 15;

// The binary property-list format ("bplist00"), read and written directly: objects are found
// through the file's offset table by index, with no tree built in between. Keyed archives read and
// write their objects through here.
//
// The reader checks the whole layout when it opens (trailer, offset table, every object's marker,
// length and references) and refuses anything damaged with a reason; after that no accessor can
// read outside the bytes. A reader that looks at a few of many objects (a keyed archive's record
// reads its fields) can check each object when it is first used instead: a damaged object then
// reads as null and the reader remembers that it found one (`foundDamage`), so that its caller can
// refuse the whole list. Lists of 4 GB or more are refused. It keeps a view of the caller's bytes,
// which must outlive it.
class BinaryPropertyListReader {
public:
    enum class Kind : uint8_t { Null, Boolean, Integer, Real, Date, Data, String, UID, Array, Dictionary };

    enum class Checking { Whole, OnFirstUse };
    static std::optional<BinaryPropertyListReader> open(
        std::string_view bytes, std::string* errorDescription = nullptr, Checking = Checking::Whole);

    uint64_t objectCount() const { return m_objectCount; }
    uint64_t topObject() const { return m_topObject; }
    // Whether an object checked on first use was found damaged.
    bool foundDamage() const { return m_foundDamage; }

    // Every accessor takes an index below `objectCount()`; a wrong kind answers nothing.
    Kind kind(uint64_t index) const { return checked(index).kind; }
    std::optional<bool> boolean(uint64_t index) const
    {
        auto& object = checked(index);
        if (object.kind != Kind::Boolean)
            return std::nullopt;
        return object.marker == 0x09;
    }
    // 8-byte integers are signed; a 16-byte one answers its low 64 bits (as other writers store
    // large unsigned numbers).
    std::optional<int64_t> integer(uint64_t index) const
    {
        auto& object = checked(index);
        if (object.kind != Kind::Integer)
            return std::nullopt;
        if (object.count == 16)
            return static_cast<int64_t>(readWord(object.payload + 8, 8));
        return static_cast<int64_t>(readWord(object.payload, object.count));
    }
    std::optional<double> real(uint64_t index) const;
    // Seconds since 2001-01-01.
    std::optional<double> date(uint64_t index) const;
    std::optional<std::string_view> data(uint64_t index) const;
    // UTF-8 text; an ASCII string is answered without a copy through `asciiString`.
    std::optional<std::string> string(uint64_t index) const;
    std::optional<std::string_view> asciiString(uint64_t index) const;
    // Text stored as single bytes (most text), without a copy once it is found to be UTF-8. For
    // any other object, including text stored in UTF-16 (which `string` answers), a view without
    // data: answered in registers, as a plain view, since this runs for every text field.
    std::string_view utf8Text(uint64_t index) const
    {
        auto& object = checked(index);
        // Only single-byte text already found to be UTF-8 has this bit.
        if (object.state & kValidText) [[likely]]
            return std::string_view(m_bytes.data() + object.payload, object.count);
        return utf8TextOnFirstRead(index, object);
    }
    std::optional<uint64_t> uid(uint64_t index) const
    {
        auto& object = checked(index);
        if (object.kind != Kind::UID)
            return std::nullopt;
        return readWord(object.payload, object.count);
    }
    // Containers: the element count, and the object index of an element (for dictionaries, of the
    // i-th key and the i-th value).
    uint64_t count(uint64_t index) const { return checked(index).count; }
    uint64_t element(uint64_t container, uint64_t i) const
    {
        return readReference(checked(container).payload + i * m_referenceSize);
    }
    uint64_t keyAt(uint64_t dictionary, uint64_t i) const { return element(dictionary, i); }
    // The stored references of a dictionary's keys, as bytes: two dictionaries with the same bytes
    // have the very same keys in the same order.
    std::string_view keyReferences(uint64_t dictionary) const
    {
        auto& object = checked(dictionary);
        return m_bytes.substr(object.payload, object.count * m_referenceSize);
    }
    uint64_t valueAt(uint64_t dictionary, uint64_t i) const { return element(dictionary, count(dictionary) + i); }
    // Where a container's references start (for a dictionary, its values'), so that a reader going
    // through many of them finds each with `referenceIn` without looking the container up again.
    uint64_t elementsOf(uint64_t container) const { return checked(container).payload; }
    uint64_t valuesOf(uint64_t dictionary) const
    {
        auto& object = checked(dictionary);
        return object.payload + object.count * m_referenceSize;
    }
    // The i-th value of a dictionary if its i-th key is the object `key`.
    std::optional<uint64_t> valueIfKeyAt(uint64_t dictionary, uint64_t i, uint64_t key) const
    {
        auto& object = checked(dictionary);
        if (object.kind != Kind::Dictionary || i >= object.count
            || readReference(object.payload + i * m_referenceSize) != key)
            return std::nullopt;
        return readReference(object.payload + (object.count + i) * m_referenceSize);
    }
    // The i-th reference of those starting at `references` (i below the container's count).
    uint64_t referenceIn(uint64_t references, uint64_t i) const
    {
        return readReference(references + i * m_referenceSize);
    }
    // The value of a text key in a dictionary.
    std::optional<uint64_t> find(uint64_t dictionary, std::string_view key) const;
    // The same, searching from the key at `position` on (and around); `position` moves past the
    // key found. Keys asked for in the order they are stored are found at once.
    std::optional<uint64_t> find(uint64_t dictionary, std::string_view key, uint64_t& position) const;

    // What `value` makes of the objects only a keyed archive holds (null, UIDs) and of text that
    // holds a NUL byte: null, integers and text, or a refusal, as a plain property list has them.
    enum class Objects { OfArchives, OfPropertyLists };
    // The whole object as a value. Nothing for nesting deeper than `kMaximumDepth`, a container
    // that holds itself, a dictionary key that is not text or holds a NUL byte, an integer outside
    // 64-bit signed range, a date that is no finite time, text that is not Unicode, or a list whose
    // shared objects would grow the value past a few dozen times the list's own size.
    std::optional<Value> value(
        uint64_t index, std::string* errorDescription = nullptr, Objects = Objects::OfArchives) const;

    static constexpr size_t kMaximumDepth = 512;

    // Whether two texts hold the same bytes; keys are short, so they are compared a word at a time
    // here rather than through a call into the C library.
    static bool isSameText(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        size_t size = a.size();
        if (size < 8) {
            if (size >= 4)
                return ((load<uint32_t>(a.data()) ^ load<uint32_t>(b.data()))
                           | (load<uint32_t>(a.data() + size - 4) ^ load<uint32_t>(b.data() + size - 4)))
                    == 0;
            // One to three bytes: the first, middle and last cover them all.
            return !size
                || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
        }
        // Eight to sixteen bytes (most keys): the first and the last word cover them.
        uint64_t difference = (load<uint64_t>(a.data()) ^ load<uint64_t>(b.data()))
            | (load<uint64_t>(a.data() + size - 8) ^ load<uint64_t>(b.data() + size - 8));
        for (size_t i = 8; i + 8 < size && !difference; i += 8)
            difference = load<uint64_t>(a.data() + i) ^ load<uint64_t>(b.data() + i);
        return !difference;
    }

    // An unsigned number of 1 to 8 bytes, stored big-endian as the format stores numbers.
    static uint64_t readBigEndian(const char* from, size_t size)
    {
        switch (size) {
        case 1:
            return static_cast<uint8_t>(*from);
        case 2:
            return loadBigEndian<uint16_t>(from);
        case 4:
            return loadBigEndian<uint32_t>(from);
        case 8:
            return loadBigEndian<uint64_t>(from);
        default:
            break;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | static_cast<uint8_t>(from[i]);
        return value;
    }

private:
    // An object as read from the file, kept small so that the table of them stays in cache.
    struct Object {
        // Where the payload starts, and its length in elements (bytes, UTF-16 units, references).
        uint32_t payload { 0 };
        uint32_t count { 0 };
        Kind kind { Kind::Null };
        uint8_t marker { 0 };
        uint8_t state { 0 };
    };
    enum State : uint8_t {
        kChecked = 1,
        // For text: whether it was found to be UTF-8 yet, and the answer.
        kTextChecked = 2,
        kValidText = 4,
    };
    static constexpr Object kMissingObject { 0, 0, Kind::Null, 0, kChecked };

    BinaryPropertyListReader() = default;
    // Objects are read from the file when first used (or all when the list is opened), without
    // their containers' references checked first: an index past the table, or a damaged object,
    // reads as null.
    const Object& checked(uint64_t index) const
    {
        if (index >= m_objectCount) [[unlikely]]
            return kMissingObject;
        auto& object = m_objects[index];
        if (!(object.state & kChecked)) [[unlikely]]
            checkOnFirstUse(index);
        return object;
    }
    void checkOnFirstUse(uint64_t index) const;
    // A single-byte text object's bytes if they are UTF-8 (checked once per object), else a view
    // without data.
    std::string_view checkedText(uint64_t index, const Object&) const;
    // `utf8Text` for text not yet checked, and for any other object.
    std::string_view utf8TextOnFirstRead(uint64_t index, const Object&) const;
    // Reads the object at an index (below the count) into the table, checked; a damaged one is
    // entered as null and the reason answered.
    const char* loadObject(uint64_t index) const;
    [[gnu::noinline]] const char* loadObjectWithLength(uint64_t index, uint32_t payload, uint8_t marker) const;
    bool referencesAreInRange(const Object& container) const;
    uint64_t readReference(uint64_t at) const { return readWord(at, m_referenceSize); }
    // A number of 1 to 8 bytes at a place within the objects, read as a whole word and shifted
    // down, without a branch on its size: the offset table and the 32-byte trailer always follow
    // the objects, so the word stays within the list's bytes.
    uint64_t readWord(uint64_t at, size_t size) const
    {
        return loadBigEndian<uint64_t>(m_bytes.data() + at) >> (64 - 8 * size);
    }
    template <typename Unsigned> static Unsigned load(const char* from)
    {
        Unsigned value;
        std::memcpy(&value, from, sizeof(value));
        return value;
    }
    template <typename Unsigned> static Unsigned loadBigEndian(const char* from)
    {
        Unsigned value;
        std::memcpy(&value, from, sizeof(value));
        if constexpr (std::endian::native == std::endian::big)
            return value;
        else if constexpr (sizeof(value) == 2)
            return __builtin_bswap16(value);
        else if constexpr (sizeof(value) == 4)
            return __builtin_bswap32(value);
        else
            return __builtin_bswap64(value);
    }
    // Whether the object is text equal to `key`.
    bool isKey(uint64_t index, std::string_view key) const;
    struct ValueReading;
    std::optional<Value> makeValue(uint64_t index, size_t depth, ValueReading&) const;
    // A dictionary key: text without NUL bytes.
    std::optional<Value> makeKey(uint64_t index, ValueReading&) const;

    // The objects' bytes (up to the offset table), and the offset table.
    std::string_view m_bytes;
    const char* m_offsetTable { nullptr };
    uint64_t m_objectCount { 0 };
    // Filled in as objects are read.
    mutable std::vector<Object> m_objects;
    uint64_t m_topObject { 0 };
    mutable bool m_foundDamage { false };
    uint8_t m_offsetSize { 1 };
    uint8_t m_referenceSize { 1 };
};

// Builds a binary property list object by object; objects refer to others by the index `add...`
// answered. Text is written once however often it is added, and so are equal numbers and flags.
// A slot can be reserved and filled later, so a container can take its index before its elements
// exist. Objects are kept in a few flat arrays and written out in one pass.
class BinaryPropertyListWriter {
public:
    // A writer takes the storage of its lists from the last one finished on its thread: a program
    // writes lists of about the same size again and again, and lists that grew by doubling anew
    // each time would land on fresh pages whenever the heap had given the freed ones back.
    BinaryPropertyListWriter();
    ~BinaryPropertyListWriter();
    BinaryPropertyListWriter(const BinaryPropertyListWriter&) = delete;
    BinaryPropertyListWriter& operator=(const BinaryPropertyListWriter&) = delete;

    uint64_t addNull();
    uint64_t addBoolean(bool);
    uint64_t addInteger(int64_t);
    uint64_t addReal(double);
    uint64_t addDate(double secondsSinceReferenceDate);
    uint64_t addData(std::string_view bytes);
    // Nothing for text that is not UTF-8.
    std::optional<uint64_t> addString(std::string_view utf8);
    // The same for a writer that adds texts by the thousand: `kNotText` for text that is not UTF-8.
    static constexpr uint64_t kNotText = IndexTable::kMissing;
    uint64_t addText(std::string_view utf8);
    uint64_t addUID(uint64_t);
    uint64_t addArray(std::span<const uint64_t> elements);
    uint64_t addArray(std::initializer_list<uint64_t> elements) { return addArray(std::span(elements.begin(), elements.size())); }
    uint64_t addDictionary(std::span<const uint64_t> keys, std::span<const uint64_t> values);
    uint64_t addDictionary(std::initializer_list<uint64_t> keys, std::initializer_list<uint64_t> values)
    {
        return addDictionary(std::span(keys.begin(), keys.size()), std::span(values.begin(), values.size()));
    }
    uint64_t reserve();
    void setArray(uint64_t slot, std::span<const uint64_t> elements);
    void setArray(uint64_t slot, std::initializer_list<uint64_t> elements)
    {
        setArray(slot, std::span(elements.begin(), elements.size()));
    }
    void setDictionary(uint64_t slot, std::span<const uint64_t> keys, std::span<const uint64_t> values);

    uint64_t objectCount() const { return m_objects.size(); }

    // The file with `top` as its top object, as text or appended to bytes.
    std::string finish(uint64_t top) const;
    void finish(uint64_t top, std::vector<uint8_t>& out) const;

    // A whole value: texts, numbers, booleans, dates, data, arrays and dictionaries with text keys.
    // Nothing for anything else, text that is not UTF-8 or nesting deeper than the reader's limit.
    static std::optional<std::string> write(const Value&, std::string* errorDescription = nullptr);

private:
    struct Object {
        uint8_t marker { 0 };
        // A number's bits, a reference, or a text's length in UTF-16 units.
        uint64_t value { 0 };
        // Bytes (text kept as UTF-8 until it is written) in `m_bytes`, or references in `m_references`.
        uint64_t start { 0 };
        uint64_t length { 0 };
    };

    uint64_t add(const Object&);
    uint64_t addScalar(IndexTable&, uint8_t marker, uint64_t bits);
    uint64_t appendReferences(std::span<const uint64_t>);
    std::optional<uint64_t> addValue(const Value&, size_t depth, std::string& error);
    std::string_view bytesOf(const Object& object) const
    {
        return std::string_view(m_bytes).substr(object.start, object.length);
    }
    struct Layout {
        size_t referenceSize;
        size_t offsetSize;
        uint64_t tableOffset;
        size_t fileSize;
    };
    Layout layout() const;
    // Writes the file into `out`, which holds `layout().fileSize` bytes.
    void writeTo(uint64_t top, const Layout&, char* out) const;

    // The lists a finished writer leaves to the next one on its thread, up to this many bytes each.
    struct SpareLists;
    static constexpr size_t kLargestSpareList = 4 * 1024 * 1024;
    static SpareLists& spareLists();

    std::vector<Object> m_objects;
    std::string m_bytes;
    std::vector<uint64_t> m_references;
    // The texts added, by their bytes: the index of each one's object.
    KeyedHashIndex m_strings;
    IndexTable m_integers;
    IndexTable m_reals;
    uint64_t m_booleans[2] { IndexTable::kMissing, IndexTable::kMissing };
};

} // namespace platform
