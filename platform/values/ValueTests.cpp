/*
 * Exercises the dynamic value type through its public face: typed answers, number text, decimals,
 * dictionaries, sharing between copies, freeing across threads and printed descriptions. The two
 * long dictionary tests run a dictionary beside a plain list that follows the same rules in the
 * simplest way, then compare the two by size, by walking and by look-up. Their keys and steps come
 * from fixed arithmetic, so the sequence of operations is the same in each run, although the
 * hashes of text keys change with the process.
 */
#include "platform/values/Value.h"

#include "platform/base/Format.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace platform {
namespace {

    TEST(ValueTests, KindsAndTypedAnswers)
    {
        // Each braced literal picks a constructor of Value by its C++ type: true goes to the bool
        // one because the integer template excludes bool, and Date and Data keep their own kinds.
        Value dictionary = Value::makeDictionary(
            { { "name", "Bergen" }, { "count", 42 }, { "ratio", 1.5 }, { "ok", true }, { "when", Date(1000) },
                { "bytes", Value::Data { 1, 2 } }, { "list", Value::makeArray({ 1, "two" }) } });

        EXPECT_EQ(dictionary.optionalString("name"), "Bergen");
        EXPECT_EQ(dictionary.optionalInt64("count"), 42);
        EXPECT_EQ(dictionary.optionalDouble("count"), 42.0);
        // A real asked for as an integer loses its fraction, so 1.5 answers 1.
        EXPECT_EQ(dictionary.optionalInt64("ratio"), 1);
        EXPECT_EQ(dictionary.optionalBool("ok"), true);
        EXPECT_EQ(dictionary.optionalDate("when"), Date(1000));
        EXPECT_EQ(dictionary.optionalData("bytes"), (Value::Data { 1, 2 }));
        // Look-ups chain without checks in between: the key gives the array, then index 1 gives
        // its second element.
        EXPECT_EQ(dictionary["list"][1].stringValue(), "two");

        // A missing key and a wrong kind both answer nothing.
        EXPECT_EQ(dictionary.optionalString("missing"), std::nullopt);
        // Numbers convert among themselves but not into text; their text form is asked for through
        // numberStringValue.
        EXPECT_EQ(dictionary.optionalString("count"), std::nullopt);
        EXPECT_EQ(dictionary.optionalInt64("name"), std::nullopt);
        EXPECT_EQ(dictionary.optionalArray("name"), std::nullopt);
        // A miss gives a reference to the null value, not an error, both for an index past the end
        // and for a key asked of a text.
        EXPECT_TRUE(dictionary["list"][7].isNull());
        EXPECT_TRUE(Value("text")["key"].isNull());
    }

    TEST(ValueTests, NumberText)
    {
        // The largest unsigned number does not fit an int64_t, so the constructor stores it as a
        // decimal and its twenty digits survive. The text "42" holds digits but is not a number,
        // hence no answer.
        struct Case {
            Value value;
            std::optional<std::string> text;
        } cases[] = {
            { 42, "42" },
            { true, "1" },
            { false, "0" },
            { 1.5, "1.5" },
            { 100.0, "100" },
            { -0.25, "-0.25" },
            { INT64_MIN, "-9223372036854775808" },
            { *Decimal::fromString("1.10"), "1.10" },
            { uint64_t(18446744073709551615ULL), "18446744073709551615" },
            { "42", std::nullopt },
            { Value(), std::nullopt },
        };
        for (auto& c : cases)
            EXPECT_EQ(c.value.numberStringValue(), c.text) << formatDescription(c.value);
    }

