#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with every occurrence of `target` replaced, left to right and without overlaps; what a
// replacement brings in is never searched again. An empty `target` leaves the text as it is. The
// work is linear in the text and the result, however many occurrences there are.
std::string stringByReplacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement);

} // namespace platform
