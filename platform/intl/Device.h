#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

// Posted (with no object) when the device turns, while orientation notifications are generated.
inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

// Facts about the device the program runs on. Each answers what the system reports unless a test
// fixed it; `TestEnvironment` puts every one back before and after each test.
class Device {
public:
    // The hardware model identifier ("iPhone5,2"); on Linux the machine name `uname` reports.
    static std::string hardwareModel();
    static void setHardwareModelForTesting(std::string);

    // A phone unless set.
    static UserInterfaceIdiom userInterfaceIdiom();
    static void setUserInterfaceIdiomForTesting(UserInterfaceIdiom);

    // The operating system's name and version, from `uname` unless set.
    static std::string systemName();
    static void setSystemNameForTesting(std::string);
    static std::string systemVersion();
    static void setSystemVersionForTesting(std::string);

    // Portrait unless set.
    static DeviceOrientation orientation();
    static void setOrientationForTesting(DeviceOrientation);
    // The device turns: its orientation changes and, between as many begins as ends of generating
    // orientation notifications, UIDeviceOrientationDidChangeNotification is posted.
    static void setOrientation(DeviceOrientation);
    static void beginGeneratingDeviceOrientationNotifications();
    static void endGeneratingDeviceOrientationNotifications();
    static bool isGeneratingDeviceOrientationNotifications();

    // The size in bytes of the file system that holds the sandbox's Documents folder; nothing when
    // it cannot be read. Setting nothing makes it unreadable.
    static std::optional<uint64_t> totalDiskSize();
    static void setTotalDiskSizeForTesting(std::optional<uint64_t> bytes);

    // The mobile carrier's name; empty when there is none (as on every Linux machine).
    static std::string carrierName();
    static void setCarrierNameForTesting(std::string);

    // Whether a camera can take pictures (the image picker's camera source); no on Linux unless set.
    static bool isCameraAvailable();
    static void setCameraAvailableForTesting(bool);
};

} // namespace platform
