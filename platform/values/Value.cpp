/*
 * Implements a variant value and its dictionary. Arrays and dictionaries sit behind shared
 * pointers; a mutator first detaches a container that others hold, so its writes stay out of their
 * sight. A dictionary keeps its entries in a vector in order of insertion, searched in line while
 * small and through an index of hashes to places once it has grown; removing from an indexed one
 * leaves gaps that are closed later. Lookups rely on hash() and operator== agreeing. The memory of
 * freed shared dictionaries waits in a per-thread store for new ones.
 */
#include "platform/values/Value.h"

#include "platform/base/Format.h"
#include "platform/base/KeyedHash.h"
#include "platform/values/NumberText.h"
#include "platform/values/ValueStorage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>

namespace platform {

namespace {

    // Depends on the order of its arguments and of repeated calls, which is why arrays with the
    // same elements in another order usually hash differently, and why dictionaries need a sum
    // instead.
    size_t hashCombine(size_t seed, size_t value)
    {
        return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }

    // Under the process's secret key: texts are what documents from outside use as keys.
    size_t hashOfString(std::string_view text) { return static_cast<size_t>(keyedHash(text)); }

    // Equal keys have equal signatures, which tell most keys of a record apart for a fraction of a
    // hash's cost.
    uint64_t signatureOfKey(const Value& key)
    {
        // Text keys use the filter's own signature, other keys their full hash. Different keys may
        // share a signature, so a match only calls for a real comparison.
        auto* text = key.string();
        return text ? Value::Dictionary::KeyFilter::signature(*text) : key.hash();
    }

    // What dictionaries freed on this thread leave for the next ones: blocks of entries by their
    // room, and the blocks a shared dictionary itself lives in. The objects of one kind in a document
    // (the hours of a forecast) mostly have one size, so a document read after another one was freed
    // takes its storage from here, and building and freeing a tree cost few trips to the allocator.
    // Bounded, so a thread keeps little.
    class DictionaryStorage {
    public:
        using Entry = Value::Dictionary::Entry;
        static constexpr size_t kMaximumEntries = 64;
        // Counted by capacity. An Entry is two Values of at most 48 bytes, so a block of 64 takes
        // at most 6144 bytes and about 170 such blocks fit.
        static constexpr size_t kMaximumEntryBytes = size_t { 1 } << 20;
        static constexpr size_t kMaximumObjects = 4096;

        ~DictionaryStorage()
        {
            // Set before the members are destroyed, so a dictionary freed later on this thread
            // gets nullptr from current() and uses the plain allocator. The kept objects are raw
            // memory whose contents were already destroyed, so only their memory is released.
            alive() = false;
            for (void* object : m_objects)
                ::operator delete(object);
        }

        // The storage of this thread, or nullptr while the thread is ending.
        static DictionaryStorage* current()
        {
            // The flag is a plain thread-local bool with no destructor of its own, which lets it
            // be read after the storage has been destroyed.
            if (!alive())
                return nullptr;
            thread_local DictionaryStorage storage;
            return alive() ? &storage : nullptr;
        }

        // Returns an empty vector with room for at least count entries. Moving a kept vector out
        // carries its capacity along, so no allocation is needed on a hit.
        std::vector<Entry> takeEntries(size_t count)
        {
            if (count && count <= kMaximumEntries) {
                auto& blocks = m_entryBlocks[count - 1];
                if (!blocks.empty()) {
                    std::vector<Entry> block = std::move(blocks.back());
                    blocks.pop_back();
                    // Blocks are filed by their exact capacity, so this takes off just what
                    // keepEntries added for the block.
                    m_entryBytes -= count * sizeof(Entry);
                    return block;
                }
            }
            std::vector<Entry> block;
            block.reserve(count);
            return block;
        }

        // Keeps an emptied block of entries. When full, it lets all it holds go first, so that blocks
        // of sizes no longer asked for do not stay.
        void keepEntries(std::vector<Entry>& block)
        {
            // The block must be empty already. Destroying entries can free nested dictionaries,
            // which would come back into this storage while its lists are being changed. The
            // capacity, not the count once asked for, decides the list, since reserve may give
            // more than it was asked for.
            size_t count = block.capacity();
            size_t bytes = count * sizeof(Entry);
            if (!count || count > kMaximumEntries)
                return;
            if (m_entryBytes + bytes > kMaximumEntryBytes) {
                for (auto& blocks : m_entryBlocks)
                    blocks.clear();
                m_entryBytes = 0;
            }
            m_entryBlocks[count - 1].push_back(std::move(block));
            m_entryBytes += bytes;
        }

