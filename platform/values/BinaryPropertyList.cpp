/*
 * Reads and writes property lists in the binary "bplist0" form. On the reading side `open` checks
 * the header and trailer and finds the offset table; `loadObject` then turns each object's marker
 * into an entry of `m_objects`, either for the whole list at once or on first use, and the
 * accessors work from those entries. `value` unfolds an object and what it refers to into a
 * `Value`, within limits on depth, cycles and total size. On the writing side the add methods
 * collect objects, bytes and references in three lists and return object indexes, which containers
 * and `finish` take. `finish` first measures the list with `layout` and then fills a buffer of
 * exactly that size with `writeTo`, so those two must agree on the size of each object.
 */
#include "platform/values/BinaryPropertyList.h"

#include "platform/base/KeyedHash.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace platform {

namespace {

    // Offsets in a list count from its first byte, so no object can start below 8.
    constexpr size_t kHeaderSize = 8;
    constexpr size_t kTrailerSize = 32;

    // Does no bounds check: the caller must know that `size` bytes lie within `bytes` from `at`
    // on.
    uint64_t readUnsigned(std::string_view bytes, uint64_t at, size_t size)
    {
        return BinaryPropertyListReader::readBigEndian(bytes.data() + at, size);
    }

    // The result is a power of two because the writer stores the size of an integer as its
    // exponent: 300 needs 2 bytes, stored as 1.
    size_t byteCountFor(uint64_t value)
    {
        if (value <= 0xff)
            return 1;
        if (value <= 0xffff)
            return 2;
        if (value <= 0xffffffff)
            return 4;
        return 8;
    }

    // Record texts are mostly short and plain: looked at a word at a time.
    bool isASCII(std::string_view text)
    {
        // The words are merged with OR, so one byte of 0x80 or more anywhere leaves its top bit
        // set. The mask is alike in each byte, so the machine's byte order does not matter. The
        // copy is needed because text may start at an unaligned address.
        uint64_t bits = 0;
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof(word));
            bits |= word;
        }
        for (; i < text.size(); ++i)
            bits |= static_cast<uint8_t>(text[i]);
        return !(bits & 0x8080808080808080);
    }

    // The type sits in the upper four bits of a marker: 0xd becomes 0xd0, leaving the lower four
    // for a size or a length.
    constexpr uint8_t typeMarker(uint8_t type) { return static_cast<uint8_t>(type << 4); }

    // Two sorts of value stand together here: the first three are whole marker bytes, the others
    // are types that must go through `typeMarker` or a shift before they are compared with a
    // marker.
    enum Marker : uint8_t {
        kNullMarker = 0x00,
        kFalseMarker = 0x08,
        kTrueMarker = 0x09,
        kIntegerType = 0x1,
        kRealType = 0x2,
        kDateType = 0x3,
        kDataType = 0x4,
        kASCIIType = 0x5,
        kUTF16Type = 0x6,
        kUIDType = 0x8,
        kArrayType = 0xa,
        kDictionaryType = 0xd,
    };

} // namespace

// Reading.

