#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PlistNode;

// Property lists, XML and binary, to and from values.
//
// A property list has no null, no decimal and only text keys: writing refuses a null or a non-text
// key, and writes a decimal as an integer when it is one, else as a real. Dates are written to the
// microsecond in binary lists and to the second in XML ones, between the years 1933 and 2069.
class PropertyList {
public:
    enum class Format { XML, Binary };
    static constexpr size_t kMaximumDepth = 512;

    // Reads either form (told apart by the binary signature): XML with `readXMLPropertyList`, binary
    // with `BinaryPropertyListReader`. Both refuse what a value cannot hold rather than bend it (an
    // integer outside 64-bit signed range, a date that is no finite time, text that is not Unicode
    // or holds a NUL), and nesting deeper than `kMaximumDepth`. Nothing for damaged or truncated
    // input, with the reason in `errorDescription`.
    static std::optional<Value> parse(std::string_view bytes, std::string* errorDescription = nullptr);
    static std::optional<Value> parse(const Value::Data& bytes, std::string* errorDescription = nullptr);

    static std::optional<Value::Data> write(const Value&, Format, std::string* errorDescription = nullptr);

    // The libplist tree of a value and back. `deserialize` hands the library only lists our
    // readers accept (binary ones read as keyed archives have them), so that its reading can be
    // compared with ours.
    static std::optional<PlistNode> nodeFromValue(const Value&, std::string* errorDescription = nullptr);
    static std::optional<Value> valueFromNode(const PlistNode&, std::string* errorDescription = nullptr);
    static std::optional<Value::Data> serialize(const PlistNode&, Format);
    static std::optional<PlistNode> deserialize(std::string_view bytes, std::string* errorDescription = nullptr);
};

} // namespace platform