    TEST(ValueTests, DecimalKeepsDigitsAndComparesAsNumber)
    {
        auto a = *Decimal::fromString("1.10");
        auto b = *Decimal::fromString("1.9");
        EXPECT_EQ(a.stringValue(), "1.10");
        // The digits after the point are a fraction, not a count: 1.10 is below 1.9 although 10 is
        // above 9.
        EXPECT_LT(a, b);
        EXPECT_EQ(a, *Decimal::fromString("1.1"));
        // Equality of values follows the number, not the digits kept for printing, so 1.10 equals
        // 1.100.
        EXPECT_EQ(Value(a), Value(*Decimal::fromString("1.100")));
        EXPECT_LT(*Decimal::fromString("-2"), *Decimal::fromString("-1.5"));
        EXPECT_EQ(Decimal::fromString("1e3")->stringValue(), "1000");
        // The exponent is worked into the digits: -0.5 times 10 to the -2 prints as -0.005.
        EXPECT_EQ(Decimal::fromString("-0.5e-2")->stringValue(), "-0.005");
        // Thirty digits are beyond int64_t, so the answer is clamped to the largest one instead of
        // wrapping.
        EXPECT_EQ(Decimal::fromString("123456789012345678901234567890")->int64Value(), INT64_MAX);
        // Truncation goes towards zero: -7.9 gives -7, where rounding down would give -8.
        EXPECT_EQ(Decimal::fromString("-7.9")->int64Value(), -7);
        EXPECT_DOUBLE_EQ(Decimal::fromString("2.5e-1")->doubleValue(), 0.25);
        // An exponent this large is refused; written out, the number would need a billion digits.
        EXPECT_EQ(Decimal::fromString("1e999999999"), std::nullopt);
        EXPECT_EQ(Decimal::fromString("1e-1001"), std::nullopt);
        // Zero stays zero whatever its exponent, so the exponents refused for other digits are
        // accepted here.
        EXPECT_EQ(Decimal::fromString("0e999999999"), Decimal::fromString("0"));
        EXPECT_EQ(Decimal::fromString("0.00e-1001")->stringValue(), "0");
        for (const char* bad : { "", "-", ".", "1e", "1x", "--1", "1.2.3" })
            EXPECT_EQ(Decimal::fromString(bad), std::nullopt) << bad;
    }

    TEST(ValueTests, DictionaryKeepsOrderAndKeysByValue)
    {
        Value::Dictionary dictionary;
        // Forty keys pass kIndexThreshold (32), so the look-ups below go through the index and not
        // the search in order.
        for (int i = 0; i < 40; ++i)
            dictionary.set(format("k%d", i), i);
        dictionary.set("k3", "replaced");
        dictionary.set(Date(86400), "a day");
        EXPECT_EQ(dictionary.size(), 41u);
        // Reading entries() by position is valid here because nothing has been removed yet, so
        // there are no gaps to shift the count.
        EXPECT_EQ(dictionary.entries()[3].second, Value("replaced"));
        EXPECT_EQ(dictionary.optionalInt64("k39"), 39);
        EXPECT_EQ(*dictionary.find(Value(Date(86400))), Value("a day"));
        EXPECT_TRUE(dictionary.remove("k0"));
        // After a removal the first entry is asked of begin(), which skips gaps; entries()[0] may
        // be the gap that k0 left.
        EXPECT_EQ(dictionary.begin()->first, Value("k1"));
        EXPECT_EQ(dictionary.optionalInt64("k39"), 39);
        EXPECT_FALSE(dictionary.contains("k0"));

        // Entries handed over at once behave as if set one by one, date keys included.
        for (size_t count : { size_t { 3 }, size_t { 40 } }) {
            std::vector<Value::Dictionary::Entry> entries;
            for (size_t i = 0; i < count; ++i)
                entries.emplace_back(Date(static_cast<double>(i)), static_cast<int64_t>(i));
            // With a count of 3 the dates 0, 1 and 2 are followed by Date(1) again and "text":
            // five entries, four different keys. The repeat overwrites place 1, and "text" lands
            // at place 3, which is count.
            entries.emplace_back(Date(1), "again");
            entries.emplace_back("text", "last");
            // This constructor merges repeated keys. The one taking UniqueKeys relies on the
            // caller having ruled them out, so it must not be given this list.
            Value::Dictionary gathered(std::move(entries));
            EXPECT_EQ(gathered.size(), count + 1);
            EXPECT_EQ(gathered.entries()[1].second, Value("again"));
            EXPECT_EQ(gathered.entries()[count].first, Value("text"));
            EXPECT_EQ(*gathered.find(Value(Date(static_cast<double>(count - 1)))), Value(count - 1));
        }

        // Equality ignores key order; numbers of different kinds differ.
        EXPECT_EQ(Value::makeDictionary({ { "a", 1 }, { "b", 2 } }), Value::makeDictionary({ { "b", 2 }, { "a", 1 } }));
        EXPECT_NE(Value(1), Value(1.0));
        EXPECT_NE(Value(1), Value(true));
    }

