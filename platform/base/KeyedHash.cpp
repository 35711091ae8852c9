/*
 * Hashes byte strings and single 64-bit words with SipHash, under a caller's key or one drawn once
 * per process. The key seeds four state words, the input is absorbed eight bytes at a time, a
 * closing word adds the tail and length, and final rounds mix the state before it folds into one
 * number. The word path spells out the same steps by hand, so the two must change together.
 */
#include "platform/base/KeyedHash.h"

#include <bit>
#include <cstring>
#include <random>

namespace platform {

namespace {

    struct SipState {
        uint64_t v0, v1, v2, v3;

        explicit SipState(SipHashKey key)
            : v0(key.first ^ 0x736f6d6570736575ull)
            , v1(key.second ^ 0x646f72616e646f6dull)
            , v2(key.first ^ 0x6c7967656e657261ull)
            , v3(key.second ^ 0x7465646279746573ull)
        {
        }

        void round()
        {
            v0 += v1;
            v1 = std::rotl(v1, 13);
            v1 ^= v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = std::rotl(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = std::rotl(v1, 17);
            v1 ^= v2;
            v2 = std::rotl(v2, 32);
        }

        template <int Rounds> void absorb(uint64_t word)
        {
            v3 ^= word;
            for (int i = 0; i < Rounds; ++i)
                round();
            v0 ^= word;
        }
    };

    uint64_t littleEndianWord(const char* bytes)
    {
        uint64_t word;
        // Copied rather than read through a cast pointer, since a text may start at an address not
        // aligned for a word.
        std::memcpy(&word, bytes, sizeof(word));
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        return word;
    }

    template <int CompressionRounds, int FinalizationRounds> uint64_t sipHash(std::string_view bytes, SipHashKey key)
    {
        SipState state(key);
        // For 15 bytes this is 8: one full word, then seven tail bytes that fill the bits below
        // the length.
        size_t whole = bytes.size() & ~size_t(7);
        for (size_t at = 0; at < whole; at += 8)
            state.absorb<CompressionRounds>(littleEndianWord(bytes.data() + at));
        // The last word holds the remaining bytes and the length's low byte at the top.
        uint64_t last = static_cast<uint64_t>(bytes.size()) << 56;
        // The cast to uint8_t keeps a negative char from sign-extending over the bytes above it.
        for (size_t i = whole; i < bytes.size(); ++i)
            last |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << (8 * (i - whole));
        state.absorb<CompressionRounds>(last);
        state.v2 ^= 0xff;
        for (int i = 0; i < FinalizationRounds; ++i)
            state.round();
        return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
    }

    SipHashKey processKey()
    {
        std::random_device random;
        // random_device yields 32 bits a call, so two calls fill a word.
        auto word = [&random] { return (static_cast<uint64_t>(random()) << 32) | random(); };
        SipHashKey key;
        key.first = word();
        key.second = word();
        return key;
    }

} // namespace

uint64_t sipHash13(std::string_view bytes, SipHashKey key) { return sipHash<1, 3>(bytes, key); }

uint64_t sipHash24(std::string_view bytes, SipHashKey key) { return sipHash<2, 4>(bytes, key); }

SipHashKey processHashKey()
{
    // Initialized once even when threads race here; a second key would make entries already hashed
    // unfindable.
    static const SipHashKey key = processKey();
    return key;
}

uint64_t keyedHash(std::string_view bytes)
{
    static const SipHashKey key = processHashKey();
    return sipHash13(bytes, key);
}

uint64_t keyedHashOfWord(uint64_t word)
{
    static const SipHashKey key = processHashKey();
    SipState state(key);
    state.absorb<1>(word);
    // Eight bytes leave no tail, so the closing word is the length alone.
    state.absorb<1>(uint64_t { 8 } << 56);
    state.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

} // namespace platform
