#include "platform/base/KeyedHash.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

    // The key 00 01 .. 0f and the messages 00 01 .. of the published SipHash-2-4 vectors.
    constexpr SipHashKey kVectorKey { 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull };

    std::string message(size_t length)
    {
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(i);
        return bytes;
    }

    TEST(KeyedHash, MatchesThePublishedVectorsAtEveryTailLength)
    {
        const std::pair<size_t, uint64_t> vectors[] = {
            { 0, 0x726fdb47dd0e0e31ull },
            { 1, 0x74f839c593dc67fdull },
            { 7, 0xab0200f58b01d137ull },
            { 8, 0x93f5f5799a932462ull },
            { 15, 0xa129ca6149be45e5ull },
            { 16, 0x3f2acc7f57c29bdbull },
            { 63, 0x958a324ceb064572ull },
        };
        for (auto [length, expected] : vectors)
            EXPECT_EQ(sipHash24(message(length), kVectorKey), expected) << length;
    }

    TEST(KeyedHash, TheProcessKeyIsFixedWithinARunAndTheKeyChangesTheHash)
    {
        EXPECT_EQ(keyedHash("impression"), keyedHash(std::string("impression")));
        EXPECT_NE(keyedHash("impression"), keyedHash("impressioN"));
        EXPECT_NE(
            sipHash13("impression", kVectorKey), sipHash13("impression", { kVectorKey.first + 1, kVectorKey.second }));
        EXPECT_NE(sipHash13(message(15), kVectorKey), sipHash24(message(15), kVectorKey));
    }

} // namespace
} // namespace platform
