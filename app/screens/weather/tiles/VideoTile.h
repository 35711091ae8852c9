#pragma once

#include "app/screens/weather/tiles/BaseTile.h"

// The newest must-see clip's picture; opens the video tab.
class VideoTile : public BaseTile {
    PLATFORM_OBJECT(VideoTile, BaseTile)
public:
    static constexpr const char* kPlaceholderImageName = "nothumb";

    void setupTile() override;
    void setupForLocation(const std::shared_ptr<NRVLocation>&) override;
    void buttonPressed(const std::shared_ptr<platform::Object>&) override;
    // The clip does not depend on the place.
    void rebuildLocalVideo(const std::shared_ptr<NRVLocation>&); // rebuildLocalVideo:
};