std::optional<BinaryPropertyListReader> BinaryPropertyListReader::open(
    std::string_view bytes, std::string* errorDescription, Checking checking)
{
    auto fail = [errorDescription](std::string_view reason) -> std::optional<BinaryPropertyListReader> {
        if (errorDescription)
            *errorDescription = reason;
        return std::nullopt;
    };
    // The shortest list is 8 + 1 + 32 = 41 bytes: a header, an object of one byte with its offset
    // counted later, and a trailer. The eighth byte, the last of the version, is not compared.
    if (bytes.size() < kHeaderSize + 1 + kTrailerSize || bytes.substr(0, 7) != "bplist0")
        return fail("not a binary property list");
    // Offsets and lengths are then kept in 32 bits.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return fail("binary property list: too large");
    // The trailer's first six bytes are passed over. Then come the two sizes of one byte each, and
    // three numbers of eight bytes: the object count, the top object and the start of the offset
    // table.
    uint64_t trailer = bytes.size() - kTrailerSize;
    auto offsetSize = static_cast<uint8_t>(bytes[trailer + 6]);
    auto referenceSize = static_cast<uint8_t>(bytes[trailer + 7]);
    uint64_t count = readUnsigned(bytes, trailer + 8, 8);
    uint64_t top = readUnsigned(bytes, trailer + 16, 8);
    uint64_t tableOffset = readUnsigned(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
        return fail("binary property list: damaged trailer");
    // The order of the tests matters. The table must start at or before the trailer for the
    // subtraction to hold, and the count is checked by dividing, since multiplying a count taken
    // from the list could wrap. With 100 bytes of table and offsets of 2 bytes, at most 50 objects
    // pass.
    if (tableOffset < kHeaderSize || tableOffset > trailer || count == 0
        || count > (trailer - tableOffset) / offsetSize || top >= count)
        return fail("binary property list: damaged offset table");
    // With references of one byte, 256 objects pass and 257 do not. Eight-byte references are left
    // out because a shift by 64 bits is undefined.
    if (referenceSize < 8 && count > (uint64_t(1) << (8 * referenceSize)))
        return fail("binary property list: more objects than its references can name");

    BinaryPropertyListReader reader;
    // Cut off where the offset table starts, so that checking an object against the size of
    // `m_bytes` also keeps it out of the table. The offset table is a pointer into the caller's
    // bytes, which must therefore stay in place as long as the reader is used.
    reader.m_bytes = bytes.substr(0, tableOffset);
    reader.m_offsetTable = bytes.data() + tableOffset;
    reader.m_objectCount = count;
    reader.m_offsetSize = offsetSize;
    reader.m_referenceSize = referenceSize;
    reader.m_topObject = top;
    reader.m_objects.resize(count);
    // In this mode no object has been looked at yet: success here vouches for the header and
    // trailer, and a damaged object shows itself when it is first read.
    if (checking == Checking::OnFirstUse)
        return reader;
    // References are compared with the object count alone, so a container can be checked before
    // the objects it names are loaded. A container that holds itself passes here and is refused in
    // `makeValue`.
    for (uint64_t i = 0; i < count; ++i) {
        const char* error = reader.loadObject(i);
        auto& object = reader.m_objects[i];
        if (!error && (object.kind == Kind::Array || object.kind == Kind::Dictionary)
            && !reader.referencesAreInRange(object))
            error = "a reference to a missing object";
        if (error)
            return fail(std::string("binary property list: ") + error);
    }
    return reader;
}


namespace {

    // What a marker byte tells of its object: its kind, and either the payload's size in bytes
    // (numbers, dates, references, null and flags) or what the length that follows counts. Looked
    // up in one table rather than decoded by type, since objects of every type come in turn.
    enum class Layout : uint8_t { Fixed, Bytes, UTF16Units, References, ReferencePairs, Unknown };
    // `size` means something for the `Fixed` layout alone. The defaults give `Unknown`, so a
    // marker that the table below leaves out counts as damage.
    struct MarkerInfo {
        BinaryPropertyListReader::Kind kind { BinaryPropertyListReader::Kind::Null };
        Layout layout { Layout::Unknown };
        uint8_t size { 0 };
    };

    // Indexed by the whole marker byte, so with 256 entries a lookup cannot fall outside the
    // table.
    constexpr std::array<MarkerInfo, 256> kMarkers = [] {
        using Kind = BinaryPropertyListReader::Kind;
        std::array<MarkerInfo, 256> markers {};
        markers[kNullMarker] = { Kind::Null, Layout::Fixed, 0 };
        markers[kFalseMarker] = { Kind::Boolean, Layout::Fixed, 0 };
        markers[kTrueMarker] = { Kind::Boolean, Layout::Fixed, 0 };
        // The low bits are an exponent: 0x10 to 0x14 stand for integers of 1, 2, 4, 8 and 16
        // bytes.
        for (uint8_t low = 0; low <= 4; ++low)
            markers[typeMarker(kIntegerType) | low] = { Kind::Integer, Layout::Fixed, static_cast<uint8_t>(1 << low) };
        markers[typeMarker(kRealType) | 2] = { Kind::Real, Layout::Fixed, 4 };
        markers[typeMarker(kRealType) | 3] = { Kind::Real, Layout::Fixed, 8 };
        markers[typeMarker(kDateType) | 3] = { Kind::Date, Layout::Fixed, 8 };
        // References store their size less one, so 0x81 is followed by two bytes.
        for (uint8_t low = 0; low < 8; ++low)
            markers[typeMarker(kUIDType) | low] = { Kind::UID, Layout::Fixed, static_cast<uint8_t>(low + 1) };
        // Low values 0 to 14 are the length itself; 15 says that an integer with the length
        // follows.
        for (uint8_t low = 0; low < 16; ++low) {
            markers[typeMarker(kDataType) | low] = { Kind::Data, Layout::Bytes };
            markers[typeMarker(kASCIIType) | low] = { Kind::String, Layout::Bytes };
            markers[typeMarker(kUTF16Type) | low] = { Kind::String, Layout::UTF16Units };
            markers[typeMarker(kArrayType) | low] = { Kind::Array, Layout::References };
            markers[typeMarker(kDictionaryType) | low] = { Kind::Dictionary, Layout::ReferencePairs };
        }
        return markers;
    }();

    // The bytes of one unit that the length of an object of this layout counts.
    uint64_t unitSize(Layout layout, uint8_t referenceSize)
    {
        // A dictionary's length counts pairs, so with references of 2 bytes one unit takes 4: a
        // key's and a value's.
        switch (layout) {
        case Layout::UTF16Units:
            return 2;
        case Layout::References:
            return referenceSize;
        case Layout::ReferencePairs:
            return 2 * uint64_t(referenceSize);
        default:
            return 1;
        }
    }

    // Why an object with this marker is damaged when its marker is unknown or its payload runs
    // past the objects; only reached for damaged lists.
    [[gnu::cold]] const char* damageOfMarker(uint8_t marker)
    {
        // Goes by the type alone, so 0x15, an integer of a size the table does not know, is
        // reported as a damaged integer and not as an unknown object.
        switch (marker >> 4) {
        case kIntegerType:
            return "damaged integer";
        case kRealType:
            return "damaged real";
        case kDateType:
            return "damaged date";
        case kUIDType:
            return "damaged reference";
        default:
            return "unknown object";
        }
    }

} // namespace

// Most objects are numbers and references of a size their marker gives, or text and containers
// whose length the marker holds, read here in a few instructions; the entry goes to the table from
// registers (built in memory and copied, its narrow fields would be stored one by one and loaded
// back whole, which stalls).
[[gnu::always_inline]] inline const char* BinaryPropertyListReader::loadObject(uint64_t index) const
{
    // `index` must be below the object count; `open` has made sure that the table holds that many
    // offsets.
    uint64_t at = readBigEndian(m_offsetTable + index * m_offsetSize, m_offsetSize);
    uint64_t end = m_bytes.size();
    auto& entry = m_objects[index];
    if (at < kHeaderSize || at >= end) [[unlikely]] {
        // The entry is overwritten on damage too, so that later reads meet a known missing object.
        // The result is the reason for the damage, or null when the object is sound.
        entry = kMissingObject;
        return "an object lies outside the object table";
    }
    auto marker = static_cast<uint8_t>(m_bytes[at]);
    MarkerInfo info = kMarkers[marker];
    // The list is under 4 GB, so offsets and lengths fit.
    auto payload = static_cast<uint32_t>(at + 1);
    if (info.layout == Layout::Fixed) [[likely]] {
        // `at` is below `end`, so `payload` is at most `end` and the subtraction cannot wrap. An
        // 8-byte integer whose payload starts 4 bytes before the end is refused, as 8 > 4.
        if (info.size > end - payload) [[unlikely]] {
            entry = kMissingObject;
            return damageOfMarker(marker);
        }
        // For this layout the entry's count is the payload's size in bytes, by which `real` tells
        // a float from a double and `makeValue` finds 16-byte integers.
        entry = { payload, info.size, info.kind, marker, kChecked };
        return nullptr;
    }
    uint64_t length = marker & 0xf;
    if (info.layout != Layout::Unknown && length != 0xf) {
        // Under 15 units of at most 16 bytes: the product cannot wrap.
        if (length * unitSize(info.layout, m_referenceSize) > end - payload) [[unlikely]] {
            entry = kMissingObject;
            return "an object runs past the object table";
        }
        // Here the count is in units, not bytes: marker 0xd3 gives a count of 3 pairs, which take
        // 12 bytes when references have 2.
        entry = { payload, static_cast<uint32_t>(length), info.kind, marker, kChecked };
        return nullptr;
    }
    return loadObjectWithLength(index, payload, marker);
}

// Text, data and containers whose length is in an integer after the marker, and damaged objects.
const char* BinaryPropertyListReader::loadObjectWithLength(uint64_t index, uint32_t payload, uint8_t marker) const
{
    auto& entry = m_objects[index];
    auto damaged = [&](const char* reason) {
        entry = kMissingObject;
        return reason;
    };
    MarkerInfo info = kMarkers[marker];
    if (info.layout == Layout::Unknown)
        return damaged(damageOfMarker(marker));
    uint64_t end = m_bytes.size();
    // The marker may be the last byte before the offset table, so there may be no length to read.
    if (payload >= end)
        return damaged("damaged length");
    // Text of 20 bytes is stored as 0x5f 0x10 0x14 and then the text: 0x10 announces an integer of
    // one byte, and 0x14 is 20. Lengths of up to 8 bytes are taken, so a low part above 3 is
    // damage.
    auto lengthMarker = static_cast<uint8_t>(m_bytes[payload]);
    if ((lengthMarker >> 4) != kIntegerType || (lengthMarker & 0xf) > 3)
        return damaged("damaged length");
    size_t size = size_t(1) << (lengthMarker & 0xf);
    ++payload;
    if (size > end - payload)
        return damaged("damaged length");
    uint64_t length = readUnsigned(m_bytes, payload, size);
    payload += static_cast<uint32_t>(size);
    uint64_t unit = unitSize(info.layout, m_referenceSize);
    // Compared by multiplying, not dividing: the length is first bounded by what is left (under
    // 4 GB), so the product cannot overflow, and a division on every first use costs more.
    uint64_t left = end - payload;
    if (length > left || length * unit > left)
        return damaged("an object runs past the object table");
    // The length was found to be no more than what is left of a list under 4 GB, so the cast loses
    // nothing.
    entry = { payload, static_cast<uint32_t>(length), info.kind, marker, kChecked };
    return nullptr;
}

// Keeps only the fact of the damage; the reason is dropped and the object reads as missing. Const
// methods fill in entries and flags like this one, so threads that share a reader must take turns.
void BinaryPropertyListReader::checkOnFirstUse(uint64_t index) const
{
    if (loadObject(index))
        m_foundDamage = true;
}

bool BinaryPropertyListReader::referencesAreInRange(const Object& container) const
{
    uint64_t count = container.kind == Kind::Array ? container.count : 2 * container.count;
    // Of 200 objects the last index is 199, so a one-byte reference of 200 names nothing and the
    // references must be read. With 256 objects each value of a byte names one.
    uint64_t objects = m_objectCount;
    // References too short to name a missing object need no look; two-byte ones, the common case
    // past 256 objects, are read in a loop the compiler can keep tight.
    if (m_referenceSize < 8 && objects >= (uint64_t(1) << (8 * m_referenceSize)))
        return true;
    const char* from = m_bytes.data() + container.payload;
    if (m_referenceSize == 2) {
        uint64_t largest = 0;
        for (uint64_t i = 0; i < count; ++i)
            largest = std::max<uint64_t>(largest, loadBigEndian<uint16_t>(from + 2 * i));
        return largest < objects;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (readBigEndian(from + i * m_referenceSize, m_referenceSize) >= objects)
            return false;
    }
    return true;
}

std::optional<double> BinaryPropertyListReader::real(uint64_t index) const
{
    auto& object = checked(index);
    if (object.kind != Kind::Real)
        return std::nullopt;
    // Reals of four bytes are floats and are widened on return. An integer object gives no value
    // here, as the kinds are not converted into each other.
    if (object.count == 4)
        return std::bit_cast<float>(static_cast<uint32_t>(readUnsigned(m_bytes, object.payload, 4)));
    return std::bit_cast<double>(readUnsigned(m_bytes, object.payload, 8));
}

std::optional<double> BinaryPropertyListReader::date(uint64_t index) const
{
    auto& object = checked(index);
    if (object.kind != Kind::Date)
        return std::nullopt;
    // The number is passed on as stored, even when it is not finite; `makeValue` is where such a
    // date is refused.
    return std::bit_cast<double>(readUnsigned(m_bytes, object.payload, 8));
}

std::optional<std::string_view> BinaryPropertyListReader::data(uint64_t index) const
{
    auto& object = checked(index);
    if (object.kind != Kind::Data)
        return std::nullopt;
    // A view into the list and not a copy, so it is good only while the list's bytes stay in
    // place.
    return m_bytes.substr(object.payload, object.count);
}

std::optional<std::string_view> BinaryPropertyListReader::asciiString(uint64_t index) const
{
    auto& object = checked(index);
    // Both encodings have the kind `String`; the marker tells them apart. UTF-16 text cannot be
    // given as a view of one-byte characters and has to go through `string`. The bytes are not
    // checked here.
    if (object.kind != Kind::String || (object.marker >> 4) != kASCIIType)
        return std::nullopt;
    return m_bytes.substr(object.payload, object.count);
}

std::string_view BinaryPropertyListReader::checkedText(uint64_t index, const Object& object) const
{
    auto text = m_bytes.substr(object.payload, object.count);
    // Texts are shared by the records that hold them, so each is checked once.
    if (!(object.state & kTextChecked)) {
        // Text under the ASCII marker is accepted when it is valid UTF-8 too. The plain test comes
        // first because it is the cheaper one and settles most of what is short and simple.
        bool isValid = isASCII(text) || isValidUTF8(text);
        m_objects[index].state |= kTextChecked | (isValid ? kValidText : 0);
    }
    // `object` must be the table's own entry for `index`, not a copy, since the state set just
    // above is read back through it. Bad text gives a view with a null pointer, while valid empty
    // text points into the list; callers tell the two apart by `data()`.
    if (!(object.state & kValidText))
        return {};
    return text;
}

std::string_view BinaryPropertyListReader::utf8TextOnFirstRead(uint64_t index, const Object& object) const
{
    // UTF-16 text and objects of other kinds give an empty view.
    if (object.kind != Kind::String || (object.marker >> 4) != kASCIIType)
        return {};
    return checkedText(index, object);
}

std::optional<std::string> BinaryPropertyListReader::string(uint64_t index) const
{
    auto& object = checked(index);
    if (object.kind != Kind::String)
        return std::nullopt;
    if ((object.marker >> 4) == kASCIIType) {
        auto text = checkedText(index, object);
        if (!text.data())
            return std::nullopt;
        return std::string(text);
    }
    std::string text;
    // A lower bound: one unit makes at least one byte of UTF-8, and a pair makes four.
    text.reserve(object.count);
    for (uint64_t i = 0; i < object.count; ++i) {
        auto unit = static_cast<uint32_t>(readUnsigned(m_bytes, object.payload + 2 * i, 2));
        // Units from 0xd800 to 0xdfff count only as a pair, high before low. 0xd83d 0xde00 gives
        // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. A high one at the end or before anything but a
        // low one, and a low one on its own, make the whole text invalid.
        if (unit >= 0xd800 && unit < 0xdc00) {
            if (i + 1 == object.count)
                return std::nullopt;
            auto low = static_cast<uint32_t>(readUnsigned(m_bytes, object.payload + 2 * (i + 1), 2));
            if (low < 0xdc00 || low >= 0xe000)
                return std::nullopt;
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            ++i;
        } else if (unit >= 0xdc00 && unit < 0xe000) {
            return std::nullopt;
        }
        appendUTF8(text, unit);
    }
    return text;
}

std::optional<uint64_t> BinaryPropertyListReader::find(uint64_t dictionary, std::string_view key) const
{
    // Starts at the first entry and forgets where the match was.
    uint64_t position = 0;
    return find(dictionary, key, position);
}

std::optional<uint64_t> BinaryPropertyListReader::find(
    uint64_t dictionary, std::string_view key, uint64_t& position) const
{
    auto& container = checked(dictionary);
    if (container.kind != Kind::Dictionary || !container.count)
        return std::nullopt;
    uint64_t count = container.count;
    // The search starts where the last one left off and wraps round, so fields asked for in the
    // order they are stored are each found at the first step. After a match on the last of 5
    // entries the position is 5, which starts the next search at 0. A failed search leaves the
    // position as it was.
    uint64_t i = position < count ? position : 0;
    for (uint64_t step = 0; step < count; ++step) {
        // The references to the keys stand first in the payload, followed by those to the values
        // in the same order.
        if (isKey(readReference(container.payload + i * m_referenceSize), key)) {
            position = i + 1;
            return valueAt(dictionary, i);
        }
        if (++i == count)
            i = 0;
    }
    return std::nullopt;
}

bool BinaryPropertyListReader::isKey(uint64_t index, std::string_view key) const
{
    auto& object = checked(index);
    if (object.kind != Kind::String)
        return false;
    // Compares the raw bytes with the key, without checking that the stored text is valid UTF-8.
    if ((object.marker >> 4) == kASCIIType)
        return isSameText(m_bytes.substr(object.payload, object.count), key);
    // A UTF-16 unit takes one to three bytes in UTF-8 (a pair of them four).
    if (key.size() < object.count || key.size() > 3 * object.count)
        return false;
    // Converting builds a new string, so it is done only for texts whose length could match: a key
    // of 10 bytes cannot equal a text of 3 units, which makes 9 at most.
    auto text = string(index);
    return text && *text == key;
}

// The state of one `value` read. Shared objects are read again wherever they are referred to,
// so a list of a few references to a container that refers to another many times could unfold into
// a value vastly larger than itself; every value the read makes is therefore counted against a
// budget that grows with the list. Writers share texts, data and numbers: a text or data of more
// than a few bytes is made once and shared in memory by every place that refers to it, so its bytes
// count once and each further place costs one value. A list as a writer makes it from a value that
// shares no container then unfolds into at most one value per reference, and stays below the budget.
struct BinaryPropertyListReader::ValueReading {
    // A text or data made once, by object index; `isKey` tells a text is fit to be a dictionary key.
    struct Leaf {
        Value value;
        bool isKey { false };
    };

    // Marks the containers between the top and the object now being read, by object index.
    std::vector<bool> open;
    // Empty until something is refused. Callers of `sharedLeaf` rely on that to tell a leaf not
    // made yet from a spent budget.
    std::string error;
    uint64_t budget { 0 };
    Objects objects { Objects::OfArchives };
    std::unordered_map<uint64_t, Leaf, KeyedWordHash> leaves;

    // Every value costs this much, texts and data their bytes besides.
    static constexpr uint64_t kValueCost = 16;
    static constexpr uint64_t kBudgetPerListByte = 32;
    static constexpr uint64_t kSmallestBudget = 64 * 1024;

    // The cost is compared before it is subtracted, because the budget is unsigned and would wrap
    // below zero.
    bool spend(uint64_t bytes)
    {
        uint64_t cost = kValueCost + bytes;
        if (cost > budget) {
            error = "shared objects unfold into too large a value";
            return false;
        }
        budget -= cost;
        return true;
    }

    // Tells whether a leaf is large enough to be kept for sharing, not whether more than one place
    // refers to it.
    static bool isShared(const Object& object)
    {
        return (object.kind == Kind::String || object.kind == Kind::Data) && object.count > kLargestUnsharedLeaf;
    }
    // The leaf made before at `index`, counted as one more value.
    const Leaf* sharedLeaf(uint64_t index)
    {
        // Null has two meanings: the leaf has not been made, or it has but the budget is spent, in
        // which case `error` is set.
        auto found = leaves.find(index);
        if (found == leaves.end())
            return nullptr;
        return spend(0) ? &found->second : nullptr;
    }
    Value keep(uint64_t index, const Object& object, Value value)
    {
        if (isShared(object)) {
            // Data gives no string and so can never be a key. The search for a NUL byte is done
            // once here, so that `makeKey` need not repeat it each time the text is used as a key.
            auto* text = value.string();
            bool isKey = text && text->find('\0') == std::string::npos;
            leaves.emplace(index, Leaf { value, isKey });
        }
        return value;
    }
};

std::optional<Value> BinaryPropertyListReader::value(
    uint64_t index, std::string* errorDescription, Objects objects) const
{
    // Made afresh for each call, so neither the budget nor the kept leaves carry over to the next
    // one.
    ValueReading reading;
    reading.open.assign(m_objectCount, false);
    reading.objects = objects;
    // Objects and offset table of 1000 bytes together give 32 * 1000 + 65536 = 97536, enough for
    // 6096 values of 16 each. The fixed part leaves small lists room to share containers.
    reading.budget = ValueReading::kBudgetPerListByte * (m_bytes.size() + m_objectCount * m_offsetSize)
        + ValueReading::kSmallestBudget;
    auto result = makeValue(index, 0, reading);
    if (!result && errorDescription)
        *errorDescription = "binary property list: " + reading.error;
    return result;
}

std::optional<Value> BinaryPropertyListReader::makeKey(uint64_t index, ValueReading& reading) const
{
    auto refuse = [&reading](const char* reason) -> std::optional<Value> {
        reading.error = reason;
        return std::nullopt;
    };
    auto& object = checked(index);
    // Keys and values draw on the same kept leaves, so a text used as both is made once. A text
    // kept as a value may hold a NUL byte when reading archives, which is why the flag is looked
    // at before it serves as a key.
    if (ValueReading::isShared(object) && object.kind == Kind::String) {
        if (auto* leaf = reading.sharedLeaf(index)) {
            if (!leaf->isKey)
                return refuse("a dictionary key holds a NUL byte");
            return leaf->value;
        }
        // No leaf and an error means that the budget ran out; without an error the key is simply
        // new and is made below.
        if (!reading.error.empty())
            return std::nullopt;
    }
    auto key = string(index);
    if (!key)
        return refuse("a dictionary key that is not text");
    if (key->find('\0') != std::string::npos)
        return refuse("a dictionary key holds a NUL byte");
    // Charged by its UTF-8 size, which is known only after the conversion.
    if (!reading.spend(key->size()))
        return std::nullopt;
    if (ValueReading::isShared(object))
        return reading.keep(index, object, Value::sharedText(std::make_shared<const std::string>(std::move(*key))));
    return Value(std::move(*key));
}

std::optional<Value> BinaryPropertyListReader::makeValue(uint64_t index, size_t depth, ValueReading& reading) const
{
    auto refuse = [&reading](const char* reason) -> std::optional<Value> {
        reading.error = reason;
        return std::nullopt;
    };
    // Bounds the recursion, which goes one call deeper for each container. The top object has
    // depth 0, and the writer applies the same limit.
    if (depth > kMaximumDepth)
        return refuse("nested too deeply");
    auto& object = checked(index);
    // A property list cannot hold nulls, references of keyed archives or text with NUL bytes,
    // while an archive's objects may; the cases below refuse them in this mode.
    bool isPlain = reading.objects == Objects::OfPropertyLists;
    bool isShared = ValueReading::isShared(object);
    // No check is skipped by returning a kept leaf: it was kept only after passing the checks of
    // this read's mode, and the mode does not change during a read.
    if (isShared) {
        if (auto* leaf = reading.sharedLeaf(index))
            return leaf->value;
        if (!reading.error.empty())
            return std::nullopt;
    }
    // Text and data pay for their size before they are copied. A container pays the flat cost
    // alone, as its elements pay for themselves.
    uint64_t bytes = object.kind == Kind::String || object.kind == Kind::Data ? object.count : 0;
    if (!reading.spend(bytes))
        return std::nullopt;
    switch (object.kind) {
    case Kind::Null:
        if (isPlain)
            return refuse("a null object, which a property list cannot hold");
        return Value();
    case Kind::Boolean:
        return Value(*boolean(index));
    case Kind::Integer:
        // Writers keep unsigned numbers of 2^63 and more in 16 bytes; such a number is refused
        // rather than read as a negative one.
        if (object.count == 16) {
            // The upper half must repeat the sign of the lower one. For 2^63 the upper half is 0
            // while the lower has its top bit set, which calls for all ones, so it is refused; -1
            // has ones throughout and passes.
            uint64_t high = readWord(object.payload, 8);
            uint64_t low = readWord(object.payload + 8, 8);
            if (high != (low >> 63 ? ~uint64_t(0) : 0))
                return refuse("an integer outside the 64-bit signed range");
        }
        // The accessors return nothing for another kind; the kind was matched by the switch, so
        // the result can be dereferenced.
        return Value(*integer(index));
    case Kind::Real:
        return Value(*real(index));
    case Kind::Date: {
        double seconds = *date(index);
        if (!std::isfinite(seconds))
            return refuse("a date that is no finite time");
        return Value(Date::fromTimeIntervalSinceReferenceDate(seconds));
    }
    case Kind::Data: {
        auto data = *this->data(index);
        if (isShared)
            return reading.keep(
                index, object, Value::sharedData(std::make_shared<const Value::Data>(data.begin(), data.end())));
        return Value(Value::Data(data.begin(), data.end()));
    }
    case Kind::String: {
        auto text = string(index);
        if (!text)
            return refuse("text is not UTF-8");
        if (isPlain && text->find('\0') != std::string::npos)
            return refuse("text holds a NUL byte");
        if (isShared)
            return reading.keep(
                index, object, Value::sharedText(std::make_shared<const std::string>(std::move(*text))));
        return Value(std::move(*text));
    }
    case Kind::UID:
        if (isPlain)
            return refuse("a keyed-archive reference outside a keyed archive");
        // Becomes an ordinary integer, so the resulting value no longer tells a reference from a
        // number.
        return Value(static_cast<int64_t>(*uid(index)));
    case Kind::Array:
    case Kind::Dictionary:
        break;
    }
    // Without this a container that refers back to itself would be unfolded again and again until
    // the depth limit stopped it.
    if (reading.open[index])
        return refuse("a container holds itself");
    reading.open[index] = true;
    std::optional<Value> result;
    if (object.kind == Kind::Array) {
        Value::Array array;
        // The count is bounded by the list's size, since loading the container found room for its
        // references; a false length cannot ask for a huge block here.
        array.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i) {
            auto element = makeValue(this->element(index, i), depth + 1, reading);
            // A failure returns with the mark in `open` still set, which does no harm because the
            // whole read is given up with it.
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        result = Value(std::move(array));
    } else {
        Value::Dictionary dictionary;
        dictionary.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i) {
            auto key = makeKey(keyAt(index, i), reading);
            if (!key)
                return std::nullopt;
            auto element = makeValue(valueAt(index, i), depth + 1, reading);
            if (!element)
                return std::nullopt;
            dictionary.set(std::move(*key), std::move(*element));
        }
        result = Value(std::move(dictionary));
    }
    // Cleared on the way out, so that two neighbours may refer to the same container; only one
    // nested in itself is refused.
    reading.open[index] = false;
    return result;
}

