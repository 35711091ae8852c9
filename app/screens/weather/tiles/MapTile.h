#pragma once

#include "app/screens/weather/tiles/BaseTile.h"

class NRVMapViewController;

namespace platform {
class MapView;
}

// A small map of the current place with the latest weather layer over it; opens the maps tab.
// The map controller is rebuilt only when the place changes.
class MapTile : public BaseTile {
    PLATFORM_OBJECT(MapTile, BaseTile)
public:
    static constexpr double kZoomLevel = 6;

    MapTile();

    void setupForLocation(const std::shared_ptr<NRVLocation>&) override;
    // The map tile's action takes no sender.
    void buttonPressed();

    const std::shared_ptr<NRVMapViewController>& mapViewController() const { return m_mapViewController; }

    // Outlets.
    std::shared_ptr<platform::MapView> mapView;
    std::shared_ptr<platform::View> mapsAreaView;

private:
    std::shared_ptr<NRVMapViewController> m_mapViewController;
};
