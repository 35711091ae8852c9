/*
 * Converts between Value and property lists in XML or binary form. Writing goes from a Value
 * through nodeFromValue() to a libplist tree and through serialize() to bytes. parse() picks a
 * reader by the leading signature and gets its Value without a libplist tree, while deserialize()
 * runs those readers first as a gate and only then lets libplist build a tree. The recursive
 * helpers makeNode() and makeValue() report failure as an empty result plus text in a string
 * shared by all levels, which the public functions pass on to callers who asked for it.
 */
#include "platform/values/PropertyList.h"

#include "platform/base/Format.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/PlistNode.h"
#include "platform/values/UTF8.h"
#include "platform/values/XMLPropertyList.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

    constexpr double kMicrosecond = 1e-6;
    // Stops before the last version digit, so "bplist00" and "bplist01" both count as binary.
    constexpr std::string_view kBinarySignature = "bplist0";

    // Callers that don't want a description pass null, so every report goes through this check.
    void setError(std::string* errorDescription, std::string text)
    {
        if (errorDescription)
            *errorDescription = std::move(text);
    }

    // libplist takes strings and keys as C strings, so text with a NUL inside would be cut off
    // there without notice.
    bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

    plist_t dateNode(Date date)
    {
        // libplist keeps whole seconds in 32 bits plus microseconds.
        double seconds = date.timeIntervalSinceReferenceDate();
        // NaN would pass both range checks below, since its comparisons are false, and reach an
        // undefined cast. It is stored as the reference date instead.
        if (std::isnan(seconds))
            seconds = 0;
        // Rounding down keeps the fraction non-negative even before the reference date: -1.25
        // becomes -2 seconds and 750000 microseconds.
        double whole = std::floor(seconds);
        auto micro = static_cast<int64_t>(std::llround((seconds - whole) / kMicrosecond));
        // Rounding the fraction can fill a whole second: 0.9999997 gives 1000000 microseconds,
        // which has to carry over.
        if (micro >= 1000000) {
            whole += 1;
            micro -= 1000000;
        }
        // Dates beyond 32-bit seconds are pinned to the nearest limit without a fraction, so the
        // casts below stay in range.
        if (whole < std::numeric_limits<int32_t>::min()) {
            whole = std::numeric_limits<int32_t>::min();
            micro = 0;
        } else if (whole > std::numeric_limits<int32_t>::max()) {
            whole = std::numeric_limits<int32_t>::max();
            micro = 0;
        }
        return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>(micro));
    }

    Date dateOfNode(plist_t node)
    {
        int32_t seconds = 0;
        int32_t micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        // libplist answers the whole seconds truncated toward zero and the fraction's magnitude.
        double value = seconds < 0 ? seconds - micro * kMicrosecond : seconds + micro * kMicrosecond;
        return Date::fromTimeIntervalSinceReferenceDate(value);
    }

    // Builds a libplist tree that the caller owns, calling itself for the elements of arrays and
    // dictionaries. One value that cannot be represented makes the whole conversion fail: null
    // comes back through every level, with the reason in failure.
    plist_t makeNode(const Value& value, std::string& failure, size_t depth)
    {
        // The root has depth 0 and a node at exactly the maximum is still accepted. The check
        // precedes any work on the node, so the recursion is bounded.
        if (depth > PropertyList::kMaximumDepth) {
            failure = "nesting too deep for a property list";
            return nullptr;
        }
        switch (value.type()) {
        case Value::Type::Null:
            failure = "a property list cannot hold a null value";
            return nullptr;
        case Value::Type::Boolean:
            return plist_new_bool(*value.boolValue() ? 1 : 0);
        case Value::Type::Integer:
            return plist_new_uint(static_cast<uint64_t>(*value.int64Value()));
        case Value::Type::Real:
            return plist_new_real(*value.doubleValue());
        case Value::Type::Decimal: {
            auto decimal = *value.decimalValue();
            // Whole decimals that fit 64 bits are kept exactly as integers; all others pass
            // through a double and may lose digits.
            if (decimal.isExactInt64())
                return plist_new_uint(static_cast<uint64_t>(decimal.int64Value()));
            return plist_new_real(decimal.doubleValue());
        }
        case Value::Type::String:
            if (hasNul(*value.string()) || !isValidUTF8(*value.string())) {
                failure = "a property list string must be UTF-8 without NUL characters";
                return nullptr;
            }
            return plist_new_string(value.string()->c_str());
        case Value::Type::Data:
            return plist_new_data(reinterpret_cast<const char*>(value.data()->data()), value.data()->size());
        case Value::Type::Date:
            return dateNode(*value.dateValue());
        case Value::Type::Array: {
            // The wrapper owns the unfinished array, so returning early because of a bad element
            // also frees the elements already added.
            PlistNode array(plist_new_array());
            for (auto& element : *value.array()) {
                plist_t child = makeNode(element, failure, depth + 1);
                if (!child)
                    return nullptr;
                // The array takes ownership of the child, which must not be freed separately from
                // here on.
                plist_array_append_item(array.get(), child);
            }
            // Gives up ownership; without release() the wrapper would free the tree being
            // returned.
            return array.release();
        }
        case Value::Type::Dictionary: {
            PlistNode dictionary(plist_new_dict());
            for (auto& [key, element] : *value.dictionary()) {
                auto* text = key.string();
                // string() gives null for a key that isn't text, so that test has to come first,
                // before the others dereference it.
                if (!text || hasNul(*text) || !isValidUTF8(*text)) {
                    failure = text ? "a property list key must be UTF-8 without NUL characters"
                                   : "a property list key must be text";
                    return nullptr;
                }
                plist_t child = makeNode(element, failure, depth + 1);
                if (!child)
                    return nullptr;
                plist_dict_set_item(dictionary.get(), text->c_str(), child);
            }
            return dictionary.release();
        }
        }
        return nullptr;
    }

    // Copies a libplist tree into a Value. The node and the children reached from it still belong
    // to the tree, so nothing here frees them. An empty result stops the walk at every level
    // above.
    std::optional<Value> makeValue(plist_t node, std::string& failure, size_t depth)
    {
        if (depth > PropertyList::kMaximumDepth) {
            failure = "property list nested too deeply";
            return std::nullopt;
        }
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return Value(flag != 0);
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(node, &number);
            return Value(static_cast<int64_t>(number));
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            return Value(number);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            // By pointer and length: text from a damaged list may hold a NUL, which libplist's copying
            // accessors refuse with an assertion.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            std::string result(text ? text : "", text ? length : 0);
            if (!isValidUTF8(result)) {
                failure = "property list text is not UTF-8";
                return std::nullopt;
            }
            return Value(std::move(result));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
            // With a null pointer both ends of the range are the same, giving empty data whatever
            // the length says.
            Value::Data data(bytes, bytes + (bytes ? length : 0));
            return Value(std::move(data));
        }
        case PLIST_DATE:
            return Value(dateOfNode(node));
        case PLIST_ARRAY: {
            Value::Array array;
            uint32_t count = plist_array_get_size(node);
            array.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                plist_t child = plist_array_get_item(node, i);
                auto element = child ? makeValue(child, failure, depth + 1) : std::nullopt;
                if (!element) {
                    // A nested failure has already left its reason, which is kept; only a missing
                    // child arrives here without one.
                    if (failure.empty())
                        failure = "damaged array";
                    return std::nullopt;
                }
                array.push_back(std::move(*element));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Value::Dictionary dictionary;
            plist_dict_iter iterator = nullptr;
            // libplist allocates the iterator and leaves freeing it to the caller, so each way out
            // of the loop below has to do that.
            plist_dict_new_iter(node, &iterator);
            if (!iterator)
                return Value(std::move(dictionary));
            while (true) {
                char* key = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, iterator, &key, &child);
                // A null child marks the end of the dictionary. The key is normally null too by
                // then, and freeing null does nothing.
                if (!child) {
                    std::free(key);
                    break;
                }
                std::string keyText(key ? key : "");
                // The key is a separate allocation made for this step. Freeing it right after the
                // copy leaves the early returns below with only the iterator to release.
                std::free(key);
                if (!isValidUTF8(keyText)) {
                    std::free(iterator);
                    failure = "property list key is not UTF-8";
                    return std::nullopt;
                }
                auto element = makeValue(child, failure, depth + 1);
                if (!element) {
                    std::free(iterator);
                    return std::nullopt;
                }
                dictionary.set(Value(std::move(keyText)), std::move(*element));
            }
            std::free(iterator);
            return Value(std::move(dictionary));
        }
        // A tree from deserialize() can hold these, because its check admits UIDs, but they have
        // no counterpart among the values built here.
        case PLIST_UID:
            failure = "a keyed-archive reference outside a keyed archive";
            return std::nullopt;
        default:
            failure = "unknown property list node";
            return std::nullopt;
        }
    }

    // XML lists: a raw NUL byte, or a character reference to U+0000 ("&#0;", "&#x00;").
    bool xmlListHoldsNulText(std::string_view bytes)
    {
        // This also turns away UTF-16 text, where each ASCII character carries a zero byte.
        if (bytes.find('\0') != std::string_view::npos)
            return true;
        // Each "&#" is examined separately. "&#x00;" has two digits, all zero, and matches; in
        // "&#10;" the 1 clears isZero, so it passes.
        for (size_t at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
            size_t i = at + 2;
            bool isHex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
            if (isHex)
                ++i;
            size_t digits = 0;
            bool isZero = true;
            for (; i < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i])); ++i, ++digits) {
                // isxdigit lets letters through, which count as digits only after an x, so a
                // decimal reference ends at the first letter.
                if (!isHex && !std::isdigit(static_cast<unsigned char>(bytes[i])))
                    break;
                if (bytes[i] != '0')
                    isZero = false;
            }
            // At least one digit is required, otherwise "&#;" would count as zero.
            if (digits && isZero)
                return true;
        }
        return false;
    }

} // namespace

