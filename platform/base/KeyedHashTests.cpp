#include "platform/base/KeyedHash.h"

#include "platform/base/KeyedHashIndex.h"
#include "platform/testing/TestInChild.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

    // Every bit of the key changes the hash of every message, whatever its tail length, and changes
    // about half of the hash's bits: a hash that leaves part of the key out, lets it reach only some
    // messages or only a few bits of the result, is caught here.
    TEST(KeyedHash, TheKeyChangesTheHash)
    {
        EXPECT_EQ(keyedHash("impression"), keyedHash(std::string("impression")));
        EXPECT_NE(keyedHash("impression"), keyedHash("impressioN"));
        EXPECT_NE(sipHash13(message(15), kVectorKey), sipHash24(message(15), kVectorKey));
        for (auto* hash : { &sipHash13, &sipHash24 }) {
            const char* name = hash == &sipHash13 ? "1-3" : "2-4";
            int changedBits = 0;
            int samples = 0;
            std::vector<std::string> unchanged;
            for (size_t length = 0; length <= 16; ++length) {
                auto bytes = message(length);
                uint64_t before = hash(bytes, kVectorKey);
                for (int bit = 0; bit < 128; ++bit) {
                    SipHashKey key = kVectorKey;
                    (bit < 64 ? key.first : key.second) ^= uint64_t { 1 } << (bit % 64);
                    uint64_t after = hash(bytes, key);
                    if (after == before)
                        unchanged.push_back("length " + std::to_string(length) + " key bit " + std::to_string(bit));
                    changedBits += std::popcount(after ^ before);
                    ++samples;
                }
            }
            EXPECT_TRUE(unchanged.empty())
                << name << ": " << unchanged.size() << " unchanged, first at " << unchanged.front();
            // Each of the 2176 samples of a well-mixed hash changes 32 bits on average, give or take 4;
            // their mean strays from 32 by a tenth of a bit.
            EXPECT_NEAR(double(changedBits) / samples, 32, 1) << name;
        }
    }

    TEST(KeyedHash, AWordHashesAsItsLittleEndianBytes)
    {
        for (uint64_t word : { uint64_t { 0 }, uint64_t { 1 }, uint64_t { 0x0706050403020100ull }, ~uint64_t { 0 } }) {
            std::string bytes;
            for (int i = 0; i < 8; ++i)
                bytes += static_cast<char>(word >> (8 * i));
            EXPECT_EQ(keyedHashOfWord(word), keyedHash(bytes)) << word;
        }
    }

    constexpr const char* kChildVariable = "NRV_KEYED_HASH_OF_PROBE";
    constexpr const char* kProbe = "impression";

    // The keyed hash of the probe in a new run of this test program.
    std::optional<uint64_t> keyedHashInAnotherProcess()
    {
        auto run = testing::runTestInChild(testing::currentTestName(), std::string(kChildVariable) + "=1");
        if (!run)
            return std::nullopt;
        std::optional<uint64_t> hash;
        size_t at = run->output.find("keyed hash ");
        uint64_t value;
        if (at != std::string::npos && std::sscanf(run->output.c_str() + at, "keyed hash %" SCNx64, &value) == 1)
            hash = value;
        return hash;
    }

    // A key written into the program would be known to everybody who has the program: every
    // process draws its own.
    TEST(KeyedHash, EveryProcessDrawsItsOwnKey)
    {
        if (std::getenv(kChildVariable)) {
            std::printf("keyed hash %016" PRIx64 "\n", keyedHash(kProbe));
            return;
        }
        SipHashKey key = processHashKey();
        EXPECT_FALSE(key.first == 0 && key.second == 0);
        EXPECT_FALSE(key.first == kVectorKey.first && key.second == kVectorKey.second);
        EXPECT_EQ(keyedHash(kProbe), sipHash13(kProbe, key));
        EXPECT_EQ(KeyedStringHash {}(kProbe), static_cast<size_t>(keyedHash(kProbe)));
        auto other = keyedHashInAnotherProcess();
        ASSERT_TRUE(other) << "the test program did not run again";
        EXPECT_NE(*other, keyedHash(kProbe));
    }

    // An index of texts in a list, as its owners keep one, hashed by `hash`.
    struct IndexedTexts {
        std::vector<std::string> texts;
        KeyedHashIndex index;
        uint64_t (*hash)(std::string_view);

        // The text's place, added at the end when new; whether it was new.
        std::pair<size_t, bool> add(const std::string& text)
        {
            size_t place
                = index.findOrAdd(hash(text), texts.size(), [&](size_t place) { return texts[place] == text; });
            if (place != KeyedHashIndex::kMissing)
                return { place, false };
            texts.push_back(text);
            return { texts.size() - 1, true };
        }
        size_t find(const std::string& text) const
        {
            return index.find(hash(text), [&](size_t place) { return texts[place] == text; });
        }
    };

    // Hashes that all agree, that agree in the 32 bits a slot keeps and differ above, and keyed ones.
    using TextHash = uint64_t (*)(std::string_view);
    const TextHash kHashes[] = {
        [](std::string_view) -> uint64_t { return 7; },
        [](std::string_view text) -> uint64_t { return 7 | (uint64_t { text.size() } << 40); },
        [](std::string_view text) { return keyedHash(text); },
    };

    TEST(KeyedHashIndex, FindsEveryKeyWhateverItsHashShares)
    {
        for (auto* hash : kHashes) {
            IndexedTexts indexed { {}, {}, hash };
            EXPECT_EQ(indexed.find("absent"), KeyedHashIndex::kMissing);
            // Past a few growths of the table.
            for (int i = 0; i < 300; ++i)
                EXPECT_EQ(indexed.add("k" + std::to_string(i)), std::make_pair(size_t(i), true));
            EXPECT_EQ(indexed.add("k17"), std::make_pair(size_t { 17 }, false));
            for (int i = 0; i < 300; ++i)
                EXPECT_EQ(indexed.find("k" + std::to_string(i)), size_t(i));
            EXPECT_EQ(indexed.find("k300"), KeyedHashIndex::kMissing);

            // Built afresh, and added to without a look-up.
            indexed.index.rebuild(indexed.texts.size(), [&](size_t place) { return hash(indexed.texts[place]); });
            indexed.texts.push_back("late");
            indexed.index.add(hash("late"), indexed.texts.size() - 1);
            EXPECT_EQ(indexed.find("k299"), 299u);
            EXPECT_EQ(indexed.find("late"), 300u);
        }
    }

    // Erasing all but a few entries takes the table down to a few times their number, and what is
    // left is found as before, erased entries are not, and the table grows again as it fills.
    TEST(KeyedHashIndex, ShrinksWithItsEntries)
    {
        for (auto* hash : kHashes) {
            IndexedTexts indexed { {}, {}, hash };
            for (int i = 0; i < 2400; ++i)
                indexed.add("k" + std::to_string(i));
            size_t peak = indexed.index.slotCount();
            for (size_t place = 0; place < 2400; ++place) {
                if (place % 60 != 7)
                    indexed.index.erase(hash(indexed.texts[place]), place);
            }
            EXPECT_GE(peak, 4800u);
            EXPECT_LT(indexed.index.slotCount(), 8 * 40u);
            for (size_t place = 0; place < 2400; ++place)
                EXPECT_EQ(indexed.find(indexed.texts[place]), place % 60 == 7 ? place : KeyedHashIndex::kMissing);
            for (int i = 0; i < 1000; ++i)
                EXPECT_TRUE(indexed.add("again" + std::to_string(i)).second);
            EXPECT_EQ(indexed.find("k7"), 7u);
            EXPECT_EQ(indexed.find("again999"), 3399u);
            EXPECT_GE(indexed.index.slotCount(), 2 * 1040u);
        }
    }

} // namespace
} // namespace platform