        // Blocks of one size only: the size of the first block kept.
        void* takeObject(size_t size)
        {
            if (size != m_objectSize || m_objects.empty())
                return nullptr;
            void* object = m_objects.back();
            m_objects.pop_back();
            return object;
        }

        // Takes over the memory only when it returns true; on false the caller still owns the
        // block and must free it. The object in it must have been destroyed before.
        bool keepObject(void* object, size_t size)
        {
            if (!m_objectSize)
                m_objectSize = size;
            if (size != m_objectSize || m_objects.size() >= kMaximumObjects)
                return false;
            m_objects.push_back(object);
            return true;
        }

    private:
        static bool& alive()
        {
            thread_local bool isAlive = true;
            return isAlive;
        }

        // List n holds empty vectors with a capacity of n + 1: room for 5 entries is found in list
        // 4.
        std::array<std::vector<std::vector<Entry>>, kMaximumEntries> m_entryBlocks;
        // Sum of capacity times entry size over the kept blocks; it must change with each block
        // put in or taken out, or the limit drifts.
        size_t m_entryBytes { 0 };
        std::vector<void*> m_objects;
        size_t m_objectSize { 0 };
    };

    // Shared dictionaries are made through this allocator: their blocks come from and go back to the
    // thread's storage, and a dictionary hands its entries' storage there when it goes.
    template <typename T> struct DictionaryAllocator {
        using value_type = T;
        // The allocator has no state, so allocate_shared can rebind it freely to the type that
        // holds the dictionary together with its reference counts. That type's size is the one the
        // storage sees.
        DictionaryAllocator() = default;
        template <typename Other> DictionaryAllocator(const DictionaryAllocator<Other>&) { }
        T* allocate(size_t count)
        {
            // Only single objects of ordinary alignment go through the storage, because it
            // releases its blocks with the plain operator delete, which does not fit over-aligned
            // memory.
            auto* storage
                = count == 1 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? DictionaryStorage::current() : nullptr;
            if (void* object = storage ? storage->takeObject(sizeof(T)) : nullptr)
                return static_cast<T*>(object);
            return std::allocator<T> {}.allocate(count);
        }
        void deallocate(T* pointer, size_t count)
        {
            // The storage is that of the thread freeing the block, which may be another than the
            // one that allocated it. This works because a block belongs to no particular thread.
            auto* storage
                = count == 1 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? DictionaryStorage::current() : nullptr;
            if (storage && storage->keepObject(pointer, sizeof(T)))
                return;
            std::allocator<T> {}.deallocate(pointer, count);
        }
        // Runs when the last owner lets go. The entries are moved out before the destructor, which
        // then finds an empty vector, so their storage can be kept instead of freed.
        template <typename Object> void destroy(Object* object)
        {
            if constexpr (std::is_same_v<Object, Value::Dictionary>) {
                valueStorage::giveBackEntries(
                    std::move(const_cast<std::vector<Value::Dictionary::Entry>&>(object->entries())));
            }
            object->~Object();
        }
        // Equal whatever the type, since memory obtained through one of these allocators can be
        // released through another.
        template <typename Other> bool operator==(const DictionaryAllocator<Other>&) const { return true; }
    };

