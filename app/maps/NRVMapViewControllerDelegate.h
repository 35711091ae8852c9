#pragma once

#include <optional>
#include <string>

// What the map controller tells the screen that hosts it, on the main thread. Every operation is
// optional; a host that leaves one out hears nothing of it.
class NRVMapViewControllerDelegate {
public:
    virtual ~NRVMapViewControllerDelegate() = default;

    // The time of the frame shown, or nothing when no frame is shown.
    virtual void updateTimeStamp(const std::optional<std::string>&) { } // updateTimeStamp:
    // The loop's frame position, counted from the end of its frame list.
    virtual void updateFrameNumber(unsigned) { } // updateFrameNumber:
    virtual void updateTotalFrames(unsigned) { } // updateTotalFrames:
    virtual void animationLoadStarted() { }
    // How many frames of the loop have been processed.
    virtual void animationLoaded(unsigned) { } // animationLoaded:
    virtual void animationLoadFinished() { }
};
