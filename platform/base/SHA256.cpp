/*
 * Computes SHA-256 over bytes held whole in memory. sha256 feeds the full 64-byte blocks to
 * compress straight from the input, then one or two padded blocks from a local buffer, and writes
 * out the resulting state; sha256Hex spells that digest as text. Nothing is kept between calls.
 */
#include "platform/base/SHA256.h"

namespace platform {

namespace {

constexpr std::array<uint32_t, 64> kRoundConstants { 0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b,
    0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc,
    0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1,
    0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814,
    0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2 };

// `count` must be 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t rotateRight(uint32_t value, int count) { return (value >> count) | (value << (32 - count)); }

void compress(std::array<uint32_t, 8>& state, const uint8_t* block)
{
    std::array<uint32_t, 64> words;
    // Built byte by byte, so the host's byte order and the block's alignment do not matter: 61 62
    // 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8
            | uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotateRight(words[i - 15], 7) ^ rotateRight(words[i - 15], 18) ^ (words[i - 15] >> 3);
        uint32_t s1 = rotateRight(words[i - 2], 17) ^ rotateRight(words[i - 2], 19) ^ (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    // A copy: `state` keeps its old values until the rounds' result is added to it below.
    auto [a, b, c, d, e, f, g, h] = state;
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + ((e & f) ^ (~e & g))
            + kRoundConstants[i] + words[i];
        uint32_t t2 = (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable takes its neighbour's old value, and `e` needs `d`
        // before `c` replaces it.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<uint32_t, 8> add { a, b, c, d, e, f, g, h };
    for (int i = 0; i < 8; ++i)
        state[i] += add[i];
}

} // namespace

std::array<uint8_t, 32> sha256(std::string_view bytes)
{
    std::array<uint32_t, 8> state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
        0x5be0cd19 };
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t whole = bytes.size() / 64 * 64;
    for (size_t offset = 0; offset < whole; offset += 64)
        compress(state, data + offset);

    // The rest, the 0x80 marker, zeros, and the length in bits as a big-endian 64-bit number.
    uint8_t tail[128] = {};
    size_t rest = bytes.size() - whole;
    for (size_t i = 0; i < rest; ++i)
        tail[i] = data[whole + i];
    tail[rest] = 0x80;
    // The marker and the length need 9 bytes: a rest of 55 just fills one block, 56 spills into a
    // second.
    size_t tailSize = rest < 56 ? 64 : 128;
    uint64_t bitLength = uint64_t(bytes.size()) * 8;
    // Lowest byte last: for 3 input bytes the length is 24 bits, so tail[63] is 0x18 and the seven
    // bytes before it are 0.
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = uint8_t(bitLength >> (8 * i));
    for (size_t offset = 0; offset < tailSize; offset += 64)
        compress(state, tail + offset);

    std::array<uint8_t, 32> digest;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = uint8_t(state[i] >> (24 - 8 * j));
    }
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : sha256(bytes)) {
        // High half first, and both halves written even when zero, so 0x0a gives "0a" and the text
        // keeps its fixed length.
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

} // namespace platform
