/*
 * Answers questions about the current device from the platform's device and screen values and a
 * fixed table of models. The model lookups start from deviceType() and search the table through
 * knownModel(); a model without a row falls back to its raw identifier or to a default power. The
 * screen checks ask the platform again on each call and treat an unknown or degenerate value as
 * "no". The one thing kept between runs is the user identifier, which lives in the service
 * defaults and is made under a lock.
 */
#include "kzcore/foundation/UIDeviceKZ.h"

#include "kzcore/foundation/NSUUIDKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/intl/Device.h"
#include "platform/intl/Screen.h"

#include <cmath>
#include <mutex>
#include <string_view>

namespace UIDeviceKZ {

namespace {

    struct DeviceModel {
        std::string_view model;
        int gpuPower;
        std::string_view marketingName;
        std::string_view familyName;
    };

    // Names are exact, including the rows where a later model repeats an earlier one's name.
    constexpr DeviceModel kDeviceModels[] = {
        { "iPhone1,1", 1, "Original iPhone", "Original iPhone" },
        { "iPhone1,2", 1, "iPhone 3G", "iPhone 3G" },
        { "iPhone2,1", 5, "iPhone 3GS", "iPhone 3GS" },
        { "iPhone3,1", 5, "iPhone 4 GSM", "iPhone 4" },
        { "iPhone3,2", 5, "iPhone 4 GSM", "iPhone 4" },
        { "iPhone3,3", 5, "iPhone 4 CDMA", "iPhone 4" },
        { "iPhone4,1", 10, "iPhone 4S CDMA", "iPhone 4S" },
        { "iPhone5,1", 10, "iPhone 5 GSM", "iPhone 5" },
        { "iPhone5,2", 10, "iPhone 5 CDMA", "iPhone 5" },
        { "iPod1,1", 1, "iPod touch (1 Gen)", "iPod touch 1G" },
        { "iPod2,1", 5, "iPod touch (2 Gen)", "iPod touch 2G" },
        { "iPod3,1", 5, "iPod touch (3 Gen)", "iPod touch 3G" },
        { "iPod4,1", 10, "iPod touch (4 Gen)", "iPod touch 4G" },
        { "iPod5,1", 10, "iPod touch (5 Gen)", "iPod touch 5G" },
        { "iPad1,1", 5, "iPad WiFi", "iPad" },
        { "iPad1,2", 5, "iPad GSM", "iPad" },
        { "iPad2,1", 10, "iPad 2 WiFi", "iPad 2" },
        { "iPad2,2", 10, "iPad 2 GSM", "iPad 2" },
        { "iPad2,3", 10, "iPad 2 CDMA", "iPad 2" },
        { "iPad2,4", 10, "iPad 2 WiFi", "iPad 2" },
        { "iPad3,1", 10, "iPad 3 WiFi", "iPad 3" },
        { "iPad3,2", 10, "iPad 3 CDMA", "iPad 3" },
        { "iPad3,3", 10, "iPad 3 GSM", "iPad 3" },
        { "iPad3,4", 20, "iPad 4 WiFi", "iPad 4" },
        { "iPad3,5", 20, "iPad 4 GSM", "iPad 4" },
        { "iPad3,6", 20, "iPad 4 CDMA", "iPad 4" },
        { "iPad2,5", 10, "iPad Mini WiFi", "iPad Mini" },
        { "iPad2,6", 10, "iPad Mini GSM", "iPad Mini" },
        { "iPad2,7", 10, "iPad Mini CDMA", "iPad Mini" },
        { "AppleTV1,1", 1, "Apple TV (1st Gen)", "Apple TV" },
        { "AppleTV2,1", 5, "Apple TV (2nd Gen)", "Apple TV" },
        { "AppleTV3,1", 10, "Apple TV (3rd Gen)", "Apple TV" },
        { "i386", 100, "Simulator", "Simulator" },
        { "x86_64", 100, "Simulator", "Simulator" },
    };

    // Scans the table for an exact match. The pointer refers to the constant table, so it stays
    // valid for the whole run; callers must handle null, the answer for a model without a row.
    const DeviceModel* knownModel(std::string_view model)
    {
        for (auto& row : kDeviceModels) {
            if (row.model == model)
                return &row;
        }
        return nullptr;
    }

} // namespace

bool isTablet() { return platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

bool isPhone() { return platform::Device::userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad; }

bool hasRetinaDisplay()
{
    // The scale may be absent, which counts as no Retina display, and so does a scale of 3.
    auto scale = platform::Screen::scale();
    return scale && *scale == 2.0;
}

bool has16x9AspectRatio()
{
    // Height over width, so orientation matters: 320 by 568 gives 177, while 568 by 320 gives 56
    // and is not tall.
    auto bounds = platform::Screen::bounds();
    // In single precision, as the screen's size was kept: 568 / 320 gives 177.5, floored to 177.
    float ratio = static_cast<float>(bounds.height) / static_cast<float>(bounds.width) * 100.0f;
    // A zero width makes the ratio infinite or not a number, which the finiteness check turns into
    // "no". Flooring lets near 16:9 sizes pass: 667 / 375 gives 177.87 and 736 / 414 gives 177.78.
    return std::isfinite(ratio) && std::floor(ratio) == 177.0f;
}

int relativeGPUPower()
{
    auto* row = knownModel(deviceType());
    return row ? row->gpuPower : kUnknownModelGPUPower;
}

std::string userIdentifier()
{
    // Two first calls at once must not store two different identifiers.
    static std::mutex lock;
    // Held from the lookup through the store, so a second caller finds the identifier the first
    // one stored.
    std::lock_guard guard(lock);
    if (auto stored = KZServiceDefaults::stringForKey(kUIDeviceKZUserIdentifierKey))
        return *stored;
    auto identifier = NSUUIDKZ::UUIDAsString();
    KZServiceDefaults::setObjectForKey(platform::Value(identifier), kUIDeviceKZUserIdentifierKey);
    // Written out at once, before any caller sees the identifier, so that the next run can find
    // the same one.
    KZServiceDefaults::synchronize();
    return identifier;
}

std::string mappedDeviceType()
{
    auto model = deviceType();
    auto* row = knownModel(model);
    // An unknown model shows its raw identifier, as in "iPhone15,3 16GB". Asking for the storage
    // also logs a line when the size can be read.
    return platform::format("%@ %uGB", row ? std::string(row->marketingName) : model, totalDiskspaceInGB());
}

std::string mappedPlatform()
{
    auto model = deviceType();
    auto* row = knownModel(model);
    return row ? std::string(row->familyName) : model;
}

std::string deviceType() { return platform::Device::hardwareModel(); }

std::string imageNameForDevice(const std::string& imageName)
{
    return has16x9AspectRatio() ? imageName + "-568h" : imageName;
}

uint64_t totalDiskspaceInGB()
{
    auto bytes = platform::Device::totalDiskSize();
    if (!bytes)
        return 0;
    // The shift drops the fraction of a gibibyte. A readable size gives at least 3, so 0 can only
    // mean that the size was unreadable.
    uint64_t gigabytes = (*bytes >> 30) + 3;
    platform::logFormat("Storage Capacity of %uGB.", gigabytes);
    return gigabytes;
}

} // namespace UIDeviceKZ
