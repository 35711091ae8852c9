/*
 * Checks the version arithmetic on its own and the bundle lookups against a test application. The
 * second test switches the main bundle from that application to a folder without the expected
 * entries and back, so the order of its steps matters.
 */
#include "kzcore/foundation/NSBundleKZ.h"

#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSBundleKZTest, VersionTextsBecomeNumbers)
{
    // "4.x.7" is 40000 + 0 + 7, as a part without a number still takes its place. "1.2.345" is
    // 10000 + 200 + 345 = 10545, the patch running into the minor's digits.
    struct Case {
        std::optional<std::string> text;
        uint32_t number;
    } cases[] = {
        { "4.2.1", 40201 },
        { "4.2", 40200 },
        { "4", 40000 },
        { "", 0 },
        { std::nullopt, 0 },
        { "4.x.7", 40007 },
        { "10.0.15", 100015 },
        // A part of 100 or more spills into the part before it.
        { "1.100", 20000 },
        { "1.2.345", 10545 },
    };
    for (auto& c : cases)
        EXPECT_EQ(NSBundleKZ::convertVersionStringToInteger(c.text), c.number) << c.text.value_or("(null)");

    // Four parts must raise; reaching ADD_FAILURE means the call returned.
    try {
        NSBundleKZ::convertVersionStringToInteger("1.2.3.4");
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Invalid parameter");
        EXPECT_EQ(exception.reason(), "Can't convert versionStrings with more than 3 components.");
    }
}

TEST(NSBundleKZTest, TheApplicationsNamesAndTheLibrarysBundleComeFromTheMainBundle)
{
    platform::TestEnvironment env;
    auto app = std::filesystem::path(NRV_TESTDATA_DIR) / "KZFoundationTest.app";
    // Has to precede the lookups below, which read whichever bundle is the main one at that
    // moment.
    platform::Bundle::setMainBundlePath(app);
    EXPECT_EQ(NSBundleKZ::applicationDisplayName(), "Norvane");
    EXPECT_EQ(NSBundleKZ::applicationVersionNumber(), "4.2");
    EXPECT_EQ(NSBundleKZ::applicationBuildNumber(), "117");
    EXPECT_EQ(NSBundleKZ::applicationDisplayVersion(), "v4.2 (117)");
    EXPECT_EQ(NSBundleKZ::kzCoreBundle()->bundleIdentifier(), "com.norvane.kzcore");

    // A bundle without the library's resources is a build error, and nothing is kept of it.
    platform::Bundle::setMainBundlePath(platform::Sandbox::home());
    EXPECT_EQ(NSBundleKZ::applicationDisplayVersion(), "v(null) ((null))");
    try {
        NSBundleKZ::kzCoreBundle();
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Fetch Bundle Exception");
        EXPECT_EQ(exception.reason(), "KZCore Bundle cannot be found.");
    }
    // With the application back in place the same call succeeds, which shows that the earlier
    // failure was not remembered.
    platform::Bundle::setMainBundlePath(app);
    EXPECT_TRUE(NSBundleKZ::kzCoreBundle());
}

} // namespace
