#include "platform/base/TextLimit.h"

namespace platform {

std::string_view utf8PrefixOfAtMost(std::string_view text, size_t maximumBytes)
{
    if (text.size() <= maximumBytes)
        return text;
    size_t cut = maximumBytes;
    // Back off continuation bytes, so the cut lands before the lead byte of the split character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace platform