    // Keys set, removed and set again in a mixed order, against a list kept in order the plain way:
    // the dictionary walks, finds and counts the same entries at every size, across the size where it
    // starts indexing and while removed entries leave gaps or have them closed.
    TEST(ValueTests, RemovalKeepsTheOrderOfTheOthers)
    {
        // Twenty keys can never reach the index threshold of 32, so that round covers only the
        // search in order; the wider ranges have room to pass it.
        for (int keyRange : { 20, 90, 300 }) {
            Value::Dictionary dictionary;
            std::vector<std::pair<int, int>> expected;
            uint32_t random = 12345u + static_cast<uint32_t>(keyRange);
            auto next = [&](int bound) {
                // A linear congruential step; the multiplication wraps modulo 2^32, which is well
                // defined for unsigned numbers.
                random = random * 1103515245u + 12345u;
                // The low eight bits are dropped because in such a generator they repeat after
                // short periods. The result runs from 0 to bound - 1.
                return static_cast<int>((random >> 8) % static_cast<uint32_t>(bound));
            };
            // Multiples of three become dates and the rest texts, so both kinds of key share one
            // dictionary. A number must map to the same key each time, since the list stores only
            // numbers.
            auto key = [](int number) { return number % 3 ? Value(format("key%d", number)) : Value(Date(number)); };
            for (int step = 0; step < 4000; ++step) {
                int number = next(keyRange);
                auto it = std::find_if(
                    expected.begin(), expected.end(), [&](auto& entry) { return entry.first == number; });
                // Removals come a little more often than additions while the dictionary is large, so
                // it grows and shrinks across the indexing threshold again and again.
                bool removes = next(100) < (expected.size() > static_cast<size_t>(keyRange / 2) ? 60 : 40);
                if (removes) {
                    // The answer of remove must tell whether the key was there, so removing a
                    // missing key is checked too.
                    EXPECT_EQ(dictionary.remove(key(number)), it != expected.end());
                    if (it != expected.end())
                        expected.erase(it);
                } else {
                    // The step serves as the value, so each set writes a different one and a stale
                    // value left behind would show.
                    dictionary.set(key(number), step);
                    // A key already held keeps its place and takes the new value; a new one, or
                    // one removed earlier, goes to the end.
                    if (it != expected.end())
                        it->second = step;
                    else
                        expected.emplace_back(number, step);
                }
                // The full comparison is costly, so it runs at step 0, at multiples of 97 and at
                // the last step.
                if (step % 97 && step != 3999)
                    continue;
                ASSERT_EQ(dictionary.size(), expected.size()) << keyRange << " " << step;
                size_t place = 0;
                for (auto& [entryKey, value] : dictionary) {
                    ASSERT_LT(place, expected.size());
                    EXPECT_EQ(entryKey, key(expected[place].first));
                    EXPECT_EQ(value, Value(expected[place].second));
                    ++place;
                }
                // Catches a walk that ends early, which the checks inside the loop would not
                // notice.
                EXPECT_EQ(place, expected.size());
                // Probes the whole range and not only the keys held, so a removed key that can
                // still be found is caught.
                for (int probe = 0; probe < keyRange; ++probe) {
                    auto found = std::find_if(
                        expected.begin(), expected.end(), [&](auto& entry) { return entry.first == probe; });
                    auto* value = dictionary.find(key(probe));
                    ASSERT_EQ(value != nullptr, found != expected.end()) << probe;
                    if (value) {
                        EXPECT_EQ(*value, Value(found->second));
                    }
                }
                // A copy holding the same entries without gaps is equal and hashes alike.
                Value::Dictionary rebuilt;
                for (auto& [number, value] : expected)
                    rebuilt.set(key(number), value);
                EXPECT_EQ(Value(dictionary), Value(rebuilt));
                // Equal values must hash alike, so neither gaps nor the history of removals may
                // enter the hash.
                EXPECT_EQ(Value(dictionary).hash(), Value(rebuilt).hash());
            }
        }
    }