// Writing.

namespace {

    // Writes the highest byte first: 0x1234 in 2 bytes is 0x12 0x34. The result points past the
    // last byte written. Nothing here checks for room, which `layout` has to have counted.
    char* putUnsigned(char* out, uint64_t value, size_t size)
    {
        for (size_t i = size; i > 0; --i)
            *out++ = static_cast<char>((value >> (8 * (i - 1))) & 0xff);
        return out;
    }

    // The marker and, for 15 or more elements, the length as an integer object.
    char* putLength(char* out, uint8_t type, uint64_t length)
    {
        // An array of 3 gets the single byte 0xa3. One of 300 gets 0xaf, then 0x11 for an integer
        // of 2 bytes, then 0x01 0x2c. `lengthSize` must count the same bytes.
        if (length < 0xf) {
            *out++ = static_cast<char>((type << 4) | length);
            return out;
        }
        *out++ = static_cast<char>((type << 4) | 0xf);
        size_t size = byteCountFor(length);
        *out++ = static_cast<char>((kIntegerType << 4) | std::countr_zero(size));
        return putUnsigned(out, length, size);
    }

    // Valid UTF-8 as UTF-16 big-endian units.
    char* putUTF16BigEndian(char* out, std::string_view text)
    {
        auto unit = [&out](uint32_t value) {
            *out++ = static_cast<char>(value >> 8);
            *out++ = static_cast<char>(value & 0xff);
        };
        for (size_t i = 0; i < text.size();) {
            auto lead = static_cast<uint8_t>(text[i]);
            // The first byte gives the length of the sequence, and the mask strips its length
            // bits. For 0xc3 0xa9 the length is 2, the mask 0x1f leaves 3, and (3 << 6) | 0x29 =
            // 0xe9. Later bytes are read unchecked, hence the need for valid text.
            size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            uint32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
            for (size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3f);
            i += length;
            // Codes past 16 bits become a pair: 0x1f600 less 0x10000 is 0xf600, whose upper part
            // 0x3d gives 0xd83d and lower part 0x200 gives 0xde00.
            if (code >= 0x10000) {
                code -= 0x10000;
                unit(0xd800 + (code >> 10));
                unit(0xdc00 + (code & 0x3ff));
            } else {
                unit(code);
            }
        }
        return out;
    }

