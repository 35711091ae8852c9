#pragma once

#include <cstdint>
#include <string>

// What kind of device the program runs on, how capable it is, what it is called, how much
// storage it has, and a per-install user identifier. Every answer is about the current device.
namespace UIDeviceKZ {

inline constexpr const char* kUIDeviceKZUserIdentifierKey = "UIDevice_KZ_UserIdentifierKey";
// Graphics power of a model the device table does not know (newer than every row).
inline constexpr int kUnknownModelGPUPower = 40;

bool isTablet();
// Also yes for a device that cannot tell its idiom.
bool isPhone();
// A screen of scale exactly 2.
bool hasRetinaDisplay();
// The tall 16:9 phone screen, in the orientation the screen reports now.
bool has16x9AspectRatio();
int relativeGPUPower();
// Made on first request, kept in user defaults, never changed afterwards.
std::string userIdentifier();
// "<marketing name> <storage>GB".
std::string mappedDeviceType();
std::string mappedPlatform();
// The hardware model identifier ("iPhone5,2").
std::string deviceType();
// The name with "-568h" on a tall screen.
std::string imageNameForDevice(const std::string& imageName); // imageNameForDevice:
// Whole gibibytes of the file system that holds Documents, plus 3 (a 13.5 GiB file system of a
// 16 GB device gives 16); 0 when it cannot be read.
uint64_t totalDiskspaceInGB();

} // namespace UIDeviceKZ
