#pragma once

#include "platform/base/Progress.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ScreenDriver;
}
class NRVMasterViewController;

// What a tour of the application's screens needs of the run that drives it: the driver over the
// window, the root screen, a bounded wait, numbered screenshots and the run's log of steps.
struct NRVScreenshotTourContext {
    platform::ScreenDriver& driver;
    std::shared_ptr<NRVMasterViewController> root;
    // Runs the main loop until the condition holds or the run's wait limit passes; false (with the
    // step named in the log) when the limit passed first. It hears the work of the tour's step and
    // `work`: activities of work begun before the step that the condition waits for (a request a
    // screen opened earlier made).
    std::function<bool(const std::string& waitingFor, const std::function<bool()>& condition,
        const std::vector<platform::Progress::ActivityId>& work)>
        waitFor;
    // Runs the main loop for a while, so that animations and deliveries settle.
    std::function<void(double seconds)> settle;
    // Writes the next numbered screenshot of the window, named for what it shows ("maps-radar"), once
    // the screen has settled and, when a condition is given, at the first moment it holds after that
    // (a loop on its newest frame).
    std::function<void(const std::string& what, const std::function<bool()>& shown)> screenshot;
    // A line in the run's log of steps.
    std::function<void(const std::string& what)> step;
    // Notes content that the pictures to come are taken without (a picture, tiles, a loop's frames, a
    // feed), once its wait or a step has said so in the log.
    std::function<void(const std::string& what)> contentMissing;
    // Whether nothing on the window still loads or moves, leaving out what an earlier picture gave up
    // waiting for, as a picture's own wait to settle does.
    std::function<bool()> isSettled;
    // Begins a step of its own for what follows: each tour's waits hear the work it starts, not
    // what an earlier tour left going.
    std::function<void()> beginStage;
};

// Tours of the tabs and popups. Each starts from the weather tab, leaves the application on the
// weather tab again, and answers false when a wait for a screen or a control it acts on ran out.
// Content that never came (a picture, tiles, a feed) is noted and photographed as the screen shows
// it, and the tour goes on.
namespace NRVScreenshotTour {
bool maps(NRVScreenshotTourContext&);
bool video(NRVScreenshotTourContext&);
bool severeAlerts(NRVScreenshotTourContext&);
bool seasonal(NRVScreenshotTourContext&);
}
