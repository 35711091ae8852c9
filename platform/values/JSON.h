#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// JSON documents to and from values.
//
// Reading never recurses, so hostile nesting cannot exhaust the stack; numbers keep their literal
// where a double would change it: integers are exact 64-bit values, and a fraction such as "1.10"
// (which a double would shorten to 1.1) becomes a decimal with its digits.
class JSON {
public:
    // Containers nested deeper than this are refused.
    static constexpr size_t kMaximumDepth = 512;

    // The value of a whole document (any JSON value at the top). Nothing for invalid JSON, invalid
    // UTF-8, trailing text or too deep nesting; `errorDescription` then says what and where.
    static std::optional<Value> parse(std::string_view text, std::string* errorDescription = nullptr);

    enum class Style { Compact, Pretty };
    // Nothing when the value holds something JSON cannot say (data, dates, a non-finite real, a
    // non-text key, text that is not UTF-8).
    static std::optional<std::string> write(
        const Value&, Style = Style::Compact, std::string* errorDescription = nullptr);
};

} // namespace platform
