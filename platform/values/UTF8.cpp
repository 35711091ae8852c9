/*
 * Decides in one forward pass whether bytes are well-formed UTF-8. Each lead byte gives the
 * sequence's length and the smallest code point that length may carry; the continuation bytes then
 * fill in the code point, and the first fault ends the check. An empty text passes.
 */
#include "platform/values/UTF8.h"

#include <cstdint>
#include <cstring>

namespace platform {

bool isValidUTF8(std::string_view text)
{
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        // Whole documents are checked too; skip their ASCII runs a word at a time.
        while (size - i >= 2 * sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof(word));
            if (word & 0x8080808080808080ULL)
                break;
            i += sizeof(word);
        }
        // A byte is left to read here: the skip above needs sixteen remaining and takes eight.
        uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t minimum;
        uint32_t codepoint;
        if ((lead & 0xe0) == 0xc0) {
            length = 2;
            minimum = 0x80;
            codepoint = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            minimum = 0x800;
            codepoint = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            minimum = 0x10000;
            codepoint = lead & 0x07;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (size_t j = 1; j < length; ++j) {
            uint8_t next = bytes[i + j];
            if ((next & 0xc0) != 0x80)
                return false;
            codepoint = (codepoint << 6) | (next & 0x3f);
        }
        // Bytes C1 81 decode to 0x41, below the two-byte minimum of 0x80, so this overlong form is
        // refused.
        if (codepoint < minimum || codepoint > 0x10ffff || (codepoint >= 0xd800 && codepoint <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

} // namespace platform