    // UTF-16 units of valid UTF-8: one per sequence, two for a four-byte one.
    uint64_t utf16Length(std::string_view text)
    {
        // Bytes of the form 10xxxxxx continue a sequence and are not counted. The result must
        // match what `putUTF16BigEndian` writes, as the object's place in the list is measured
        // with it.
        uint64_t units = 0;
        for (char c : text) {
            auto byte = static_cast<uint8_t>(c);
            if ((byte & 0xc0) != 0x80)
                units += byte >= 0xf0 ? 2 : 1;
        }
        return units;
    }

} // namespace

// Storage left behind by finished writers, so that the next one on the thread need not grow its
// lists from nothing.
struct BinaryPropertyListWriter::SpareLists {
    std::vector<Object> objects;
    std::string bytes;
    std::vector<uint64_t> references;
};

namespace {

    template <typename List> void takeSpare(List& list, List& spare)
    {
        // The swap leaves an empty list behind, so a second writer alive on the same thread gets
        // storage of its own and does not touch the first one's.
        list.swap(spare);
        list.clear();
    }

    template <typename List> void leaveSpare(List& list, List& spare, size_t largest)
    {
        // Keeps the larger of the two storages, unless it is over the limit, so that one huge list
        // does not hold its memory for the rest of the thread's life. After the swap the smaller
        // one is freed together with the writer.
        if (list.capacity() * sizeof(typename List::value_type) > largest || list.capacity() <= spare.capacity())
            return;
        list.clear();
        spare.swap(list);
    }

} // namespace

