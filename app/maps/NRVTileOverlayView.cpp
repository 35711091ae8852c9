/*
 * Paints one map tile at a time: the view asks its overlay for the tile's picture and draws it
 * into the area's rectangle, or leaves the area untouched when there is none.
 */
#include "app/maps/NRVTileOverlayView.h"

#include "app/maps/NRVTileOverlay.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

NRVTileOverlayView::NRVTileOverlayView(const std::shared_ptr<NRVTileOverlay>& overlay)
    : platform::MapOverlayView(std::weak_ptr<platform::MapOverlay>(overlay))
{
}

bool NRVTileOverlayView::canDrawMapRectZoomScale(const platform::MapRect&, platform::MapZoomScale)
{
    // Waits for another thread's drawing to end; the answer is yes even for a tile that has no
    // picture yet.
    std::lock_guard lock(m_drawLock);
    return true;
}

void NRVTileOverlayView::drawMapRectZoomScaleInContext(
    const platform::MapRect& rect, platform::MapZoomScale zoomScale, platform::BitmapContext& context)
{
    std::lock_guard lock(m_drawLock);
    // The overlay is held weakly, so it can be gone by the time a drawing thread gets here.
    auto overlay = std::dynamic_pointer_cast<NRVTileOverlay>(this->overlay());
    if (!overlay)
        return;
    auto image = overlay->tileImageForMapRectZoomScale(rect, static_cast<float>(zoomScale));
    if (!image)
        return;
    context.drawImage(*image, rectForMapRect(rect), m_tileAlpha);
}