    // A dictionary grown large and shrunk to a few keys, whichever way its keys went: it keeps the
    // order of the ones left, finds them and no other, copies and closes its gaps at the size it has
    // now (its index a few times its keys, not the most it held), and any of its keys can go next.
    TEST(ValueTests, AShrunkDictionaryBehavesAsOneThatNeverGrew)
    {
        constexpr int kPeak = 5000;
        // Forty is just above the index threshold of 32, so the dictionary still qualifies for an
        // index after shrinking.
        constexpr size_t kLeft = 40;
        auto key = [](int number) { return number % 5 ? Value(format("key%d", number)) : Value(Date(number)); };
        // Each way of shrinking names the place of the key to remove next, out of the ones left in order,
        // at the removal's step.
        struct Shrinking {
            const char* name;
            // A plain function pointer, so the lambdas below cannot capture. The result must be
            // below left, which is above kLeft whenever this is called.
            size_t (*next)(size_t left, size_t step);
        };
        // The scattered way multiplies the step by a large odd constant and takes the remainder:
        // step 0 gives place 0, and step 1, with 4999 keys left, gives place 1754.
        const Shrinking ways[] = {
            { "from the front", [](size_t, size_t) { return size_t { 0 }; } },
            { "from the back", [](size_t left, size_t) { return left - 1; } },
            { "in the middle", [](size_t left, size_t) { return left / 2; } },
            { "scattered", [](size_t left, size_t step) { return (step * 2654435761u) % left; } },
        };
        // A failed ASSERT in here leaves only this lambda; the test itself goes on with its next
        // step.
        auto expectHolds = [&](const Value::Dictionary& dictionary, const std::vector<int>& left, const char* when) {
            ASSERT_EQ(dictionary.size(), left.size()) << when;
            size_t place = 0;
            for (auto& [entryKey, value] : dictionary) {
                ASSERT_LT(place, left.size()) << when;
                EXPECT_EQ(entryKey, key(left[place])) << when << " at " << place;
                EXPECT_EQ(value, Value(left[place])) << when;
                ++place;
            }
            // Sampling each seventh number keeps this quick and still meets both dates and texts,
            // as 7 and 5 share no factor.
            for (int number = 0; number < kPeak; number += 7) {
                bool isLeft = std::find(left.begin(), left.end(), number) != left.end();
                EXPECT_EQ(dictionary.contains(key(number)), isLeft) << when << ": " << number;
            }
            for (int number : left) {
                auto* value = dictionary.find(key(number));
                ASSERT_TRUE(value) << when << ": " << number;
                EXPECT_EQ(*value, Value(number)) << when;
            }
            // Forty keys allow at most 320 slots, far fewer than an index for 5000 keys would
            // take. The floor of 8 keeps the bound at 64 for tiny sizes, and a dictionary without
            // an index reports 0.
            EXPECT_LE(dictionary.indexSlotCount(), 8 * std::max(left.size(), size_t { 8 })) << when;
        };
        for (auto& way : ways) {
            // Adds the way's name to failures, including those raised inside expectHolds.
            SCOPED_TRACE(way.name);
            Value::Dictionary dictionary;
            std::vector<int> left;
            for (int number = 0; number < kPeak; ++number) {
                dictionary.set(key(number), number);
                left.push_back(number);
            }
            for (size_t step = 0; left.size() > kLeft; ++step) {
                size_t place = way.next(left.size(), step);
                // The first entry is taken as a caller would, from the dictionary's own start.
                Value removed = place ? key(left[place]) : dictionary.begin()->first;
                // For place 0 the key came from begin(), so this also checks that the start moves
                // past the gaps of removed entries.
                ASSERT_EQ(removed, key(left[place]));
                ASSERT_TRUE(dictionary.remove(removed));
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(place));
            }
            expectHolds(dictionary, left, "shrunk");
            // The copy has to find and walk its entries without leaning on the original's storage,
            // gaps or index.
            Value::Dictionary copy = dictionary;
            expectHolds(copy, left, "copied");

            // Keys taken out and set again, which moves them to the end.
            for (int round = 0; round < 200; ++round) {
                // With forty keys, 200 rounds remove far more entries than are held, so gaps pile
                // up and must be closed several times along the way.
                int number = left[static_cast<size_t>(round * 7) % left.size()];
                ASSERT_TRUE(dictionary.remove(key(number)));
                dictionary.set(key(number), number);
                left.erase(std::find(left.begin(), left.end(), number));
                left.push_back(number);
            }
            expectHolds(dictionary, left, "after removals and sets");

            for (size_t place = 0; place < left.size(); ++place) {
                // Each place starts from a fresh copy, so one removal does not influence the next.
                Value::Dictionary fewer = dictionary;
                auto others = left;
                EXPECT_TRUE(fewer.remove(key(others[place])));
                // The second removal must find nothing: the gap left by the first no longer counts
                // as the key.
                EXPECT_FALSE(fewer.remove(key(others[place])));
                others.erase(others.begin() + static_cast<std::ptrdiff_t>(place));
                expectHolds(fewer, others, "one removed");
            }

            // Emptied from the front, then filled again.
            while (!dictionary.isEmpty()) {
                ASSERT_EQ(dictionary.begin()->first, key(left.front()));
                // The key is copied out first, because begin()->first refers into the very entry
                // that remove clears.
                Value first = dictionary.begin()->first;
                dictionary.remove(first);
                left.erase(left.begin());
            }
            EXPECT_TRUE(dictionary.begin() == dictionary.end());
            // Setting a key after emptying checks that the first place was kept right: begin()
            // must show the new entry, not the end.
            dictionary.set("again", 1);
            EXPECT_EQ(dictionary.begin()->first, Value("again"));
            EXPECT_EQ(dictionary.size(), 1u);
        }
    }

    TEST(ValueTests, CopiesShareUntilChanged)
    {
        Value original = Value::makeArray({ 1, 2 });
        Value copy = original;
        // The array is shared with the original at this point, so append must copy it before
        // changing it.
        copy.append(3);
        EXPECT_EQ(original.size(), 2u);
        EXPECT_EQ(copy.size(), 3u);

        Value built;
        // The value is still null here; set turns it into an empty dictionary first.
        built.set("key", "value");
        Value copyOfBuilt = built;
        built.set("key", "changed");
        EXPECT_EQ(copyOfBuilt.optionalString("key"), "value");
    }

    TEST(ValueTests, DictionariesOutliveTheThreadThatMadeThemAndAreFreedAnywhere)
    {
        // Made on one thread and freed on another, or freed as a thread ends after what it kept for
        // later dictionaries is gone; the sanitizers watch every block.
        auto make = [](int seed) {
            // Two nested dictionaries, so freeing one value releases the storage of both.
            return Value::makeDictionary({ { "seed", seed }, { "inner", Value::makeDictionary({ { "a", seed } }) } });
        };
        std::vector<Value> madeElsewhere;
        // The thread is joined at once, so the vector it fills needs no lock.
        std::thread([&] {
            // Must stand before the first make on this thread: thread-local objects are destroyed
            // in reverse order of construction, so this value is freed after whatever make sets up
            // later for the thread.
            thread_local Value keptUntilTheThreadEnds;
            keptUntilTheThreadEnds = make(-1);
            for (int seed = 0; seed < 50; ++seed) {
                // Dies at the end of each round, so its storage is released on the thread that
                // made it, while the next line's value outlives that thread.
                Value freedHere = make(seed);
                madeElsewhere.push_back(make(seed));
            }
        }).join();
        for (int seed = 0; seed < 50; ++seed)
            EXPECT_EQ(madeElsewhere[static_cast<size_t>(seed)], make(seed));
        // Frees on the main thread what the finished thread had built.
        madeElsewhere.clear();
        std::thread([&] {
            for (int seed = 0; seed < 50; ++seed)
                EXPECT_EQ(make(seed)["inner"]["a"], Value(seed));
        }).join();
    }

    TEST(ValueTests, Description)
    {
        Value value = Value::makeDictionary({ { "name", "two words" }, { "list", Value::makeArray({ 1, 2.5 }) } });
        // Inside a container a text with a space is quoted, a list stands in parentheses without a
        // comma after its last element, and each level indents by four spaces.
        EXPECT_EQ(
            format("%@", value), "{\n    name = \"two words\";\n    list = (\n        1,\n        2.5\n    );\n}");
        // On its own a text prints bare, without quotes.
        EXPECT_EQ(format("%@", Value("plain")), "plain");
        EXPECT_EQ(format("%@", Date(0)), "1970-01-01 00:00:00 +0000");
        // The reference date is the start of 2001 in UTC, so one second before it falls in the
        // last second of 2000.
        EXPECT_EQ(format("%@", Date::fromTimeIntervalSinceReferenceDate(-1)), "2000-12-31 23:59:59 +0000");
    }

} // namespace
} // namespace platform
