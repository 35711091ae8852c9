#pragma once

#include <string>

class NRVAnimationManager;

// What the radar loop tells its owner, on the main thread. Positions count from the end of the
// frame list.
class NRVAnimationManagerDelegate {
public:
    virtual ~NRVAnimationManagerDelegate() = default;

    virtual void animationOverlayDisplayedFrameWithTimeStamp(NRVAnimationManager&, unsigned position,
        const std::string& timeStamp)
        = 0; // animationOverlay:displayedFrame:withTimeStamp:
    virtual void animationStopped(NRVAnimationManager&) { } // animationStopped:
    virtual void animationStarted(NRVAnimationManager&) { } // animationStarted:
    virtual void loadingStarted() { }
    virtual void loadedFrame(unsigned /* framesProcessed */) { } // loadedFrame:
    virtual void allFramesLoaded() { }
};