    template <typename... Arguments> std::shared_ptr<Value::Dictionary> sharedDictionary(Arguments&&... arguments)
    {
        return std::allocate_shared<Value::Dictionary>(
            DictionaryAllocator<Value::Dictionary> {}, std::forward<Arguments>(arguments)...);
    }

} // namespace

// A block from here has the room but no entries. On a thread that is ending it comes straight from
// the allocator.
std::vector<Value::Dictionary::Entry> valueStorage::takeEntries(size_t count)
{
    if (auto* storage = DictionaryStorage::current())
        return storage->takeEntries(count);
    std::vector<Value::Dictionary::Entry> block;
    block.reserve(count);
    return block;
}

void valueStorage::giveBackEntries(std::vector<Value::Dictionary::Entry>&& entries)
{
    // Taking the vector over leaves the caller's one without its storage, so the block has a
    // single owner while the entries are being destroyed.
    std::vector<Value::Dictionary::Entry> block = std::move(entries);
    // The entries go first: freeing them may give back the storage of nested dictionaries.
    block.clear();
    if (auto* storage = DictionaryStorage::current())
        storage->keepEntries(block);
}

// A value is copied and moved by the thousand while documents are read: it stays within six words.
static_assert(sizeof(Value) <= 48);

Value::Value(Array array)
    : m_storage(std::make_shared<Array>(std::move(array)))
{
}

// Goes through sharedDictionary rather than make_shared, so that the block and later the entries
// pass through the thread's storage.
Value::Value(Dictionary dictionary)
    : m_storage(sharedDictionary(std::move(dictionary)))
{
}

Value Value::sharedText(std::shared_ptr<const std::string> text)
{
    // A null pointer becomes an empty string held in place, so the variant does not end up with a
    // shared pointer to nothing that a reader would follow.
    Value value;
    if (text)
        value.m_storage = std::move(text);
    else
        value.m_storage = std::string();
    return value;
}

Value Value::sharedData(std::shared_ptr<const Data> bytes)
{
    Value value;
    if (bytes)
        value.m_storage = std::move(bytes);
    else
        value.m_storage = Data();
    return value;
}

Value Value::makeArray(std::initializer_list<Value> elements) { return Value(Array(elements)); }

Value Value::makeDictionary(std::initializer_list<std::pair<Value, Value>> entries)
{
    return Value(Dictionary(entries));
}

const Value& Value::null()
{
    // Allocated once and never freed, so references handed out by at() and operator[] stay good
    // even while static objects are being destroyed at exit.
    static const Value* nullValue = new Value;
    return *nullValue;
}

// Booleans count as numbers. These are the same four types that the numeric conversions and
// numberStringValue below accept.
bool Value::isNumber() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Real:
    case Type::Decimal:
        return true;
    default:
        return false;
    }
}

// Numbers are true unless zero, and a NaN is true as well, since it compares unequal to 0. Text is
// not interpreted: the string "true" gives nullopt.
std::optional<bool> Value::boolValue() const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_storage);
    case Type::Integer:
        return std::get<int64_t>(m_storage) != 0;
    case Type::Real:
        return std::get<double>(m_storage) != 0;
    case Type::Decimal:
        return !decimal().isZero();
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> Value::int64Value() const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(m_storage);
    case Type::Real:
        return int64OfReal(std::get<double>(m_storage));
    case Type::Decimal:
        return decimal().int64Value();
    default:
        return std::nullopt;
    }
}

std::optional<int32_t> Value::int32Value() const
{
    auto value = int64Value();
    if (!value)
        return std::nullopt;
    // Values out of range stick to the nearest limit instead of wrapping: 3000000000 gives
    // 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::optional<double> Value::doubleValue() const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_storage) ? 1.0 : 0.0;
    case Type::Integer:
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(std::get<int64_t>(m_storage));
    case Type::Real:
        return std::get<double>(m_storage);
    case Type::Decimal:
        return decimal().doubleValue();
    default:
        return std::nullopt;
    }
}

std::optional<platform::Decimal> Value::decimalValue() const
{
    switch (type()) {
    case Type::Boolean:
        return platform::Decimal(std::get<bool>(m_storage) ? 1 : 0);
    case Type::Integer:
        return platform::Decimal(std::get<int64_t>(m_storage));
    case Type::Real:
        return platform::Decimal::fromDouble(std::get<double>(m_storage));
    case Type::Decimal:
        return decimal();
    default:
        return std::nullopt;
    }
}

// Gives a copy of a text and nullopt for the other types; a number is not turned into text here,
// which is what numberStringValue does.
std::optional<std::string> Value::stringValue() const
{
    if (auto* text = string())
        return *text;
    return std::nullopt;
}

std::optional<Value::Data> Value::dataValue() const
{
    if (auto* bytes = data())
        return *bytes;
    return std::nullopt;
}

std::optional<platform::Date> Value::dateValue() const
{
    if (auto* date = std::get_if<platform::Date>(&m_storage))
        return *date;
    return std::nullopt;
}

std::optional<Value::Array> Value::arrayValue() const
{
    if (auto* elements = array())
        return *elements;
    return std::nullopt;
}

std::optional<Value::Dictionary> Value::dictionaryValue() const
{
    if (auto* entries = dictionary())
        return *entries;
    return std::nullopt;
}

