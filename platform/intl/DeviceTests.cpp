/*
 * Checks the device and screen facts in two states: untouched, where they must match uname or the
 * values of a standard phone, and fixed by a test. The second test also checks that fixed values
 * do not outlive their TestEnvironment, by ending one environment and starting another.
 */
#include "platform/intl/Device.h"

#include "platform/intl/Screen.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

using namespace platform;

namespace {

TEST(Device, DefaultsComeFromTheSystemOrAStandardPhone)
{
    TestEnvironment env;
    struct utsname name;
    // An assertion rather than an expectation, because the comparisons below read the struct that
    // uname fills.
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(Device::hardwareModel(), name.machine);
    EXPECT_EQ(Device::systemName(), name.sysname);
    EXPECT_EQ(Device::systemVersion(), name.release);
    EXPECT_EQ(Device::userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    EXPECT_EQ(Device::orientation(), DeviceOrientation::Portrait);
    EXPECT_EQ(Device::carrierName(), "");
    // Stops the test here if there is no size, since the next line dereferences it.
    ASSERT_TRUE(Device::totalDiskSize().has_value());
    EXPECT_GT(*Device::totalDiskSize(), 0u);
    EXPECT_EQ(Screen::bounds(), (ScreenSize { 320, 568 }));
    EXPECT_EQ(Screen::scale(), 2.0);
}

TEST(Device, EveryFactCanBeFixedAndIsPutBackByTheTestEnvironment)
{
    {
        // The inner scope destroys this environment before the checks at the end of the test run.
        TestEnvironment env;
        Device::setHardwareModelForTesting("iPhone5,2");
        Device::setUserInterfaceIdiomForTesting(UserInterfaceIdiom::Pad);
        Device::setSystemNameForTesting("PhoneOS");
        Device::setSystemVersionForTesting("7.0");
        Device::setOrientationForTesting(DeviceOrientation::LandscapeLeft);
        // Fixing the size to nothing is itself a fixed answer, so the getter returns nothing
        // instead of asking the file system.
        Device::setTotalDiskSizeForTesting(std::nullopt);
        Device::setCarrierNameForTesting("Carrier");
        Screen::setBoundsForTesting({ 568, 320 });
        Screen::setScaleForTesting(std::nullopt);

        EXPECT_EQ(Device::hardwareModel(), "iPhone5,2");
        EXPECT_EQ(Device::userInterfaceIdiom(), UserInterfaceIdiom::Pad);
        EXPECT_EQ(Device::systemName(), "PhoneOS");
        EXPECT_EQ(Device::systemVersion(), "7.0");
        EXPECT_EQ(Device::orientation(), DeviceOrientation::LandscapeLeft);
        EXPECT_EQ(Device::totalDiskSize(), std::nullopt);
        EXPECT_EQ(Device::carrierName(), "Carrier");
        EXPECT_EQ(Screen::bounds(), (ScreenSize { 568, 320 }));
        EXPECT_EQ(Screen::scale(), std::nullopt);

        // Replaces the earlier fixed nothing with 13.5 * 1,073,741,824 = 14,495,514,624 bytes, a
        // size beyond 32 bits.
        Device::setTotalDiskSizeForTesting(uint64_t(13.5 * (1 << 30)));
        EXPECT_EQ(Device::totalDiskSize(), uint64_t(13.5 * (1 << 30)));
    }
    TestEnvironment env;
    // The real machine name varies between hosts, so only the absence of the fixed value can be
    // checked.
    EXPECT_NE(Device::hardwareModel(), "iPhone5,2");
    EXPECT_EQ(Device::userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    EXPECT_EQ(Device::orientation(), DeviceOrientation::Portrait);
    EXPECT_TRUE(Device::totalDiskSize().has_value());
    EXPECT_EQ(Device::carrierName(), "");
    EXPECT_EQ(Screen::bounds(), (ScreenSize { 320, 568 }));
    EXPECT_EQ(Screen::scale(), 2.0);
}

} // namespace