// The wrapper takes ownership of the finished tree, and a null result from makeNode() becomes an
// empty optional. The error string is written only on failure.
std::optional<PlistNode> PropertyList::nodeFromValue(const Value& value, std::string* errorDescription)
{
    std::string failure;
    PlistNode node(makeNode(value, failure, 0));
    if (!node) {
        setError(errorDescription, failure);
        return std::nullopt;
    }
    return node;
}

std::optional<Value> PropertyList::valueFromNode(const PlistNode& node, std::string* errorDescription)
{
    std::string failure;
    auto value = makeValue(node.get(), failure, 0);
    if (!value)
        setError(errorDescription, failure);
    return value;
}

std::optional<Value::Data> PropertyList::serialize(const PlistNode& node, Format format)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary)
        plist_to_bin(node.get(), &bytes, &length);
    else
        plist_to_xml(node.get(), &bytes, &length);
    // No bytes means libplist could not write the tree. There is no error parameter here, so
    // write() supplies the description.
    if (!bytes)
        return std::nullopt;
    // Copied before the release below, because the buffer belongs to libplist and has to go back
    // through the free function matching the writer used.
    Value::Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
    if (format == Format::Binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    return data;
}

std::optional<Value> PropertyList::parse(std::string_view bytes, std::string* errorDescription)
{
    // Both forms are read by our own readers, which bound the nesting before they recurse; the
    // library's readers recurse once per level of whatever they are given.
    if (bytes.starts_with(kBinarySignature)) {
        auto list = BinaryPropertyListReader::open(bytes, errorDescription);
        if (!list)
            return std::nullopt;
        return list->value(list->topObject(), errorDescription, BinaryPropertyListReader::Objects::OfPropertyLists);
    }
    // Has to run before the XML reader is called, so that such text is refused with its own
    // description.
    if (xmlListHoldsNulText(bytes)) {
        setError(errorDescription, "property list text holds a NUL character");
        return std::nullopt;
    }
    return readXMLPropertyList(bytes, kMaximumDepth, errorDescription);
}

