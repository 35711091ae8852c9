#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Keys a hostile document would send against a table indexed by the standard library's string hash,
// whose seed is fixed and public, beside ordinary keys of the same length to compare them with.
namespace platform::testing {

// The characters keys are made of here: printable, and none that must be escaped in an XML attribute
// or a JSON string.
constexpr std::string_view kKeyCharacters
    = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%()*+,-./:;=?@[]^_`{|}~";

// Ordinary keys of 16 characters.
inline std::vector<std::string> ordinaryKeys(size_t count)
{
    std::vector<std::string> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto number = std::to_string(i);
        keys.push_back("key-" + std::string(12 - number.size(), '0') + number);
    }
    return keys;
}

namespace standardHash {

    // The string hash of the standard library in use (its 64-bit murmur-style hash of the bytes with
    // the seed `std::hash` passes), written out: every step of it can be undone, which is what lets
    // the keys below be made.
    constexpr uint64_t kMultiplier = 0xc6a4a7935bd1e995ull;
    constexpr uint64_t kSeed = 0xc70f6907ull;
    inline uint64_t shiftMix(uint64_t value) { return value ^ (value >> 47); }
    inline uint64_t inverseOf(uint64_t odd)
    {
        uint64_t inverse = odd;
        for (int i = 0; i < 6; ++i)
            inverse *= 2 - odd * inverse;
        return inverse;
    }
    inline uint64_t wordOf(const char* bytes)
    {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof(word));
        return word;
    }

} // namespace standardHash

// Keys of 16 characters that all have one standard hash: the first eight characters count up, and
// the last eight are worked back from the hash state they must reach, until they come out as key
// characters (about one try in five thousand).
inline std::vector<std::string> keysCollidingUnderTheStandardHash(size_t count)
{
    using namespace standardHash;
    const uint64_t inverse = inverseOf(kMultiplier);
    const uint64_t start = kSeed ^ (16 * kMultiplier);
    auto afterWord = [](uint64_t state, uint64_t word) {
        return (state ^ (shiftMix(word * kMultiplier) * kMultiplier)) * kMultiplier;
    };
    // The state after both words that every key reaches: that of the first key tried.
    const uint64_t target = afterWord(afterWord(start, wordOf("00000000")), wordOf("00000000"));
    bool isAllowed[256] = {};
    for (char c : kKeyCharacters)
        isAllowed[static_cast<uint8_t>(c)] = true;
    std::vector<std::string> keys;
    keys.reserve(count);
    char key[16];
    for (uint64_t attempt = 0; keys.size() < count; ++attempt) {
        uint64_t rest = attempt;
        for (int i = 0; i < 8; ++i, rest /= kKeyCharacters.size())
            key[i] = kKeyCharacters[rest % kKeyCharacters.size()];
        uint64_t state = afterWord(start, wordOf(key));
        uint64_t second = shiftMix(((target * inverse) ^ state) * inverse) * inverse;
        std::memcpy(key + 8, &second, sizeof(second));
        bool isKey = true;
        for (int i = 8; i < 16 && isKey; ++i)
            isKey = isAllowed[static_cast<uint8_t>(key[i])];
        if (isKey)
            keys.emplace_back(key, sizeof(key));
    }
    return keys;
}

// Whether the keys really share one standard hash in this build: a run with keys that do not
// measures nothing.
inline bool collideUnderTheStandardHash(const std::vector<std::string>& keys)
{
    if (keys.empty())
        return false;
    size_t first = std::hash<std::string_view> {}(keys.front());
    for (auto& key : keys) {
        if (std::hash<std::string_view> {}(key) != first)
            return false;
    }
    return true;
}

} // namespace platform::testing