std::optional<std::string> Value::numberStringValue() const
{
    switch (type()) {
    case Type::Boolean:
        return std::string(std::get<bool>(m_storage) ? "1" : "0");
    case Type::Integer:
        return std::to_string(std::get<int64_t>(m_storage));
    case Type::Real:
        return numberTextOfReal(std::get<double>(m_storage));
    case Type::Decimal:
        return decimal().stringValue();
    default:
        return std::nullopt;
    }
}

// The pointer leads into the shared storage without copying it. It is null for other types, and
// must not be used after the value is changed or gone.
const Value::Array* Value::array() const
{
    if (auto* shared = std::get_if<std::shared_ptr<Array>>(&m_storage))
        return shared->get();
    return nullptr;
}

const Value::Dictionary* Value::dictionary() const
{
    if (auto* shared = std::get_if<std::shared_ptr<Dictionary>>(&m_storage))
        return shared->get();
    return nullptr;
}

Value::Array* Value::mutableArray()
{
    auto* shared = std::get_if<std::shared_ptr<Array>>(&m_storage);
    if (!shared)
        return nullptr;
    // Copy on write: when another value holds the same array, this one gets its own before handing
    // out a writable pointer. Ask for the pointer anew after the value has been copied, since a
    // write through an old one would show in both.
    if (shared->use_count() > 1)
        *shared = std::make_shared<Array>(**shared);
    return shared->get();
}

Value::Dictionary* Value::mutableDictionary()
{
    auto* shared = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    if (!shared)
        return nullptr;
    // The same detaching as for arrays. A sole owner keeps its dictionary, so a run of changes to
    // it copies the entries at most once.
    if (shared->use_count() > 1)
        *shared = sharedDictionary(**shared);
    return shared->get();
}

size_t Value::size() const
{
    if (auto* elements = array())
        return elements->size();
    if (auto* entries = dictionary())
        return entries->size();
    // Text and bytes also count as 0: this is the number of elements or entries, not a length.
    return 0;
}

const Value& Value::at(size_t index) const
{
    // A wrong type and an index past the end both give the shared null, so chained lookups need no
    // checks. The result refers into the array and lasts only until that is changed.
    auto* elements = array();
    if (!elements || index >= elements->size())
        return null();
    return (*elements)[index];
}

void Value::append(Value element)
{
    // A null value turns into an empty array first, so an array can be built from a default value.
    // On other types that are not arrays the element is dropped. Since element is a value of its
    // own, appending an array to itself makes mutableArray copy it, and no cycle forms.
    if (isNull())
        m_storage = std::make_shared<Array>();
    if (auto* elements = mutableArray())
        elements->push_back(std::move(element));
}

// A null pointer means there is no such key or no dictionary; a key stored with a null value gives
// a pointer to that value. operator[] below does not tell these cases apart.
const Value* Value::find(std::string_view key) const
{
    auto* entries = dictionary();
    return entries ? entries->find(key) : nullptr;
}

const Value* Value::find(const Value& key) const
{
    auto* entries = dictionary();
    return entries ? entries->find(key) : nullptr;
}

const Value& Value::operator[](std::string_view key) const
{
    auto* found = find(key);
    return found ? *found : null();
}

void Value::set(Value key, Value value)
{
    // As with append, null becomes a container on first use, and values of other types stay as
    // they are.
    if (isNull())
        m_storage = sharedDictionary();
    if (auto* entries = mutableDictionary())
        entries->set(std::move(key), std::move(value));
}

bool Value::remove(const Value& key)
{
    // Looks first, because mutableDictionary copies a shared dictionary: a key that is not there
    // must not cost that copy.
    if (!dictionary() || !dictionary()->find(key))
        return false;
    return mutableDictionary()->remove(key);
}

// Defines one typed lookup. A missing key and a value the accessor cannot convert both give
// nullopt, so a caller who must tell them apart needs find().
#define PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, Name, ResultType, Accessor)                                              \
    std::optional<ResultType> Owner::Name(std::string_view key) const                                                  \
    {                                                                                                                  \
        auto* found = find(key);                                                                                       \
        if (!found)                                                                                                    \
            return std::nullopt;                                                                                       \
        return found->Accessor();                                                                                      \
    }

// Lists the lookups once for both Value and its Dictionary, so the two offer the same set. Each
// Owner only has to have a find() that takes a text key.
#define PLATFORM_VALUE_OPTIONAL_LOOKUPS(Owner)                                                                         \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalBool, bool, boolValue)                                               \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalInt64, int64_t, int64Value)                                          \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalInt32, int32_t, int32Value)                                          \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalDouble, double, doubleValue)                                         \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalDecimal, platform::Decimal, decimalValue)                            \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalString, std::string, stringValue)                                    \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalData, Value::Data, dataValue)                                        \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalDate, platform::Date, dateValue)                                     \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalArray, Value::Array, arrayValue)                                     \
    PLATFORM_VALUE_OPTIONAL_LOOKUP(Owner, optionalDictionary, Value::Dictionary, dictionaryValue)

