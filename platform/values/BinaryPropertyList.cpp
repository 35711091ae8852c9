#include "platform/values/BinaryPropertyList.h"

#include "platform/values/UTF8.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

    constexpr size_t kHeaderSize = 8;
    constexpr size_t kTrailerSize = 32;

    // Big-endian, as the format stores numbers.
    template <typename Unsigned> Unsigned fromBigEndian(const char* from)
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

    uint64_t readUnsigned(std::string_view bytes, uint64_t at, size_t size)
    {
        auto* from = bytes.data() + at;
        switch (size) {
        case 1:
            return static_cast<uint8_t>(*from);
        case 2:
            return fromBigEndian<uint16_t>(from);
        case 4:
            return fromBigEndian<uint32_t>(from);
        case 8:
            return fromBigEndian<uint64_t>(from);
        default:
            break;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | static_cast<uint8_t>(from[i]);
        return value;
    }

    void appendUnsigned(std::string& out, uint64_t value, size_t size)
    {
        for (size_t i = size; i > 0; --i)
            out.push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xff));
    }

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

    // Valid UTF-8 to UTF-16 big-endian bytes.
    std::string utf16BigEndian(std::string_view text)
    {
        std::string out;
        out.reserve(text.size() * 2);
        auto unit = [&out](uint32_t value) {
            out.push_back(static_cast<char>(value >> 8));
            out.push_back(static_cast<char>(value & 0xff));
        };
        for (size_t i = 0; i < text.size();) {
            auto lead = static_cast<uint8_t>(text[i]);
            size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            uint32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
            for (size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3f);
            i += length;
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

    constexpr uint8_t typeMarker(uint8_t type) { return static_cast<uint8_t>(type << 4); }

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
    std::string_view bytes, std::string* errorDescription)
{
    auto fail = [errorDescription](const char* reason) -> std::optional<BinaryPropertyListReader> {
        if (errorDescription)
            *errorDescription = reason;
        return std::nullopt;
    };
    if (bytes.size() < kHeaderSize + 1 + kTrailerSize || bytes.substr(0, 7) != "bplist0")
        return fail("not a binary property list");
    uint64_t trailer = bytes.size() - kTrailerSize;
    auto offsetSize = static_cast<uint8_t>(bytes[trailer + 6]);
    auto referenceSize = static_cast<uint8_t>(bytes[trailer + 7]);
    uint64_t count = readUnsigned(bytes, trailer + 8, 8);
    uint64_t top = readUnsigned(bytes, trailer + 16, 8);
    uint64_t tableOffset = readUnsigned(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
        return fail("binary property list: damaged trailer");
    if (tableOffset < kHeaderSize || tableOffset > trailer || count == 0
        || count > (trailer - tableOffset) / offsetSize || top >= count)
        return fail("binary property list: damaged offset table");
    if (referenceSize < 8 && count > (uint64_t(1) << (8 * referenceSize)))
        return fail("binary property list: more objects than its references can name");

    BinaryPropertyListReader reader;
    reader.m_bytes = bytes.substr(0, tableOffset);
    reader.m_referenceSize = referenceSize;
    reader.m_topObject = top;
    reader.m_offsets.resize(count);
    reader.m_objects.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t offset = readUnsigned(bytes, tableOffset + i * offsetSize, offsetSize);
        if (offset < kHeaderSize || offset >= tableOffset)
            return fail("binary property list: an object lies outside the object table");
        reader.m_offsets[i] = offset;
    }
    std::string error;
    for (uint64_t i = 0; i < count; ++i) {
        if (!reader.checkObject(i, error)) {
            if (errorDescription)
                *errorDescription = "binary property list: " + error;
            return std::nullopt;
        }
    }
    return reader;
}

bool BinaryPropertyListReader::checkObject(uint64_t index, std::string& error)
{
    uint64_t at = m_offsets[index];
    uint64_t end = m_bytes.size();
    auto marker = static_cast<uint8_t>(m_bytes[at]);
    uint8_t type = marker >> 4;
    uint8_t low = marker & 0xf;
    Object& object = m_objects[index];
    object.marker = marker;
    object.payload = at + 1;
    auto fits = [&](uint64_t length) { return length <= end - object.payload; };
    switch (type) {
    case 0x0:
        if (marker == kNullMarker) {
            object.kind = Kind::Null;
            return true;
        }
        if (marker == kFalseMarker || marker == kTrueMarker) {
            object.kind = Kind::Boolean;
            return true;
        }
        error = "unknown object";
        return false;
    case kIntegerType:
        object.kind = Kind::Integer;
        object.count = uint64_t(1) << low;
        if (low > 4 || !fits(object.count)) {
            error = "damaged integer";
            return false;
        }
        return true;
    case kRealType:
        object.kind = Kind::Real;
        object.count = uint64_t(1) << low;
        if ((low != 2 && low != 3) || !fits(object.count)) {
            error = "damaged real";
            return false;
        }
        return true;
    case kDateType:
        object.kind = Kind::Date;
        object.count = 8;
        if (low != 3 || !fits(8)) {
            error = "damaged date";
            return false;
        }
        return true;
    case kUIDType:
        object.kind = Kind::UID;
        object.count = low + 1u;
        if (object.count > 8 || !fits(object.count)) {
            error = "damaged reference";
            return false;
        }
        return true;
    case kDataType:
    case kASCIIType:
    case kUTF16Type:
    case kArrayType:
    case kDictionaryType:
        break;
    default:
        error = "unknown object";
        return false;
    }

    uint64_t length = low;
    if (low == 0xf) {
        if (!fits(1)) {
            error = "damaged length";
            return false;
        }
        auto lengthMarker = static_cast<uint8_t>(m_bytes[object.payload]);
        if ((lengthMarker >> 4) != kIntegerType || (lengthMarker & 0xf) > 3) {
            error = "damaged length";
            return false;
        }
        size_t size = size_t(1) << (lengthMarker & 0xf);
        ++object.payload;
        if (!fits(size)) {
            error = "damaged length";
            return false;
        }
        length = readUnsigned(m_bytes, object.payload, size);
        object.payload += size;
    }
    object.count = length;
    uint64_t unit = 1;
    switch (type) {
    case kDataType:
        object.kind = Kind::Data;
        break;
    case kASCIIType:
        object.kind = Kind::String;
        break;
    case kUTF16Type:
        object.kind = Kind::String;
        unit = 2;
        break;
    case kArrayType:
        object.kind = Kind::Array;
        unit = m_referenceSize;
        break;
    default:
        object.kind = Kind::Dictionary;
        unit = 2 * uint64_t(m_referenceSize);
        break;
    }
    if (length > (end - object.payload) / unit) {
        error = "an object runs past the object table";
        return false;
    }
    if (object.kind == Kind::Array || object.kind == Kind::Dictionary) {
        uint64_t references = object.kind == Kind::Array ? length : 2 * length;
        for (uint64_t i = 0; i < references; ++i) {
            if (readReference(object.payload + i * m_referenceSize) >= m_offsets.size()) {
                error = "a reference to a missing object";
                return false;
            }
        }
    }
    return true;
}

uint64_t BinaryPropertyListReader::readReference(uint64_t at) const
{
    return readUnsigned(m_bytes, at, m_referenceSize);
}

uint64_t BinaryPropertyListReader::element(uint64_t container, uint64_t i) const
{
    return readReference(m_objects[container].payload + i * m_referenceSize);
}

std::optional<bool> BinaryPropertyListReader::boolean(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::Boolean)
        return std::nullopt;
    return object.marker == kTrueMarker;
}

