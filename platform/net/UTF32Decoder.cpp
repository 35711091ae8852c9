/*
 * Converts UTF-32 bytes to UTF-8 piece by piece, holding up to three leftover bytes in m_carry
 * between calls. The byte order is detected first from the document's start and then fixed for the
 * decoder's life.
 */
#include "platform/net/UTF32Decoder.h"

#include "platform/values/UTF8.h"

#include <algorithm>

namespace platform {

std::optional<UTF32Decoder::ByteOrder> UTF32Decoder::byteOrderOfDocument(std::string_view start)
{
    if (start.size() < 4)
        return std::nullopt;
    auto first = start.substr(0, 4);
    // The explicit length of 4 is needed because these literals contain zero bytes, where a plain
    // conversion would stop.
    if (first == std::string_view("\0\0\xFE\xFF", 4) || first == std::string_view("\0\0\0<", 4))
        return ByteOrder::BigEndian;
    if (first == std::string_view("\xFF\xFE\0\0", 4) || first == std::string_view("<\0\0\0", 4))
        return ByteOrder::LittleEndian;
    return std::nullopt;
}

bool UTF32Decoder::decodeUnit(const unsigned char* unit, std::string& out) const
{
    uint32_t value = m_order == ByteOrder::BigEndian
        ? (uint32_t(unit[0]) << 24) | (uint32_t(unit[1]) << 16) | (uint32_t(unit[2]) << 8) | unit[3]
        : (uint32_t(unit[3]) << 24) | (uint32_t(unit[2]) << 16) | (uint32_t(unit[1]) << 8) | unit[0];
    // Surrogates and values past the last code point are not characters.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    appendUTF8(out, value);
    return true;
}

bool UTF32Decoder::decode(std::string_view bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size());
    if (!m_carry.empty()) {
        // With 3 bytes carried, 1 more completes the unit.
        size_t needed = 4 - m_carry.size();
        m_carry.append(bytes.substr(0, needed));
        bytes.remove_prefix(std::min(needed, bytes.size()));
        if (m_carry.size() < 4)
            return true;
        if (!decodeUnit(reinterpret_cast<const unsigned char*>(m_carry.data()), out))
            return false;
        m_carry.clear();
    }
    // Rounds down to whole units: of 10 bytes, 8 are decoded and 2 carried.
    size_t whole = bytes.size() & ~size_t(3);
    auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < whole; at += 4) {
        if (!decodeUnit(units + at, out))
            return false;
    }
    m_carry.assign(bytes.substr(whole));
    return true;
}

} // namespace platform