PLATFORM_VALUE_OPTIONAL_LOOKUPS(Value)
PLATFORM_VALUE_OPTIONAL_LOOKUPS(Value::Dictionary)

#undef PLATFORM_VALUE_OPTIONAL_LOOKUPS
#undef PLATFORM_VALUE_OPTIONAL_LOOKUP

bool Value::operator==(const Value& other) const
{
    // Types must match before contents do: integer 1, real 1.0 and true are three different
    // values, and so three different dictionary keys.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Boolean:
        return std::get<bool>(m_storage) == std::get<bool>(other.m_storage);
    case Type::Integer:
        return std::get<int64_t>(m_storage) == std::get<int64_t>(other.m_storage);
    case Type::Real: {
        double a = std::get<double>(m_storage);
        double b = std::get<double>(other.m_storage);
        // NaN equals NaN here, unlike in plain comparison; otherwise a NaN key could be stored but
        // not found again.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case Type::Decimal:
        return decimal() == other.decimal();
    case Type::String:
        return *string() == *other.string();
    case Type::Data:
        return *data() == *other.data();
    case Type::Date:
        return std::get<platform::Date>(m_storage) == std::get<platform::Date>(other.m_storage);
    case Type::Array:
        // Values that share one array are equal without a walk through the elements; the same
        // shortcut serves dictionaries.
        return array() == other.array() || *array() == *other.array();
    case Type::Dictionary:
        return dictionary() == other.dictionary() || *dictionary() == *other.dictionary();
    }
    return false;
}

