/*
 * Checks that seeded draws repeat, that bounded draws stay in range, and that UUIDs have the right
 * form and follow the shared source. Tests that seed the shared source hold a TestEnvironment, so
 * the seed doesn't carry over into later tests.
 */
#include "platform/intl/RandomSource.h"

#include "platform/intl/RegularExpression.h"
#include "platform/intl/SeededRandomSource.h"
#include "platform/intl/UUID.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace platform;

namespace {

std::vector<uint32_t> draws(size_t count)
{
    std::vector<uint32_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(RandomSource::shared()->nextUInt32());
    return values;
}

TEST(RandomSource, SeededDrawsRepeatAndTheSystemSourceComesBack)
{
    std::vector<uint32_t> first;
    {
        // The inner scope ends this environment before the checks below, which expect the system
        // source to be back.
        TestEnvironment env;
        RandomSource::seedForTesting(42);
        first = draws(8);
        RandomSource::seedForTesting(42);
        EXPECT_EQ(draws(8), first);
        RandomSource::seedForTesting(43);
        EXPECT_NE(draws(8), first);
    }
    TestEnvironment env;
    EXPECT_EQ(dynamic_cast<SeededRandomSource*>(RandomSource::shared().get()), nullptr);
    // Two runs of 256 random bits being equal by chance is too unlikely to matter.
    EXPECT_NE(draws(8), draws(8));
}

TEST(RandomSource, UniformStaysBelowItsBound)
{
    // A fixed seed on a local source gives the same 2000 draws each run, so expecting all ten
    // values to appear is not left to luck.
    SeededRandomSource source(7);
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        auto value = source.uniform(10);
        ASSERT_LT(value, 10u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(source.uniform(0), 0u);
    EXPECT_EQ(source.uniform(1), 0u);
}

TEST(UUID, UpperCaseVersionFourTextAndFreshEachTime)
{
    TestEnvironment env;
    // The fixed 4 is the UUID version, and [89AB] holds the two variant bits, binary 10.
    auto form = RegularExpression::create("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    ASSERT_TRUE(form);
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto text = UUID().uuidString();
        EXPECT_TRUE(form->firstMatchInString(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);

    RandomSource::seedForTesting(1);
    auto seeded = UUID().uuidString();
    // Seeding again restarts the sequence, so an equal UUID shows that its bits come from the
    // shared source.
    RandomSource::seedForTesting(1);
    EXPECT_EQ(UUID().uuidString(), seeded);
}

} // namespace