BinaryPropertyListWriter::BinaryPropertyListWriter()
{
    auto& spare = spareLists();
    takeSpare(m_objects, spare.objects);
    takeSpare(m_bytes, spare.bytes);
    takeSpare(m_references, spare.references);
}

BinaryPropertyListWriter::~BinaryPropertyListWriter()
{
    auto& spare = spareLists();
    leaveSpare(m_objects, spare.objects, kLargestSpareList);
    leaveSpare(m_bytes, spare.bytes, kLargestSpareList);
    leaveSpare(m_references, spare.references, kLargestSpareList);
}

BinaryPropertyListWriter::SpareLists& BinaryPropertyListWriter::spareLists()
{
    // One set for each thread, so it is used without a lock.
    thread_local SpareLists spare;
    return spare;
}

// The index is also the object's number in the finished list, as `writeTo` writes the objects in
// this order. Objects must therefore not be moved or removed once added.
uint64_t BinaryPropertyListWriter::add(const Object& object)
{
    m_objects.push_back(object);
    return m_objects.size() - 1;
}

// Makes a new object on each call instead of sharing one, which `reserve` depends on, since its
// slot is overwritten later.
uint64_t BinaryPropertyListWriter::addNull() { return add({ kNullMarker }); }

uint64_t BinaryPropertyListWriter::addScalar(IndexTable& table, uint8_t marker, uint64_t bits)
{
    // An equal number added before gives its old index back. The marker carries the type alone;
    // `writeTo` fills in the size.
    return table.findOrInsert(bits, [&] { return add({ marker, bits }); });
}

