#include "kzcore/foundation/NSBundleKZ.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(NSBundleKZTest, VersionTextsBecomeNumbers)
{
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

    try {
        NSBundleKZ::convertVersionStringToInteger("1.2.3.4");
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Invalid parameter");
        EXPECT_EQ(exception.reason(), "Can't convert versionStrings with more than 3 components.");
    }
}

} // namespace
