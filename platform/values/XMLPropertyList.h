#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads an XML property list straight into a value, in one pass over the bytes.
//
// The document is an optional prolog (XML declaration, processing instructions, comments, one
// document type declaration) and either a `plist` element holding one value or a value element on
// its own. Values: dict (key then value, repeated; a repeated key keeps its first place and takes
// its last value), array, string, integer (decimal, "0x" hexadecimal or "0" octal, optionally
// signed, within 64-bit signed range), real, true, false, date ("YYYY-MM-DDTHH:MM:SSZ", UTC), data
// (Base64, white space allowed between characters). Text takes the five predefined entities,
// character references and CDATA sections; comments may stand anywhere between elements and inside
// text. Strings and keys must be UTF-8. Anything else (an unknown element or entity, text where an
// element is expected, a number, date or Base64 text that does not read whole, a key without its
// value, anything but comments and processing instructions after the root) is refused, with the
// line and the reason in `errorDescription`. Nesting is limited to `maximumDepth` containers.
std::optional<Value> readXMLPropertyList(
    std::string_view bytes, size_t maximumDepth, std::string* errorDescription = nullptr);

} // namespace platform
