#pragma once

#include "platform/ui/ActivityViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class ViewController;
}

// The share sheet of the Storm Desk and severe-alert popups: what it leaves out, and the beacons of
// the activity the user chose ("share:<service>-<subject>") and of a sheet left without completing.
namespace NRVShareSheet {

inline constexpr const char* kCancelBeacon = "share:cancel-pressed";

// Weibo, the pasteboard, contacts, printing and the camera roll.
const std::vector<std::string>& excludedActivityTypes();

// The beacon a chosen activity sends for the subject ("tropical-image", "severe"); nothing for an
// activity without one.
std::optional<std::string> beaconForActivity(const std::string& activityType, const std::string& subject);

// Presents the sheet with the items over the controller, animated.
void present(platform::ViewController& presenter, std::vector<platform::ActivityViewController::Item> items,
    const std::string& subject);

} // namespace NRVShareSheet