uint64_t BinaryPropertyListWriter::addBoolean(bool flag)
{
    // One slot for false and one for true, so a list holds at most one object of each made here.
    auto& index = m_booleans[flag];
    if (index == IndexTable::kMissing)
        index = add({ flag ? kTrueMarker : kFalseMarker });
    return index;
}

uint64_t BinaryPropertyListWriter::addInteger(int64_t number)
{
    return addScalar(m_integers, typeMarker(kIntegerType), static_cast<uint64_t>(number));
}

uint64_t BinaryPropertyListWriter::addReal(double number)
{
    // Numbers are matched by their bits, so 0.0 and -0.0 stay two objects and keep their signs.
    return addScalar(m_reals, typeMarker(kRealType), std::bit_cast<uint64_t>(number));
}

uint64_t BinaryPropertyListWriter::addDate(double seconds)
{
    // Not looked up among earlier dates: equal ones each get an object.
    return add({ typeMarker(kDateType), std::bit_cast<uint64_t>(seconds) });
}

uint64_t BinaryPropertyListWriter::addData(std::string_view bytes)
{
    // Kept as a position, not a pointer, because `m_bytes` may move as it grows. Equal data is not
    // looked for and is stored again.
    uint64_t start = m_bytes.size();
    m_bytes.append(bytes);
    return add({ typeMarker(kDataType), 0, start, bytes.size() });
}

