/*
 * Checks the device answers against values planted in the platform's testing hooks. Each group of
 * expectations runs in a TestEnvironment, and the tables pair a planted model, screen or idiom
 * with the answers expected from it. The identifier test works through KZServiceDefaults, the same
 * store the code under test uses.
 */
#include "kzcore/foundation/UIDeviceKZ.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "platform/intl/Device.h"
#include "platform/intl/Screen.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kGiB = uint64_t(1) << 30;

// The last two rows are models the table lacks: they get power 40 and their raw identifier as both
// names.
TEST(UIDeviceKZTest, ModelsAnswerFromTheDeviceTable)
{
    struct Case {
        const char* model;
        int power;
        const char* deviceType;
        const char* platformName;
    } cases[] = {
        { "iPhone5,2", 10, "iPhone 5 CDMA 16GB", "iPhone 5" },
        { "iPhone3,2", 5, "iPhone 4 GSM 16GB", "iPhone 4" },
        { "iPad3,4", 20, "iPad 4 WiFi 16GB", "iPad 4" },
        { "x86_64", 100, "Simulator 16GB", "Simulator" },
        { "iPhone15,3", 40, "iPhone15,3 16GB", "iPhone15,3" },
        { "aarch64", 40, "aarch64 16GB", "aarch64" },
    };
    for (auto& c : cases) {
        // A new environment for each row, so that the log compared at the end holds only this
        // row's lines.
        platform::TestEnvironment env;
        platform::Device::setHardwareModelForTesting(c.model);
        // 13.5 GiB: the half is dropped and 3 is added, which gives the 16 in every expected name.
        platform::Device::setTotalDiskSizeForTesting(13 * kGiB + kGiB / 2);
        EXPECT_EQ(UIDeviceKZ::deviceType(), c.model);
        EXPECT_EQ(UIDeviceKZ::relativeGPUPower(), c.power) << c.model;
        EXPECT_EQ(UIDeviceKZ::mappedDeviceType(), c.deviceType) << c.model;
        EXPECT_EQ(UIDeviceKZ::mappedPlatform(), c.platformName) << c.model;
        // Exactly one line, because of the calls above only mappedDeviceType() asks for the
        // storage.
        EXPECT_EQ(env.log().lines(), std::vector<std::string> { "Storage Capacity of 16GB." });
    }
}

TEST(UIDeviceKZTest, UnreadableStorageCountsAsNone)
{
    platform::TestEnvironment env;
    platform::Device::setHardwareModelForTesting("iPhone5,1");
    // No value stands for a file system whose size cannot be read.
    platform::Device::setTotalDiskSizeForTesting(std::nullopt);
    EXPECT_EQ(UIDeviceKZ::totalDiskspaceInGB(), 0u);
    EXPECT_EQ(UIDeviceKZ::mappedDeviceType(), "iPhone 5 GSM 0GB");
    // The zero is returned before the capacity line is logged.
    EXPECT_TRUE(env.log().lines().empty());
}

TEST(UIDeviceKZTest, TheUserIdentifierIsMadeOnceAndKept)
{
    platform::TestEnvironment env;
    auto identifier = UIDeviceKZ::userIdentifier();
    EXPECT_EQ(identifier.size(), 36u);
    EXPECT_EQ(UIDeviceKZ::userIdentifier(), identifier);
    // The identifier must be in the defaults, not just remembered by the function.
    EXPECT_EQ(KZServiceDefaults::stringForKey(UIDeviceKZ::kUIDeviceKZUserIdentifierKey), identifier);

    // Replacing the stored value shows that each call reads the defaults: a copy held in memory
    // would still give the first identifier.
    KZServiceDefaults::setObjectForKey(
        platform::Value("kept-from-an-earlier-run"), UIDeviceKZ::kUIDeviceKZUserIdentifierKey);
    EXPECT_EQ(UIDeviceKZ::userIdentifier(), "kept-from-an-earlier-run");
}

// The rows cover the edges of both checks: a landscape screen is not tall, scale 3 is not Retina,
// a missing scale is not Retina, and a 0 by 0 screen, whose ratio is not a number, is not tall.
TEST(UIDeviceKZTest, ScreensAndIdioms)
{
    struct Case {
        platform::ScreenSize bounds;
        std::optional<double> scale;
        bool isTall;
        bool isRetina;
    } cases[] = {
        { { 320, 480 }, 1.0, false, false },
        { { 320, 568 }, 2.0, true, true },
        { { 568, 320 }, 2.0, false, true },
        { { 375, 667 }, 2.0, true, true },
        { { 414, 736 }, 3.0, true, false },
        { { 768, 1024 }, std::nullopt, false, false },
        { { 0, 0 }, 2.0, false, true },
    };
    for (auto& c : cases) {
        platform::TestEnvironment env;
        platform::Screen::setBoundsForTesting(c.bounds);
        platform::Screen::setScaleForTesting(c.scale);
        EXPECT_EQ(UIDeviceKZ::has16x9AspectRatio(), c.isTall) << c.bounds.width << "x" << c.bounds.height;
        EXPECT_EQ(UIDeviceKZ::hasRetinaDisplay(), c.isRetina) << c.bounds.width << "x" << c.bounds.height;
        // The suffix follows the aspect ratio alone, so the 414 by 736 screen of scale 3 gets
        // "-568h" too.
        EXPECT_EQ(UIDeviceKZ::imageNameForDevice("Default"), c.isTall ? "Default-568h" : "Default");
    }

    platform::TestEnvironment env;
    struct Idiom {
        platform::UserInterfaceIdiom idiom;
        bool isTablet;
        bool isPhone;
    } idioms[] = {
        { platform::UserInterfaceIdiom::Pad, true, false },
        { platform::UserInterfaceIdiom::Phone, false, true },
        { platform::UserInterfaceIdiom::Unspecified, false, true },
    };
    // Unspecified counts as a phone, so exactly one of the two answers is true in each row.
    for (auto& c : idioms) {
        platform::Device::setUserInterfaceIdiomForTesting(c.idiom);
        EXPECT_EQ(UIDeviceKZ::isTablet(), c.isTablet);
        EXPECT_EQ(UIDeviceKZ::isPhone(), c.isPhone);
    }
}

} // namespace
