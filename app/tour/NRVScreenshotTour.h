#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ScreenDriver;
}
class NRVMasterViewController;
class VideoViewController;

// What a tour of the application's screens needs of the run that drives it: the driver over the
// window, the root screen, a bounded wait, numbered screenshots and the run's log of steps.
struct NRVScreenshotTourContext {
    platform::ScreenDriver& driver;
    std::shared_ptr<NRVMasterViewController> root;
    // Runs the main loop until the condition holds or the run's wait limit passes; false (with the
    // step named in the log) when the limit passed first.
    std::function<bool(const std::string& waitingFor, const std::function<bool()>& condition)> waitFor;
    // Runs the main loop for a while, so that animations and deliveries settle.
    std::function<void(double seconds)> settle;
    // Writes the next numbered screenshot of the window, named for what it shows ("maps-radar"), once
    // the screen has settled and, when a condition is given, at the first moment it holds after that
    // (a loop on its newest frame).
    std::function<void(const std::string& what, const std::function<bool()>& shown)> screenshot;
    // A line in the run's log of steps.
    std::function<void(const std::string& what)> step;
};

// Tours of the tabs and popups. Each starts from the weather tab, leaves the application on the
// weather tab again, and answers false when one of its waits ran out.
namespace NRVScreenshotTour {
bool maps(NRVScreenshotTourContext&);
bool video(NRVScreenshotTourContext&);
bool severeAlerts(NRVScreenshotTourContext&);
bool seasonal(NRVScreenshotTourContext&);

// What a video's pre-roll countdown reads when it is photographed: a point every machine reaches
// after the screen has settled, where at its first second a busy one would already be past it.
constexpr int kPrerollCountdownShown = 10;
// The number the pre-roll's countdown shows, if one plays.
std::optional<int> prerollCountdown(const VideoViewController&);
// Whether the tab shows its pre-roll at that point, or no pre-roll still to wait for (none plays,
// or it is shorter or already past it).
bool prerollAtSetPoint(const VideoViewController&);
}