std::optional<uint64_t> BinaryPropertyListWriter::addString(std::string_view text)
{
    uint64_t index = addText(text);
    if (index == kNotText)
        return std::nullopt;
    return index;
}

uint64_t BinaryPropertyListWriter::addText(std::string_view text)
{
    // Texts come from the values written, so they are hashed under the process's secret key.
    uint64_t hash = keyedHash(text);
    // The texts themselves are compared as well, so two that share a hash are not mixed up. Plain
    // and UTF-16 texts are both kept here as UTF-8, which lets one comparison serve both.
    size_t known = m_strings.find(hash, [&](size_t index) { return bytesOf(m_objects[index]) == text; });
    if (known != KeyedHashIndex::kMissing)
        return known;
    bool isASCII = true;
    for (char c : text)
        isASCII = isASCII && static_cast<uint8_t>(c) < 0x80;
    // Refused before anything is stored, so the writer can be used further after a bad text.
    if (!isASCII && !isValidUTF8(text))
        return kNotText;
    uint64_t start = m_bytes.size();
    m_bytes.append(text);
    // For UTF-16 the object holds two lengths: `value` is the number of units to be written,
    // `length` the bytes of UTF-8 kept in `m_bytes`.
    uint64_t index = isASCII ? add({ typeMarker(kASCIIType), 0, start, text.size() })
                             : add({ typeMarker(kUTF16Type), utf16Length(text), start, text.size() });
    m_strings.add(hash, index);
    return index;
}

uint64_t BinaryPropertyListWriter::addUID(uint64_t reference) { return add({ typeMarker(kUIDType), reference }); }

uint64_t BinaryPropertyListWriter::appendReferences(std::span<const uint64_t> references)
{
    // The indexes are copied, so the caller may reuse its own list straight away.
    uint64_t start = m_references.size();
    m_references.insert(m_references.end(), references.begin(), references.end());
    return start;
}

uint64_t BinaryPropertyListWriter::addArray(std::span<const uint64_t> elements)
{
    uint64_t slot = reserve();
    setArray(slot, elements);
    return slot;
}

uint64_t BinaryPropertyListWriter::addDictionary(std::span<const uint64_t> keys, std::span<const uint64_t> values)
{
    uint64_t slot = reserve();
    setDictionary(slot, keys, values);
    return slot;
}

// A null object holds the place, which gives a container its index before its contents are added.
// A slot that is never filled is written as null.
uint64_t BinaryPropertyListWriter::reserve() { return addNull(); }

void BinaryPropertyListWriter::setArray(uint64_t slot, std::span<const uint64_t> elements)
{
    // An index may stand for a slot that is still to be filled, but it must come from this writer.
    uint64_t start = appendReferences(elements);
    m_objects[slot] = { typeMarker(kArrayType), 0, start, elements.size() };
}

void BinaryPropertyListWriter::setDictionary(
    uint64_t slot, std::span<const uint64_t> keys, std::span<const uint64_t> values)
{
    // Extra keys or values without a partner are dropped. The keys go first and the values after
    // them, and `length` counts both: 3 pairs give 6 references, written with a length of 3.
    size_t count = std::min(keys.size(), values.size());
    uint64_t start = appendReferences(keys.first(count));
    appendReferences(values.first(count));
    m_objects[slot] = { typeMarker(kDictionaryType), 0, start, 2 * count };
}

namespace {

    // A length of 14 fits in the marker and takes 1 byte in all; 15 takes 3 and 300 takes 4.
    size_t lengthSize(uint64_t length) { return length < 0xf ? 1 : 2 + byteCountFor(length); }

    size_t integerSize(uint64_t bits)
    {
        // Negative numbers take all eight bytes; others the fewest of 1, 2, 4 or 8 (four only
        // below 2^31, as other readers take four bytes as signed).
        if (static_cast<int64_t>(bits) < 0)
            return 8;
        // 2,000,000,000 is written in 4 bytes, while 3,000,000,000 is past 0x7fffffff and takes 8.
        size_t size = byteCountFor(bits);
        return size == 4 && bits > 0x7fffffff ? 8 : size;
    }

} // namespace

BinaryPropertyListWriter::Layout BinaryPropertyListWriter::layout() const
{
    // Sized for the largest index, not the count: 256 objects end at index 255 and need 1 byte,
    // 257 need 2. The reader's check on the object count draws the same line.
    size_t referenceSize = byteCountFor(m_objects.empty() ? 0 : m_objects.size() - 1);
    uint64_t size = kHeaderSize;
    for (auto& object : m_objects) {
        // Each case must add exactly what the matching case of `writeTo` puts out. If one changes
        // without the other, the offset table lands in the wrong place or the buffer is overrun.
        switch (object.marker >> 4) {
        case 0x0:
            size += 1;
            break;
        case kIntegerType:
            size += 1 + integerSize(object.value);
            break;
        case kRealType:
        case kDateType:
            size += 9;
            break;
        case kUIDType:
            size += 1 + byteCountFor(object.value);
            break;
        case kDataType:
        case kASCIIType:
            size += lengthSize(object.length) + object.length;
            break;
        case kUTF16Type:
            // Measured in units of 2 bytes; the object's `length` is its UTF-8 size and would be
            // wrong here.
            size += lengthSize(object.value) + 2 * object.value;
            break;
        case kArrayType:
            size += lengthSize(object.length) + object.length * referenceSize;
            break;
        case kDictionaryType:
            size += lengthSize(object.length / 2) + object.length * referenceSize;
            break;
        }
    }
    // The objects end at `size`, which is past the start of each of them, so an offset size that
    // fits it fits them all. It is also where the offset table begins.
    size_t offsetSize = byteCountFor(size);
    return { referenceSize, offsetSize, size, size + m_objects.size() * offsetSize + kTrailerSize };
}