std::optional<int64_t> BinaryPropertyListReader::integer(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::Integer)
        return std::nullopt;
    if (object.count == 16)
        return static_cast<int64_t>(readUnsigned(m_bytes, object.payload + 8, 8));
    return static_cast<int64_t>(readUnsigned(m_bytes, object.payload, object.count));
}

std::optional<double> BinaryPropertyListReader::real(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::Real)
        return std::nullopt;
    if (object.count == 4)
        return std::bit_cast<float>(static_cast<uint32_t>(readUnsigned(m_bytes, object.payload, 4)));
    return std::bit_cast<double>(readUnsigned(m_bytes, object.payload, 8));
}

std::optional<double> BinaryPropertyListReader::date(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::Date)
        return std::nullopt;
    return std::bit_cast<double>(readUnsigned(m_bytes, object.payload, 8));
}

std::optional<std::string_view> BinaryPropertyListReader::data(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::Data)
        return std::nullopt;
    return m_bytes.substr(object.payload, object.count);
}

std::optional<std::string_view> BinaryPropertyListReader::asciiString(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::String || (object.marker >> 4) != kASCIIType)
        return std::nullopt;
    return m_bytes.substr(object.payload, object.count);
}

std::optional<std::string> BinaryPropertyListReader::string(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::String)
        return std::nullopt;
    if ((object.marker >> 4) == kASCIIType) {
        auto text = m_bytes.substr(object.payload, object.count);
        if (!isValidUTF8(text))
            return std::nullopt;
        return std::string(text);
    }
    std::string text;
    text.reserve(object.count);
    for (uint64_t i = 0; i < object.count; ++i) {
        auto unit = static_cast<uint32_t>(readUnsigned(m_bytes, object.payload + 2 * i, 2));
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

std::optional<uint64_t> BinaryPropertyListReader::uid(uint64_t index) const
{
    auto& object = m_objects[index];
    if (object.kind != Kind::UID)
        return std::nullopt;
    return readUnsigned(m_bytes, object.payload, object.count);
}

std::optional<uint64_t> BinaryPropertyListReader::find(uint64_t dictionary, std::string_view key) const
{
    uint64_t position = 0;
    return find(dictionary, key, position);
}

std::optional<uint64_t> BinaryPropertyListReader::find(
    uint64_t dictionary, std::string_view key, uint64_t& position) const
{
    auto& container = m_objects[dictionary];
    if (container.kind != Kind::Dictionary || !container.count)
        return std::nullopt;
    uint64_t count = container.count;
    uint64_t i = position < count ? position : 0;
    for (uint64_t step = 0; step < count; ++step) {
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
    auto& object = m_objects[index];
    if (object.kind != Kind::String)
        return false;
    if ((object.marker >> 4) == kASCIIType)
        return object.count == key.size() && !std::memcmp(m_bytes.data() + object.payload, key.data(), key.size());
    // A UTF-16 unit takes one to three bytes in UTF-8 (a pair of them four).
    if (key.size() < object.count || key.size() > 3 * object.count)
        return false;
    auto text = string(index);
    return text && *text == key;
}

std::optional<Value> BinaryPropertyListReader::value(uint64_t index, std::string* errorDescription) const
{
    std::vector<bool> open(m_objects.size(), false);
    std::string error;
    auto result = makeValue(index, 0, open, error);
    if (!result && errorDescription)
        *errorDescription = "binary property list: " + error;
    return result;
}

std::optional<Value> BinaryPropertyListReader::makeValue(
    uint64_t index, size_t depth, std::vector<bool>& open, std::string& error) const
{
    if (depth > kMaximumDepth) {
        error = "nested too deeply";
        return std::nullopt;
    }
    auto& object = m_objects[index];
    switch (object.kind) {
    case Kind::Null:
        return Value();
    case Kind::Boolean:
        return Value(*boolean(index));
    case Kind::Integer:
        return Value(*integer(index));
    case Kind::Real:
        return Value(*real(index));
    case Kind::Date:
        return Value(Date::fromTimeIntervalSinceReferenceDate(*date(index)));
    case Kind::Data: {
        auto bytes = *data(index);
        return Value(Value::Data(bytes.begin(), bytes.end()));
    }
    case Kind::String: {
        auto text = string(index);
        if (!text) {
            error = "text is not UTF-8";
            return std::nullopt;
        }
        return Value(std::move(*text));
    }
    case Kind::UID:
        return Value(static_cast<int64_t>(*uid(index)));
    case Kind::Array:
    case Kind::Dictionary:
        break;
    }
    if (open[index]) {
        error = "a container holds itself";
        return std::nullopt;
    }
    open[index] = true;
    std::optional<Value> result;
    if (object.kind == Kind::Array) {
        Value::Array array;
        array.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i) {
            auto element = makeValue(this->element(index, i), depth + 1, open, error);
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        result = Value(std::move(array));
    } else {
        Value::Dictionary dictionary;
        dictionary.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i) {
            auto key = string(keyAt(index, i));
            if (!key) {
                error = "a dictionary key that is not text";
                return std::nullopt;
            }
            if (key->find('\0') != std::string::npos) {
                error = "a dictionary key holds a NUL byte";
                return std::nullopt;
            }
            auto element = makeValue(valueAt(index, i), depth + 1, open, error);
            if (!element)
                return std::nullopt;
            dictionary.set(Value(std::move(*key)), std::move(*element));
        }
        result = Value(std::move(dictionary));
    }
    open[index] = false;
    return result;
}

// Writing.

uint64_t BinaryPropertyListWriter::add(Object object)
{
    m_objects.push_back(std::move(object));
    return m_objects.size() - 1;
}

uint64_t BinaryPropertyListWriter::addNull() { return add({ kNullMarker, {}, 0, 0, {} }); }

// Equal numbers and flags are written once.
uint64_t BinaryPropertyListWriter::addScalar(Object object, uint64_t bits)
{
    auto key = std::make_pair(object.type, bits);
    auto found = m_scalars.find(key);
    if (found != m_scalars.end())
        return found->second;
    uint64_t index = add(std::move(object));
    m_scalars.emplace(key, index);
    return index;
}

uint64_t BinaryPropertyListWriter::addBoolean(bool flag)
{
    return addScalar({ flag ? kTrueMarker : kFalseMarker, {}, 0, 0, {} }, 0);
}

uint64_t BinaryPropertyListWriter::addInteger(int64_t number)
{
    return addScalar({ typeMarker(kIntegerType), {}, number, 0, {} }, static_cast<uint64_t>(number));
}

uint64_t BinaryPropertyListWriter::addReal(double number)
{
    return addScalar({ typeMarker(kRealType), {}, 0, number, {} }, std::bit_cast<uint64_t>(number));
}

uint64_t BinaryPropertyListWriter::addDate(double seconds) { return add({ typeMarker(kDateType), {}, 0, seconds, {} }); }

uint64_t BinaryPropertyListWriter::addData(std::string_view bytes)
{
    return add({ typeMarker(kDataType), std::string(bytes), 0, 0, {} });
}

std::optional<uint64_t> BinaryPropertyListWriter::addString(std::string_view text)
{
    std::string key(text);
    if (auto found = m_strings.find(key); found != m_strings.end())
        return found->second;
    bool isASCII = true;
    for (char c : text)
        isASCII = isASCII && static_cast<uint8_t>(c) < 0x80;
    if (!isASCII && !isValidUTF8(text))
        return std::nullopt;
    uint64_t index = isASCII ? add({ typeMarker(kASCIIType), key, 0, 0, {} })
                             : add({ typeMarker(kUTF16Type), utf16BigEndian(text), 0, 0, {} });
    m_strings.emplace(std::move(key), index);
    return index;
}

uint64_t BinaryPropertyListWriter::addUID(uint64_t reference)
{
    return add({ typeMarker(kUIDType), {}, static_cast<int64_t>(reference), 0, {} });
}

uint64_t BinaryPropertyListWriter::addArray(std::vector<uint64_t> elements)
{
    return add({ typeMarker(kArrayType), {}, 0, 0, std::move(elements) });
}

uint64_t BinaryPropertyListWriter::addDictionary(std::vector<uint64_t> keys, std::vector<uint64_t> values)
{
    uint64_t slot = reserve();
    setDictionary(slot, std::move(keys), std::move(values));
    return slot;
}

uint64_t BinaryPropertyListWriter::reserve() { return addNull(); }

void BinaryPropertyListWriter::setArray(uint64_t slot, std::vector<uint64_t> elements)
{
    m_objects[slot] = { typeMarker(kArrayType), {}, 0, 0, std::move(elements) };
}

void BinaryPropertyListWriter::setDictionary(uint64_t slot, std::vector<uint64_t> keys, std::vector<uint64_t> values)
{
    auto references = std::move(keys);
    references.insert(references.end(), values.begin(), values.end());
    m_objects[slot] = { typeMarker(kDictionaryType), {}, 0, 0, std::move(references) };
}

std::string BinaryPropertyListWriter::finish(uint64_t top) const
{
    size_t referenceSize = byteCountFor(m_objects.empty() ? 0 : m_objects.size() - 1);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    offsets.reserve(m_objects.size());
    auto appendLength = [&out](uint8_t type, uint64_t length) {
        if (length < 0xf) {
            out.push_back(static_cast<char>((type << 4) | length));
            return;
        }
        out.push_back(static_cast<char>((type << 4) | 0xf));
        size_t size = byteCountFor(length);
        out.push_back(static_cast<char>((kIntegerType << 4) | std::countr_zero(size)));
        appendUnsigned(out, length, size);
    };
    for (auto& object : m_objects) {
        offsets.push_back(out.size());
        uint8_t type = object.type >> 4;
        switch (type) {
        case 0x0:
            out.push_back(static_cast<char>(object.type));
            break;
        case kIntegerType: {
            // Negative numbers take all eight bytes; others the fewest of 1, 2, 4 or 8.
            size_t size = object.integer < 0 ? 8 : byteCountFor(static_cast<uint64_t>(object.integer));
            if (size == 4 && static_cast<uint64_t>(object.integer) > 0x7fffffff)
                size = 8;
            out.push_back(static_cast<char>((kIntegerType << 4) | std::countr_zero(size)));
            appendUnsigned(out, static_cast<uint64_t>(object.integer), size);
            break;
        }
        case kRealType:
        case kDateType:
            out.push_back(static_cast<char>((type << 4) | 3));
            appendUnsigned(out, std::bit_cast<uint64_t>(object.real), 8);
            break;
        case kUIDType: {
            size_t size = byteCountFor(static_cast<uint64_t>(object.integer));
            out.push_back(static_cast<char>((kUIDType << 4) | (size - 1)));
            appendUnsigned(out, static_cast<uint64_t>(object.integer), size);
            break;
        }
        case kDataType:
        case kASCIIType:
            appendLength(type, object.bytes.size());
            out += object.bytes;
            break;
        case kUTF16Type:
            appendLength(type, object.bytes.size() / 2);
            out += object.bytes;
            break;
        case kArrayType:
        case kDictionaryType:
            appendLength(type, type == kArrayType ? object.references.size() : object.references.size() / 2);
            for (uint64_t reference : object.references)
                appendUnsigned(out, reference, referenceSize);
            break;
        }
    }
    uint64_t tableOffset = out.size();
    size_t offsetSize = byteCountFor(tableOffset);
    for (uint64_t offset : offsets)
        appendUnsigned(out, offset, offsetSize);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(referenceSize));
    appendUnsigned(out, m_objects.size(), 8);
    appendUnsigned(out, top, 8);
    appendUnsigned(out, tableOffset, 8);
    return out;
}

std::optional<uint64_t> BinaryPropertyListWriter::addValue(const Value& value, size_t depth, std::string& error)
{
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
        uint64_t slot = reserve();
        std::vector<uint64_t> elements;
        elements.reserve(value.array()->size());
        for (auto& element : *value.array()) {
            auto index = addValue(element, depth + 1, error);
            if (!index)
                return std::nullopt;
            elements.push_back(*index);
        }
        setArray(slot, std::move(elements));
        return slot;
    }
    case Value::Type::Dictionary: {
        uint64_t slot = reserve();
        std::vector<uint64_t> keys;
        std::vector<uint64_t> values;
        for (auto& [key, element] : *value.dictionary()) {
            auto text = key.string();
            auto keyIndex = text ? addString(*text) : std::nullopt;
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
        setDictionary(slot, std::move(keys), std::move(values));
        return slot;
    }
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
        if (errorDescription)
            *errorDescription = error;
        return std::nullopt;
    }
    return writer.finish(*top);
}

} // namespace platform
