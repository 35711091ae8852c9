#pragma once

#include "app/screens/weather/tiles/BaseTile.h"

// When rain or snow starts or stops at the place, with the next event's kind as its title. Nothing
// in the application shows it yet.
class RainSSTile : public BaseTile {
    PLATFORM_OBJECT(RainSSTile, BaseTile)
public:
    RainSSTile();

    void setupTile() override;
    void setupForLocation(const std::shared_ptr<NRVLocation>&) override;
    void buttonPressed(const std::shared_ptr<platform::Object>&) override;

    // Outlets.
    std::shared_ptr<platform::Label> offsetPhrase;
    std::shared_ptr<platform::View> labelView;
};
