#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `text` with every occurrence of `target` replaced, left to right and without overlaps; what a
// replacement brings in is never searched again. An empty `target` leaves the text as it is. The
// work is linear in the text and the result, however many occurrences there are.
std::string stringByReplacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement);

// `text` with every "%%name%%" whose name `valueOf` knows replaced by its value, in one pass from
// left to right; what a replacement brings in is never searched again. A "%%" that opens no known
// name is kept, and the search goes on from the character after its first "%". The work is linear
// in the text and the result, besides the calls to `valueOf`, which together see each character at
// most twice.
std::string stringByReplacingTokens(
    std::string_view text, const std::function<std::optional<std::string>(std::string_view name)>& valueOf);

} // namespace platform
