#include "app/screens/weather/tiles/MapTile.h"

#include "app/data/NRVLocation.h"
#include "app/maps/NRVMapViewController.h"
#include "platform/map/MapView.h"

MapTile::MapTile()
{
    registerOutlet("mapView", mapView);
    registerOutlet("mapsAreaView", mapsAreaView);
    registerAction("buttonPressed", [this](const std::shared_ptr<platform::Object>&) { buttonPressed(); });
}

void MapTile::buttonPressed() { runCustomBlock(); }

void MapTile::setupForLocation(const std::shared_ptr<NRVLocation>& place)
{
    // Another delivery for the same place keeps the map as it is; so does a second set-up without one.
    if (m_mapViewController) {
        bool samePlace = place && location() ? location()->isEqualToLocation(*place) : !place && !location();
        if (samePlace)
            return;
    }
    setLocation(place);
    setLocalizedTitle("tile.map.title");

    // The controller being replaced ends its registrations and takes its frames out of the map area.
    if (m_mapViewController) {
        m_mapViewController->setCurrentLocation(place);
        m_mapViewController->mapDidUnload();
    }
    m_mapViewController = NRVMapViewController::create();
    if (mapView) {
        mapView->setMapType(platform::MapType::Standard);
        platform::LocationCoordinate2D centre;
        if (place)
            centre = { place->coordinate().latitude, place->coordinate().longitude };
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*mapView, centre, kZoomLevel, false);
    }
    m_mapViewController->setMapView(mapView);
    m_mapViewController->setMapContainerView(mapsAreaView);
    m_mapViewController->mapDidLoad();
}
