/*
 * Checks when a configuration becomes stale and how one stored value reads as a bool, an integer
 * and a text. Staleness is driven by a test clock rather than by waiting, and the look-ups run
 * from a table of expected answers, followed by a category that doesn't exist.
 */
#include "app/data/NRVMobileAppConfig.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NRVMobileAppConfig, StaleAtItsTimeToLive)
{
    // Set up before the configuration, whose constructor reads the clock for its creation date.
    platform::TestEnvironment env;
    NRVMobileAppConfig config("norvane", 600);
    EXPECT_EQ(config.applicationId(), "norvane");
    EXPECT_FALSE(config.isStale());
    // Moves the age to exactly the lifetime, which pins down that the limit is inclusive.
    env.advanceClock(600);
    EXPECT_TRUE(config.isStale());
    // With a lifetime of 0 the age of 0 already reaches it, so the clock needn't move.
    EXPECT_TRUE(NRVMobileAppConfig("norvane", 0).isStale());
}

TEST(NRVMobileAppConfig, TypedLookUps)
{
    NRVMobileAppConfig config("norvane", 600);
    config.addConfigurationForCategory(
        platform::Value::Dictionary { { "yes", "Yes" }, { "on", "ON" }, { "one", "1" }, { "no", "no" }, { "zero", "0" },
            { "enabledx", "enabledx" }, { "numberZero", 0 }, { "numberTwo", 2 }, { "digits", "42abc" },
            { "letters", "abc" }, { "real", 2.5 }, { "list", platform::Value::makeArray({ 1 }) } },
        "ads");
    struct Case {
        const char* attribute;
        bool boolValue;
        int64_t intValue;
        std::optional<std::string> stringValue;
    };
    // The rows show that the conversions are independent: "42abc" is 42 as an integer yet false as
    // a bool, and "Yes" is true yet 0.
    const Case cases[] = {
        { "yes", true, 0, "Yes" },
        { "on", true, 0, "ON" },
        { "one", true, 1, "1" },
        { "no", false, 0, "no" },
        { "zero", false, 0, "0" },
        { "enabledx", false, 0, "enabledx" },
        { "numberZero", false, 0, "0" },
        { "numberTwo", true, 2, "2" },
        { "digits", false, 42, "42abc" },
        { "letters", false, 0, "abc" },
        { "real", true, 2, "2.5" },
        { "list", false, 0, "(\n    1\n)" },
        { "missing", false, 0, std::nullopt },
    };
    for (auto& c : cases) {
        // Adds the attribute's name to a failure, since all rows share the same three
        // expectations.
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(config.boolForAttributeInCategory(c.attribute, "ads"), c.boolValue);
        EXPECT_EQ(config.intForAttributeInCategory(c.attribute, "ads"), c.intValue);
        EXPECT_EQ(config.stringForAttributeInCategory(c.attribute, "ads"), c.stringValue);
    }
    // These attributes exist under "ads", so the checks also prove that a look-up doesn't stray
    // into another category.
    EXPECT_TRUE(config.objectForAttributeInCategory("yes", "video").isNull());
    EXPECT_FALSE(config.boolForAttributeInCategory("yes", "video"));
    EXPECT_EQ(config.intForAttributeInCategory("one", "video"), 0);
    EXPECT_FALSE(config.stringForAttributeInCategory("yes", "video"));
    EXPECT_EQ(config.allCategories(), std::vector<std::string> { "ads" });
}

} // namespace
