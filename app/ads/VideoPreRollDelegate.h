#pragma once

#include <memory>

class VideoPreRoll;

// The video screen's side of a pre-roll: told when the ad's data arrived, or that there is none.
class VideoPreRollDelegate {
public:
    virtual ~VideoPreRollDelegate() = default;
    virtual void videoPreRollDataLoaded(const std::shared_ptr<VideoPreRoll>&) = 0; // videoPreRollDataLoaded:
    virtual void videoPreRollNotAvailable(const std::shared_ptr<VideoPreRoll>&) = 0; // videoPreRollNotAvailable:
};