size_t Value::hash() const
{
    // Whatever operator== calls equal must hash alike, or an indexed dictionary misses keys. The
    // type goes into the seed because values of different types are never equal.
    size_t seed = static_cast<size_t>(type());
    switch (type()) {
    case Type::Null:
        return seed;
    case Type::Boolean:
        return hashCombine(seed, std::get<bool>(m_storage));
    case Type::Integer:
        return hashCombine(seed, std::hash<int64_t> {}(std::get<int64_t>(m_storage)));
    case Type::Real: {
        double value = std::get<double>(m_storage);
        // NaNs come in many bit patterns that all compare equal, so they share one fixed hash.
        if (std::isnan(value))
            return hashCombine(seed, 1);
        // 0.0 and -0.0 are equal, so both are hashed as 0.0.
        return hashCombine(seed, std::hash<double> {}(value == 0 ? 0.0 : value));
    }
    case Type::Decimal:
        // Equal decimals can be written with different digits (1.1, 1.10); their double is the same.
        return hashCombine(seed, std::hash<double> {}(decimal().doubleValue()));
    case Type::String:
        // The text's hash alone, so a dictionary can look a text key up without making a value.
        return hashOfString(*string());
    case Type::Data: {
        auto& bytes = *data();
        // Mixed with the type's seed, so bytes and a text with the same content usually get
        // different hashes.
        return hashCombine(
            seed, hashOfString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    case Type::Date:
        return hashCombine(seed, std::hash<double> {}(std::get<platform::Date>(m_storage).timeIntervalSince1970()));
    case Type::Array:
        for (auto& element : *array())
            seed = hashCombine(seed, element.hash());
        return seed;
    case Type::Dictionary: {
        // Independent of key order, as equality is.
        size_t sum = 0;
        // Adding is what makes the order irrelevant. Each key is first combined with its own
        // value, so {a: 1, b: 2} and {a: 2, b: 1} do not sum up the same terms.
        for (auto& [key, value] : *dictionary())
            sum += hashCombine(key.hash(), value.hash());
        return hashCombine(seed, sum);
    }
    }
    return seed;
}

Value::Dictionary::Dictionary(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    // Goes through set, so a repeated key keeps its first place and takes its last value: a=1,
    // b=2, a=3 gives a=3, b=2.
    for (auto& entry : entries)
        set(entry.first, entry.second);
}

Value::Dictionary::Dictionary(std::vector<Entry>&& entries)
    : m_entries(std::move(entries))
{
    // With no key repeated, the given vector is used as it is, without moving an entry.
    if (indexUniqueKeys())
        return;
    auto given = std::move(m_entries);
    m_entries.clear();
    // The index may already hold places from the check that broke off at a repeated key. It must
    // be emptied before set runs, as set trusts it to match m_entries. The entries are then added
    // one by one, and the last value of a key wins.
    m_index.clear();
    m_entries.reserve(given.size());
    for (auto& [key, value] : given)
        set(std::move(key), std::move(value));
}

Value::Dictionary::Dictionary(std::vector<Entry>&& entries, UniqueKeys)
    : m_entries(std::move(entries))
{
    // The caller vouches that no key repeats. Nothing checks it here, and a repeated key would
    // leave both entries in the list.
    rebuildIndex();
}

std::vector<Value> Value::Dictionary::keys() const
{
    std::vector<Value> result;
    result.reserve(size());
    for (auto& entry : *this)
        result.push_back(entry.first);
    return result;
}

const Value* Value::Dictionary::find(std::string_view key) const
{
    auto matches = [&](const Value& candidate) {
        auto* text = candidate.string();
        return text && *text == key;
    };
    // An empty index means that there are few entries and no gaps, so the vector can be searched
    // directly. The reverse does not hold: a dictionary that shrank from its end may be small and
    // still have its index.
    if (m_index.isEmpty()) {
        for (auto& entry : m_entries) {
            if (matches(entry.first))
                return &entry.second;
        }
        return nullptr;
    }
    // The hash must be the one Value::hash gives a text key, since the index was filled with that.
    // Equal hashes are not enough, so the key itself is compared too.
    size_t place = m_index.find(hashOfString(key), [&](size_t place) { return matches(m_entries[place].first); });
    return place == KeyedHashIndex::kMissing ? nullptr : &m_entries[place].second;
}

const Value* Value::Dictionary::find(const Value& key) const
{
    // Text keys take the path that compares texts directly; the rest of this method serves the
    // other types.
    if (auto* text = key.string())
        return find(std::string_view(*text));
    if (m_index.isEmpty()) {
        for (auto& entry : m_entries) {
            if (entry.first == key)
                return &entry.second;
        }
        return nullptr;
    }
    size_t place = m_index.find(key.hash(), [&](size_t place) { return m_entries[place].first == key; });
    return place == KeyedHashIndex::kMissing ? nullptr : &m_entries[place].second;
}

const Value& Value::Dictionary::operator[](std::string_view key) const
{
    auto* found = find(key);
    return found ? *found : Value::null();
}

void Value::Dictionary::set(Value&& key, Value&& value)
{
    if (m_index.isEmpty()) {
        // An existing key keeps its place and only its value is replaced, so the order remains
        // that of first insertion.
        if (auto* existing = const_cast<Value*>(find(key))) {
            *existing = std::move(value);
            return;
        }
        m_entries.emplace_back(std::move(key), std::move(value));
        // The entry that passes the threshold brings in the index for all entries so far; from
        // then on the probe below keeps it up to date.
        if (m_entries.size() > kIndexThreshold)
            rebuildIndex();
        return;
    }
    // One probe finds the key or takes the place of a new one.
    size_t place
        = m_index.findOrAdd(key.hash(), m_entries.size(), [&](size_t place) { return m_entries[place].first == key; });
    // For a new key the index has already noted m_entries.size() as its place. The entry must
    // therefore be appended next, with no change to the vector in between.
    if (place != KeyedHashIndex::kMissing) {
        m_entries[place].second = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

bool Value::Dictionary::remove(const Value& key)
{
    if (m_index.isEmpty()) {
        // A small dictionary has no gaps: it is searched in order, and moving a few entries is cheap.
        auto it
            = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.first == key; });
        if (it == m_entries.end())
            return false;
        // Later entries move up by one, which is harmless without an index since nothing else
        // records their places.
        m_entries.erase(it);
        return true;
    }
    uint64_t hash = key.hash();
    size_t place = m_index.find(hash, [&](size_t place) { return m_entries[place].first == key; });
    if (place == KeyedHashIndex::kMissing)
        return false;
    m_index.erase(hash, place);
    // Additions do not touch m_gaps, so it can be shorter than m_entries and is brought to the
    // same length before a gap is marked.
    if (m_gaps.size() < m_entries.size())
        m_gaps.resize(m_entries.size());
    // Frees the key and value at once but leaves the slot, so the places of the other entries,
    // which the index holds, stay right.
    m_entries[place] = Entry {};
    m_gaps[place] = true;
    ++m_gapCount;
    // Each gap is passed once on the way to the first entry, however often the first is taken.
    while (m_firstPlace < m_entries.size() && isGap(m_firstPlace))
        ++m_firstPlace;
    // Gaps at the end go at once, so removing the last entries again and again leaves nothing behind.
    while (!m_entries.empty() && isGap(m_entries.size() - 1)) {
        // Both vectors shrink together. With 20 entries and gaps at 17 and 18, removing 19 pops
        // all three slots and leaves 17 entries.
        m_entries.pop_back();
        m_gaps.pop_back();
        --m_gapCount;
    }
    // When the last entry goes, the first place has run on past the end; this brings it back to 0.
    m_firstPlace = std::min(m_firstPlace, m_entries.size());
    // Closing waits until half the slots are gaps, so its walk over the entries is spread over
    // many removals. With 20 slots left, the tenth gap triggers it.
    if (m_gapCount * 2 >= m_entries.size())
        closeGaps();
    releaseUnusedStorage();
    return true;
}

void Value::Dictionary::releaseUnusedStorage()
{
    // At a quarter, so that a dictionary that shrinks and grows a little around one size does not
    // move its entries again and again.
    if (m_entries.capacity() <= kIndexThreshold || m_entries.size() * 4 > m_entries.capacity())
        return;
    // A new vector with just the room needed, as shrink_to_fit is only a request. Gaps move along
    // with the entries, so places do not change and the index and m_gaps remain valid.
    std::vector<Entry> kept;
    kept.reserve(m_entries.size());
    std::move(m_entries.begin(), m_entries.end(), std::back_inserter(kept));
    m_entries = std::move(kept);
    if (m_gaps.capacity() > m_gaps.size() * 4)
        m_gaps = std::vector<bool>(m_gaps.begin(), m_gaps.end());
}

void Value::Dictionary::closeGaps()
{
    // Once the gaps are closed, or when there are none, the first entry is at place 0.
    m_firstPlace = 0;
    if (!m_gapCount) {
        m_gaps = std::vector<bool>();
        return;
    }
    // The new place of each entry that stays; the index keeps its slots and takes the new places.
    std::vector<uint32_t> newPlaces(m_entries.size());
    size_t kept = 0;
    for (size_t place = 0; place < m_entries.size(); ++place) {
        if (isGap(place))
            continue;
        // With places 0 to 4 and gaps at 1 and 3, the entries at 0, 2 and 4 get the places 0, 1
        // and 2, and kept ends at 3.
        newPlaces[place] = static_cast<uint32_t>(kept);
        // An entry that stays where it is must not be moved onto itself, which could lose its
        // contents.
        if (kept != place)
            m_entries[kept] = std::move(m_entries[place]);
        ++kept;
    }
    m_entries.resize(kept);
    m_gaps = std::vector<bool>();
    m_gapCount = 0;
    // A dictionary that has become small goes back to searching in order. Otherwise the index asks
    // only for the places of entries that stayed, as remove has taken the others out of it, so the
    // unset new places of gaps are not used.
    if (m_entries.size() <= kIndexThreshold)
        m_index.clear();
    else
        m_index.renumber([&](size_t place) { return newPlaces[place]; });
}

// Hashes the key at each place, so it must run only while there are no gaps: a gap's empty entry
// would be indexed as a null key.
void Value::Dictionary::rebuildIndex()
{
    m_index.clear();
    if (m_entries.size() <= kIndexThreshold)
        return;
    m_index.rebuild(m_entries.size(), [&](size_t place) { return m_entries[place].first.hash(); });
}

bool Value::Dictionary::indexUniqueKeys()
{
    // Returns false at the first repeated key. In a large dictionary the index is then partly
    // filled, and the caller has to clear it; a small one leaves the index untouched.
    size_t count = m_entries.size();
    if (count <= kIndexThreshold) {
        // A key is compared with the ones before it only when the filter says it may be among them.
        std::array<uint64_t, kIndexThreshold> signatures;
        KeyFilter filter;
        for (size_t i = 0; i < count; ++i) {
            signatures[i] = signatureOfKey(m_entries[i].first);
            if (filter.add(signatures[i])) {
                for (size_t j = 0; j < i; ++j) {
                    // The signatures are compared first because that is cheap; only when they
                    // match are the keys themselves compared. Slots of the array past i are not
                    // set yet and are not read.
                    if (signatures[i] == signatures[j] && m_entries[i].first == m_entries[j].first)
                        return false;
                }
            }
        }
        return true;
    }
    m_index.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto& key = m_entries[i].first;
        // Checks and fills the index in one pass, so a vector without repeated keys is hashed just
        // once.
        if (m_index.findOrAdd(key.hash(), i, [&](size_t place) { return m_entries[place].first == key; })
            != KeyedHashIndex::kMissing)
            return false;
    }
    return true;
}

bool Value::Dictionary::operator==(const Dictionary& other) const
{
    // Keys do not repeat within a dictionary, so with equal sizes it is enough that each entry
    // here has an equal one in the other. The order of the entries does not matter.
    if (size() != other.size())
        return false;
    for (auto& [key, value] : *this) {
        auto* otherValue = other.find(key);
        if (!otherValue || !(*otherValue == value))
            return false;
    }
    return true;
}

namespace {

    bool needsQuotes(const std::string& text)
    {
        // Without quotes an empty text would leave no trace in the output.
        if (text.empty())
            return true;
        return std::any_of(text.begin(), text.end(), [](char c) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can have. Bytes of non-ASCII characters pass, so a word with an accent stays
            // unquoted.
            return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/'
                || static_cast<unsigned char>(c) >= 0x80);
        });
    }

    std::string quoted(const std::string& text)
    {
        std::string result = "\"";
        for (char c : text) {
            // Quotes and backslashes get a backslash in front and a line break becomes \n, so a
            // quoted text stays on its line. Other control characters go through unchanged.
            if (c == '"' || c == '\\')
                result.push_back('\\');
            if (c == '\n') {
                result += "\\n";
                continue;
            }
            result.push_back(c);
        }
        result.push_back('"');
        return result;
    }

    // Appends to out and calls itself for elements and keys. depth sets the indent: at depth 0
    // elements stand at 4 spaces and the closing bracket at 0. nested is false only for the
    // outermost value, whose text is printed bare, without quotes.
    void describe(const Value& value, std::string& out, int depth, bool nested)
    {
        std::string indent(static_cast<size_t>(depth + 1) * 4, ' ');
        std::string closingIndent(static_cast<size_t>(depth) * 4, ' ');
        switch (value.type()) {
        case Value::Type::Null:
            out += nested ? "<null>" : "(null)";
            return;
        case Value::Type::String:
            out += nested && needsQuotes(*value.string()) ? quoted(*value.string()) : *value.string();
            return;
        case Value::Type::Data: {
            static const char* digits = "0123456789abcdef";
            auto& bytes = *value.data();
            out += format("{length = %lu, bytes = 0x", static_cast<unsigned long>(bytes.size()));
            // At most 32 bytes are written out, so large data does not flood a log; the length
            // before them is that of the whole.
            size_t shown = std::min<size_t>(bytes.size(), 32);
            for (size_t i = 0; i < shown; ++i) {
                // High half of the byte first: 0x3f gives "3" and then "f".
                out.push_back(digits[bytes[i] >> 4]);
                out.push_back(digits[bytes[i] & 15]);
            }
            if (shown < bytes.size())
                out += "...";
            out += "}";
            return;
        }
        case Value::Type::Date:
            out += formatDescription(*value.dateValue());
            return;
        case Value::Type::Array: {
            out += "(\n";
            auto& elements = *value.array();
            for (size_t i = 0; i < elements.size(); ++i) {
                out += indent;
                describe(elements[i], out, depth + 1, true);
                // Array elements have commas between them and none after the last, while
                // dictionary entries below each end in a semicolon.
                out += i + 1 < elements.size() ? ",\n" : "\n";
            }
            out += closingIndent + ")";
            return;
        }
        case Value::Type::Dictionary:
            out += "{\n";
            for (auto& [key, element] : *value.dictionary()) {
                out += indent;
                describe(key, out, depth + 1, true);
                out += " = ";
                describe(element, out, depth + 1, true);
                out += ";\n";
            }
            out += closingIndent + "}";
            return;
        default:
            // The four number types end up here, with booleans printed as 1 or 0.
            out += value.numberStringValue().value_or("");
            return;
        }
    }

} // namespace

std::string formatDescription(const Value& value)
{
    std::string out;
    describe(value, out, 0, false);
    return out;
}

std::ostream& operator<<(std::ostream& stream, const Value& value) { return stream << formatDescription(value); }

} // namespace platform
