#include "platform/base/TextReplacing.h"

namespace platform {

std::string stringByReplacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement)
{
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

} // namespace platform