std::optional<PlistNode> PropertyList::deserialize(std::string_view bytes, std::string* errorDescription)
{
    // libplist takes a 32-bit length. Without this check the cast below would wrap, and a list of
    // 4294967297 bytes would be handed over as 1 byte.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        setError(errorDescription, "not a property list (too long)");
        return std::nullopt;
    }
    // Only what our readers accept reaches the library (binary lists as keyed archives have them,
    // with null and UIDs), so its recursion stays within our limit and it never meets a key
    // holding the NUL characters it stops the process on.
    bool isBinary = bytes.starts_with(kBinarySignature);
    if (isBinary) {
        auto list = BinaryPropertyListReader::open(bytes, errorDescription);
        // The value is built only to see whether the reader accepts the list, then dropped. Unlike
        // parse(), this call doesn't ask for OfPropertyLists, which is what admits the null and
        // UID objects of keyed archives.
        if (!list || !list->value(list->topObject(), errorDescription))
            return std::nullopt;
    } else if (!parse(bytes, errorDescription)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(bytes.size());
    if (isBinary)
        plist_from_bin(bytes.data(), length, &root);
    else
        plist_from_xml(bytes.data(), length, &root);
    // Passing our readers doesn't guarantee that libplist accepts the bytes too, so a missing root
    // is still reported as an error.
    if (!root) {
        setError(errorDescription, "damaged or truncated property list");
        return std::nullopt;
    }
    return PlistNode(root);
}

std::optional<Value> PropertyList::parse(const Value::Data& bytes, std::string* errorDescription)
{
    // Only a view of the caller's bytes is passed on, without a copy.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), errorDescription);
}

std::optional<Value::Data> PropertyList::write(const Value& value, Format format, std::string* errorDescription)
{
    // On failure nodeFromValue() has already described the reason, so the empty result is returned
    // without touching the error string.
    auto node = nodeFromValue(value, errorDescription);
    if (!node)
        return std::nullopt;
    auto bytes = serialize(*node, format);
    if (!bytes)
        setError(errorDescription, "the property list could not be written");
    return bytes;
}

} // namespace platform
