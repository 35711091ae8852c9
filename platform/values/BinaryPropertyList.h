#pragma once

#include "platform/values/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace platform {

// The binary property-list format ("bplist00"), read and written directly: objects are found
// through the file's offset table by index, with no tree built in between. Keyed archives read and
// write their objects through here.
//
// The reader checks the whole layout when it opens (trailer, offset table, every object's marker,
// length and references) and refuses anything damaged with a reason; after that no accessor can
// read outside the bytes. It keeps a view of the caller's bytes, which must outlive it.
class BinaryPropertyListReader {
public:
    enum class Kind { Null, Boolean, Integer, Real, Date, Data, String, UID, Array, Dictionary };

    static std::optional<BinaryPropertyListReader> open(std::string_view bytes, std::string* errorDescription = nullptr);

    uint64_t objectCount() const { return m_offsets.size(); }
    uint64_t topObject() const { return m_topObject; }

    // Every accessor takes an index below `objectCount()`; a wrong kind answers nothing.
    Kind kind(uint64_t index) const { return m_objects[index].kind; }
    std::optional<bool> boolean(uint64_t index) const;
    // 8-byte integers are signed; a 16-byte one answers its low 64 bits (as other writers store
    // large unsigned numbers).
    std::optional<int64_t> integer(uint64_t index) const;
    std::optional<double> real(uint64_t index) const;
    // Seconds since 2001-01-01.
    std::optional<double> date(uint64_t index) const;
    std::optional<std::string_view> data(uint64_t index) const;
    // UTF-8 text; an ASCII string is answered without a copy through `asciiString`.
    std::optional<std::string> string(uint64_t index) const;
    std::optional<std::string_view> asciiString(uint64_t index) const;
    std::optional<uint64_t> uid(uint64_t index) const;
    // Containers: the element count, and the object index of an element (for dictionaries, of the
    // i-th key and the i-th value).
    uint64_t count(uint64_t index) const { return m_objects[index].count; }
    uint64_t element(uint64_t container, uint64_t i) const;
    uint64_t keyAt(uint64_t dictionary, uint64_t i) const { return element(dictionary, i); }
    // The stored references of a dictionary's keys, as bytes: two dictionaries with the same bytes
    // have the very same keys in the same order.
    std::string_view keyReferences(uint64_t dictionary) const
    {
        return m_bytes.substr(m_objects[dictionary].payload, m_objects[dictionary].count * m_referenceSize);
    }
    uint64_t valueAt(uint64_t dictionary, uint64_t i) const { return element(dictionary, count(dictionary) + i); }
    // The value of a text key in a dictionary.
    std::optional<uint64_t> find(uint64_t dictionary, std::string_view key) const;
    // The same, searching from the key at `position` on (and around); `position` moves past the
    // key found. Keys asked for in the order they are stored are found at once.
    std::optional<uint64_t> find(uint64_t dictionary, std::string_view key, uint64_t& position) const;

    // The whole object as a value (UIDs as integers); nothing for nesting deeper than
    // `kMaximumDepth`, a container that holds itself, or a dictionary key that is not text or
    // holds a NUL byte.
    std::optional<Value> value(uint64_t index, std::string* errorDescription = nullptr) const;

    static constexpr size_t kMaximumDepth = 512;

private:
    struct Object {
        Kind kind { Kind::Null };
        uint8_t marker { 0 };
        // Where the payload starts, and its length in elements (bytes, UTF-16 units, references).
        uint64_t payload { 0 };
        uint64_t count { 0 };
    };

    BinaryPropertyListReader() = default;
    bool checkObject(uint64_t index, std::string& error);
    uint64_t readReference(uint64_t at) const;
    // Whether the object is text equal to `key`.
    bool isKey(uint64_t index, std::string_view key) const;
    std::optional<Value> makeValue(uint64_t index, size_t depth, std::vector<bool>& open, std::string& error) const;

    std::string_view m_bytes;
    std::vector<uint64_t> m_offsets;
    std::vector<Object> m_objects;
    uint64_t m_topObject { 0 };
    uint8_t m_referenceSize { 1 };
};

// Builds a binary property list object by object; objects refer to others by the index `add...`
// answered. Text is written once however often it is added. A slot can be reserved and filled
// later, so a container can take its index before its elements exist.
class BinaryPropertyListWriter {
public:
    uint64_t addNull();
    uint64_t addBoolean(bool);
    uint64_t addInteger(int64_t);
    uint64_t addReal(double);
    uint64_t addDate(double secondsSinceReferenceDate);
    uint64_t addData(std::string_view bytes);
    // Nothing for text that is not UTF-8.
    std::optional<uint64_t> addString(std::string_view utf8);
    uint64_t addUID(uint64_t);
    uint64_t addArray(std::vector<uint64_t> elements);
    uint64_t addDictionary(std::vector<uint64_t> keys, std::vector<uint64_t> values);
    uint64_t reserve();
    void setArray(uint64_t slot, std::vector<uint64_t> elements);
    void setDictionary(uint64_t slot, std::vector<uint64_t> keys, std::vector<uint64_t> values);

    // The file with `top` as its top object.
    std::string finish(uint64_t top) const;

    // A whole value: texts, numbers, booleans, dates, data, arrays and dictionaries with text keys.
    // Nothing for anything else, text that is not UTF-8 or nesting deeper than the reader's limit.
    static std::optional<std::string> write(const Value&, std::string* errorDescription = nullptr);

private:
    struct Object {
        uint8_t type { 0 };
        // Scalars and text bytes (text already encoded: ASCII, or UTF-16 big-endian).
        std::string bytes;
        int64_t integer { 0 };
        double real { 0 };
        std::vector<uint64_t> references;
    };

    uint64_t add(Object);
    uint64_t addScalar(Object, uint64_t bits);
    std::optional<uint64_t> addValue(const Value&, size_t depth, std::string& error);

    std::vector<Object> m_objects;
    std::unordered_map<std::string, uint64_t> m_strings;
    std::map<std::pair<uint8_t, uint64_t>, uint64_t> m_scalars;
};

} // namespace platform
