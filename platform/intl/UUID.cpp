/*
 * Fills 16 bytes with random data, stamps the version and variant bits over them, and prints them
 * as hyphenated hexadecimal.
 */
#include "platform/intl/UUID.h"

#include "platform/intl/RandomSource.h"

namespace platform {

UUID::UUID()
{
    RandomSource::shared()->fillBytes(m_bytes.data(), m_bytes.size());
    // The high half becomes 4, the version: 0xAB turns into 0x4B.
    m_bytes[6] = static_cast<uint8_t>((m_bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10, the variant: 0xFF turns into 0xBF.
    m_bytes[8] = static_cast<uint8_t>((m_bytes[8] & 0x3F) | 0x80);
}

std::string UUID::uuidString() const
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hexDigits[m_bytes[i] >> 4];
        text += hexDigits[m_bytes[i] & 0xF];
    }
    return text;
}

} // namespace platform