void BinaryPropertyListWriter::writeTo(uint64_t top, const Layout& layout, char* out) const
{
    char* const begin = out;
    // Two places are written in one pass: the objects from the front, and their offsets in the
    // table behind them.
    char* offsets = begin + layout.tableOffset;
    size_t referenceSize = layout.referenceSize;
    std::memcpy(out, "bplist00", 8);
    out += 8;
    for (auto& object : m_objects) {
        // Noted before the object is written, while `out` still points at its marker.
        offsets = putUnsigned(offsets, out - begin, layout.offsetSize);
        uint8_t type = object.marker >> 4;
        switch (type) {
        case 0x0:
            *out++ = static_cast<char>(object.marker);
            break;
        case kIntegerType: {
            size_t size = integerSize(object.value);
            *out++ = static_cast<char>((kIntegerType << 4) | std::countr_zero(size));
            out = putUnsigned(out, object.value, size);
            break;
        }
        case kRealType:
        case kDateType:
            *out++ = static_cast<char>((type << 4) | 3);
            out = putUnsigned(out, object.value, 8);
            break;
        case kUIDType: {
            // The marker holds the size less one, as the reader's table expects: 2 bytes give
            // 0x81.
            size_t size = byteCountFor(object.value);
            *out++ = static_cast<char>((kUIDType << 4) | (size - 1));
            out = putUnsigned(out, object.value, size);
            break;
        }
        case kDataType:
        case kASCIIType:
            out = putLength(out, type, object.length);
            std::memcpy(out, m_bytes.data() + object.start, object.length);
            out += object.length;
            break;
        case kUTF16Type:
            out = putLength(out, type, object.value);
            out = putUTF16BigEndian(out, bytesOf(object));
            break;
        case kArrayType:
        case kDictionaryType: {
            out = putLength(out, type, type == kArrayType ? object.length : object.length / 2);
            const uint64_t* reference = m_references.data() + object.start;
            const uint64_t* end = reference + object.length;
            // Gives the same bytes as `putUnsigned` with a size of 2, without a call and an inner
            // loop for each reference.
            if (referenceSize == 2) {
                for (; reference != end; ++reference) {
                    *out++ = static_cast<char>(*reference >> 8);
                    *out++ = static_cast<char>(*reference);
                }
            } else {
                for (; reference != end; ++reference)
                    out = putUnsigned(out, *reference, referenceSize);
            }
            break;
        }
        }
    }
    // After the last object `offsets` stands at the end of the table, which is where the trailer
    // begins.
    out = offsets;
    std::memset(out, 0, 6);
    out += 6;
    *out++ = static_cast<char>(layout.offsetSize);
    *out++ = static_cast<char>(referenceSize);
    out = putUnsigned(out, m_objects.size(), 8);
    out = putUnsigned(out, top, 8);
    putUnsigned(out, layout.tableOffset, 8);
}

std::string BinaryPropertyListWriter::finish(uint64_t top) const
{
    // Changes nothing in the writer, so more objects can be added afterwards and another list
    // finished.
    auto layout = this->layout();
    std::string out(layout.fileSize, '\0');
    writeTo(top, layout, out.data());
    return out;
}

void BinaryPropertyListWriter::finish(uint64_t top, std::vector<uint8_t>& out) const
{
    auto layout = this->layout();
    // The list is appended to what `out` already holds. Its offsets still count from its own first
    // byte, because `writeTo` measures from the pointer it is given.
    size_t start = out.size();
    out.resize(start + layout.fileSize);
    writeTo(top, layout, reinterpret_cast<char*>(out.data() + start));
}

std::optional<uint64_t> BinaryPropertyListWriter::addValue(const Value& value, size_t depth, std::string& error)
{
    // The reader's own limit, so that a value is not written which `value` would then refuse as
    // too deep.
    if (depth > BinaryPropertyListReader::kMaximumDepth) {
        error = "nested too deeply";
        return std::nullopt;
    }
    switch (value.type()) {
    case Value::Type::Boolean:
        return addBoolean(*value.boolValue());
    case Value::Type::Integer:
        return addInteger(*value.int64Value());
    case Value::Type::Real:
        return addReal(*value.doubleValue());
    case Value::Type::Date:
        return addDate(value.dateValue()->timeIntervalSinceReferenceDate());
    case Value::Type::Data:
        return addData(std::string_view(reinterpret_cast<const char*>(value.data()->data()), value.data()->size()));
    case Value::Type::String: {
        auto index = addString(*value.string());
        if (!index)
            error = "text is not UTF-8";
        return index;
    }
    case Value::Type::Array: {
        // The slot is taken before the elements are added, so a container comes ahead of its
        // contents in the list and the value passed to `write` becomes object 0.
        uint64_t slot = reserve();
        std::vector<uint64_t> elements;
        elements.reserve(value.array()->size());
        for (auto& element : *value.array()) {
            auto index = addValue(element, depth + 1, error);
            // On failure the slot stays a null object and the elements added so far remain;
            // `write` throws the whole writer away.
            if (!index)
                return std::nullopt;
            elements.push_back(*index);
        }
        setArray(slot, elements);
        return slot;
    }
    case Value::Type::Dictionary: {
        uint64_t slot = reserve();
        std::vector<uint64_t> keys;
        std::vector<uint64_t> values;
        for (auto& [key, element] : *value.dictionary()) {
            auto text = key.string();
            auto keyIndex = text ? addString(*text) : std::nullopt;
            // Covers both a key of another type and a text that is not valid UTF-8; the message is
            // the same.
            if (!keyIndex) {
                error = "a dictionary key that is not text";
                return std::nullopt;
            }
            auto valueIndex = addValue(element, depth + 1, error);
            if (!valueIndex)
                return std::nullopt;
            keys.push_back(*keyIndex);
            values.push_back(*valueIndex);
        }
        // Both lists grew by one in each round, so a key and its value stand at the same position
        // in them.
        setDictionary(slot, keys, values);
        return slot;
    }
    // Listed by name instead of under a default, so that a compiler can warn when a new type is
    // added and not handled.
    case Value::Type::Null:
    case Value::Type::Decimal:
        break;
    }
    error = "a value a property list cannot hold";
    return std::nullopt;
}

std::optional<std::string> BinaryPropertyListWriter::write(const Value& value, std::string* errorDescription)
{
    BinaryPropertyListWriter writer;
    std::string error;
    auto top = writer.addValue(value, 0, error);
    if (!top) {
        // The caller may pass null when the reason is of no interest; the empty result alone tells
        // of the failure.
        if (errorDescription)
            *errorDescription = error;
        return std::nullopt;
    }
    return writer.finish(*top);
}

} // namespace platform
