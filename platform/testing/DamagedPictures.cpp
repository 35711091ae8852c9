/*
 * Makes damaged copies of picture bytes for tests, leaving the input as it was. One way keeps just
 * the first half. The other walks a PNG's chunks from behind the signature, blanks the data of the
 * first IDAT chunk and gives it a matching CRC.
 */
#include "platform/testing/DamagedPictures.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

uint32_t readBigEndian(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

void writeBigEndian(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The CRC-32 that PNG chunks carry, over the chunk's type and data.
uint32_t chunkCRC(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only then.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xffffffffu;
}

} // namespace

namespace platform {

std::vector<uint8_t> cutPicture(const std::vector<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

std::vector<uint8_t> undecodablePNG(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> bytes = png;
    constexpr size_t kSignatureSize = 8;
    // Length, type and CRC take 12 bytes around the data: a chunk at 8 with 13 data bytes puts the
    // next at 33.
    for (size_t at = kSignatureSize; at + 12 <= bytes.size();) {
        uint32_t length = readBigEndian(&bytes[at]);
        if (at + 12 + length > bytes.size())
            break;
        if (std::equal(&bytes[at + 4], &bytes[at + 8], "IDAT")) {
            // Zeros are no zlib header; the CRC is made anew so the chunk itself reads as sound.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), length, uint8_t { 0 });
            // The CRC covers the four type bytes too, but not the length field.
            writeBigEndian(&bytes[at + 8 + length], chunkCRC(&bytes[at + 4], length + 4));
            return bytes;
        }
        at += 12 + length;
    }
    throw std::invalid_argument("no PNG image data to damage");
}

} // namespace platform
