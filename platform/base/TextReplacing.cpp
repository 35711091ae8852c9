/*
 * Both functions build a new string by copying the stretch from `start`, the end of what is
 * already consumed, up to the next match, then the replacement; what follows the last match is
 * appended at the end.
 */
#include "platform/base/TextReplacing.h"

namespace platform {

std::string stringByReplacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement)
{
    // An empty target is found at once without moving `start` on, so the loop below would never
    // end.
    if (target.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(target); at != std::string_view::npos; at = text.find(target, start)) {
        result.append(text, start, at - start);
        result.append(replacement);
        start = at + target.size();
    }
    result.append(text, start);
    return result;
}

std::string stringByReplacingTokens(
    std::string_view text, const std::function<std::optional<std::string>(std::string_view name)>& valueOf)
{
    constexpr std::string_view marker = "%%";
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    size_t open = text.find(marker);
    while (open != std::string_view::npos) {
        size_t close = text.find(marker, open + marker.size());
        // No later token can close either.
        if (close == std::string_view::npos)
            break;
        if (auto value = valueOf(text.substr(open + marker.size(), close - open - marker.size()))) {
            result.append(text, start, open - start);
            result.append(*value);
            start = close + marker.size();
            open = text.find(marker, start);
        } else {
            // `start` stays put, so the kept "%%" is copied later. In "%%%a%%" with only "a"
            // known, "%a" fails, then the marker at 1 gives "a".
            open = text.find(marker, open + 1);
        }
    }
    result.append(text, start);
    return result;
}

} // namespace platform
