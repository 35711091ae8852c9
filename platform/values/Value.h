#pragma once

#include "platform/base/KeyedHashIndex.h"
#include "platform/values/Date.h"
#include "platform/values/Decimal.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// The one dynamic value of the platform: what JSON documents, property lists, user defaults,
// user-info dictionaries and notification payloads hold.
//
// Arrays and dictionaries are shared between copies and copied on the first change, so passing a
// large document around by value is cheap.
class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, Decimal, String, Data, Date, Array, Dictionary };

    using Array = std::vector<Value>;
    using Data = std::vector<uint8_t>;
    class Dictionary;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool value)
        : m_storage(value)
    {
    }
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
            if (value > static_cast<uint64_t>(INT64_MAX)) {
                m_storage = platform::Decimal::fromString(std::to_string(value)).value();
                return;
            }
        }
        m_storage = static_cast<int64_t>(value);
    }
    Value(double value)
        : m_storage(value)
    {
    }
    Value(float value)
        : m_storage(static_cast<double>(value))
    {
    }
    Value(platform::Decimal value)
        : m_storage(std::move(value))
    {
    }
    Value(const char* text)
        : m_storage(std::in_place_type<std::string>, text ? text : "")
    {
    }
    Value(std::string text)
        : m_storage(std::move(text))
    {
    }
    Value(std::string_view text)
        : m_storage(std::in_place_type<std::string>, text)
    {
    }
    Value(Data data)
        : m_storage(std::move(data))
    {
    }
    Value(platform::Date date)
        : m_storage(date)
    {
    }
    Value(Array array);
    Value(Dictionary dictionary);

    // A text or data whose bytes this value shares with every copy of it, for a reader that meets one
    // object at many places of a document: each place then costs a value rather than the bytes again.
    // Such a value is in every way the text or data it holds.
    static Value sharedText(std::shared_ptr<const std::string>);
    static Value sharedData(std::shared_ptr<const Data>);

    // Builders that read well at the call site: `Value::makeArray({1, "two"})`,
    // `Value::makeDictionary({{"key", 1}, {"other", "text"}})`.
    static Value makeArray(std::initializer_list<Value> = {});
    static Value makeDictionary(std::initializer_list<std::pair<Value, Value>> = {});

    Type type() const
    {
        size_t index = m_storage.index();
        if (index < kSharedTextIndex)
            return static_cast<Type>(index);
        return index == kSharedTextIndex ? Type::String : Type::Data;
    }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isDecimal() const { return type() == Type::Decimal; }
    // Booleans, integers, reals and decimals: the platform's numbers.
    bool isNumber() const;
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed answers: nothing when the value is of another kind. Numbers convert among themselves
    // (as the platform's numbers do): a real asked for as an integer is truncated and clamped.
    std::optional<bool> boolValue() const;
    std::optional<int64_t> int64Value() const;
    std::optional<int32_t> int32Value() const;
    std::optional<double> doubleValue() const;
    std::optional<platform::Decimal> decimalValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Data> dataValue() const;
    std::optional<platform::Date> dateValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Dictionary> dictionaryValue() const;

    // The platform's number-to-text form: 42 -> "42", true -> "1", 1.5 -> "1.5", a decimal's
    // digits; nothing for a value that is not a number.
    std::optional<std::string> numberStringValue() const;

    // Direct access without copying; nullptr for another kind.
    const std::string* string() const
    {
        if (auto* text = std::get_if<std::string>(&m_storage))
            return text;
        auto* shared = std::get_if<std::shared_ptr<const std::string>>(&m_storage);
        return shared ? shared->get() : nullptr;
    }
    const Data* data() const
    {
        if (auto* bytes = std::get_if<Data>(&m_storage))
            return bytes;
        auto* shared = std::get_if<std::shared_ptr<const Data>>(&m_storage);
        return shared ? shared->get() : nullptr;
    }
    const Array* array() const;
    const Dictionary* dictionary() const;
    // Mutable access to a container; copies it first when another value shares it.
    Array* mutableArray();
    Dictionary* mutableDictionary();

    // Arrays: the element, or the null value past the end or for another kind.
    size_t size() const;
    const Value& at(size_t index) const;
    const Value& operator[](size_t index) const { return at(index); }
    void append(Value);

    // Dictionaries: the value for a key, or nullptr / the null value when missing or not a dictionary.
    const Value* find(std::string_view key) const;
    const Value* find(const Value& key) const;
    const Value* find(const char* key) const { return find(std::string_view(key)); }
    const Value* find(const std::string& key) const { return find(std::string_view(key)); }
    const Value& operator[](std::string_view key) const;
    bool contains(std::string_view key) const { return find(key); }
    bool contains(const char* key) const { return find(std::string_view(key)); }
    bool contains(const std::string& key) const { return find(std::string_view(key)); }
    // Sets a key of a dictionary; a null value turns into an empty dictionary first.
    void set(Value key, Value value);
    bool remove(const Value& key);

    std::optional<bool> optionalBool(std::string_view key) const;
    std::optional<int64_t> optionalInt64(std::string_view key) const;
    std::optional<int32_t> optionalInt32(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<platform::Decimal> optionalDecimal(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<Data> optionalData(std::string_view key) const;
    std::optional<platform::Date> optionalDate(std::string_view key) const;
    std::optional<Array> optionalArray(std::string_view key) const;
    std::optional<Dictionary> optionalDictionary(std::string_view key) const;

    // Same kind and same contents. Decimals compare as numbers (1.10 == 1.1); dictionaries
    // compare regardless of key order; numbers of different kinds are different values.
    bool operator==(const Value&) const;

    // Consistent with ==, for hashed keys. Texts and data are hashed under this process's secret key
    // (`keyedHash`), as the keys of documents from outside must be: the number changes from one run
    // to the next, so it never names anything that is kept.
    size_t hash() const;

    static const Value& null();

private:
    const platform::Decimal& decimal() const { return std::get<platform::Decimal>(m_storage); }
    // In the order of `Type`, then the shared texts and data.
    using Storage = std::variant<std::monostate, bool, int64_t, double, platform::Decimal, std::string, Data,
        platform::Date, std::shared_ptr<Array>, std::shared_ptr<Dictionary>, std::shared_ptr<const std::string>,
        std::shared_ptr<const Data>>;
    static constexpr size_t kSharedTextIndex = 10;
    static_assert(
        std::is_same_v<std::variant_alternative_t<kSharedTextIndex, Storage>, std::shared_ptr<const std::string>>);
    Storage m_storage;
};

// An insertion-ordered dictionary. Keys are values: strings almost always, dates where a record
// keys by dates. Setting an existing key keeps its place.
//
// Removing a key from a large dictionary leaves a gap in the entries' storage (an entry whose key and
// value are null) rather than moving all that follow it; the gaps are closed together once they are
// as many as the entries left, so a removal costs a few operations however large the dictionary is.
// The index and the entries' storage shrink with the entries, so a dictionary that once held a
// million keys and now holds forty costs forty keys' worth to copy or to close the gaps of, and
// taking its first entry again and again never walks the gaps before it.
class Value::Dictionary {
public:
    using Entry = std::pair<Value, Value>;

    // Walks the entries in their order, past the gaps of removed ones.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator() = default;
        const Entry& operator*() const { return m_owner->m_entries[m_place]; }
        const Entry* operator->() const { return &m_owner->m_entries[m_place]; }
        Iterator& operator++()
        {
            ++m_place;
            skipGaps();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_place == other.m_place; }

    private:
        friend class Dictionary;
        Iterator(const Dictionary* owner, size_t place)
            : m_owner(owner)
            , m_place(place)
        {
            skipGaps();
        }
        void skipGaps()
        {
            while (m_place < m_owner->m_entries.size() && m_owner->isGap(m_place))
                ++m_place;
        }

        const Dictionary* m_owner { nullptr };
        size_t m_place { 0 };
    };

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry>);
    // The entries in their order, as if set one by one: a repeated key keeps its first place and
    // takes its last value. Readers that gather a whole object first hand it over this way.
    explicit Dictionary(std::vector<Entry>&&);
    // Entries whose keys the caller has already found to be all different, as a reader that
    // checked them with a `KeyFilter` while it read them.
    struct UniqueKeys { };
    Dictionary(std::vector<Entry>&&, UniqueKeys);

    // Tells whether a text key may repeat one added before (never misses a repeat, and rarely
    // raises a false alarm), for a few dozen keys, at the cost of a few operations a key.
    class KeyFilter {
    public:
        // Equal texts have equal signatures: the length and the first, middle and last bytes.
        static uint64_t signature(std::string_view text)
        {
            size_t size = text.size();
            if (!size)
                return 0;
            auto byte = [&](size_t index) { return static_cast<uint64_t>(static_cast<uint8_t>(text[index])); };
            return size ^ (byte(0) << 32) ^ (byte(size / 2) << 40) ^ (byte(size - 1) << 48);
        }
        // Adds a key by its signature; true when a key added before may have been the same.
        bool add(uint64_t signature)
        {
            auto slot = static_cast<unsigned>((signature * 0x9e3779b97f4a7c15ULL) >> 56);
            uint64_t& word = m_bits[slot >> 6];
            uint64_t bit = uint64_t { 1 } << (slot & 63);
            bool seen = word & bit;
            word |= bit;
            return seen;
        }
        void clear() { m_bits = {}; }

    private:
        std::array<uint64_t, 4> m_bits {};
    };

    size_t size() const { return m_entries.size() - m_gapCount; }
    bool isEmpty() const { return size() == 0; }
    // The entries' storage, in order, for callers that find an entry by its position. It holds the
    // gaps of removed entries (null key and value) when `hasGaps`; iterating the dictionary skips them.
    const std::vector<Entry>& entries() const { return m_entries; }
    bool hasGaps() const { return m_gapCount != 0; }
    Iterator begin() const { return Iterator(this, m_firstPlace); }
    Iterator end() const { return Iterator(this, m_entries.size()); }
    std::vector<Value> keys() const;

    const Value* find(std::string_view key) const;
    const Value* find(const Value& key) const;
    const Value* find(const char* key) const { return find(std::string_view(key)); }
    const Value* find(const std::string& key) const { return find(std::string_view(key)); }
    const Value& operator[](std::string_view key) const;
    bool contains(std::string_view key) const { return find(key); }
    bool contains(const char* key) const { return find(std::string_view(key)); }
    bool contains(const std::string& key) const { return find(std::string_view(key)); }
    bool contains(const Value& key) const { return find(key); }

    void set(Value&& key, Value&& value);
    void set(const Value& key, const Value& value) { set(Value(key), Value(value)); }
    bool remove(const Value& key);
    void reserve(size_t count) { m_entries.reserve(count); }

    std::optional<bool> optionalBool(std::string_view key) const;
    std::optional<int64_t> optionalInt64(std::string_view key) const;
    std::optional<int32_t> optionalInt32(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<platform::Decimal> optionalDecimal(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<Data> optionalData(std::string_view key) const;
    std::optional<platform::Date> optionalDate(std::string_view key) const;
    std::optional<Array> optionalArray(std::string_view key) const;
    std::optional<Dictionary> optionalDictionary(std::string_view key) const;

    bool operator==(const Dictionary&) const;

    // How evenly the index spreads the keys: the most slots a look-up of a key held reads (0 for a
    // small dictionary, which has no index).
    size_t longestIndexProbe() const { return m_index.longestProbe(); }
    // The slots of the index (0 for a small dictionary): a few times the entries, never the most the
    // dictionary ever held.
    size_t indexSlotCount() const { return m_index.slotCount(); }

    // Small dictionaries are searched in order; larger ones index their keys by `Value::hash`, under
    // the process's secret key for texts.
    static constexpr size_t kIndexThreshold = 32;

private:
    bool isGap(size_t place) const { return place < m_gaps.size() && m_gaps[place]; }
    void rebuildIndex();
    // Builds the index of entries gathered in one go; false when two of them have the same key.
    bool indexUniqueKeys();
    // Moves the entries over the gaps, keeping their order, and renumbers the index.
    void closeGaps();
    // Gives back the entries' storage that a shrunk dictionary no longer needs.
    void releaseUnusedStorage();

    std::vector<Entry> m_entries;
    KeyedHashIndex m_index;
    // Which places of `m_entries` are gaps; empty while there are none. Places past its end are not.
    std::vector<bool> m_gaps;
    size_t m_gapCount { 0 };
    // The place of the first entry that is not a gap (the end when there is none).
    size_t m_firstPlace { 0 };
};

// The `%@` text: strings as they are, numbers in their text form, containers in the platform's
// nested description form.
std::string formatDescription(const Value&);
// The same text on a stream, so test failures show values readably.
std::ostream& operator<<(std::ostream&, const Value&);

} // namespace platform
