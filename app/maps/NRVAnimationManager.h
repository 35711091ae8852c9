#pragma once

#include "app/maps/NRVAnimationRenderer.h"
#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapRect.h"
#include "app/maps/NRVMapSeries.h"
#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NRVAnimationManagerDelegate;
class NRVMapLayer;
class NRVMapTileData;

namespace platform {
class MapView;
class Timer;
}

// Plays a weather layer as a loop of frames over the map. Each frame's tiles over the visible part
// of the map come from the map cache, one frame at a time in an order that takes both ends of the
// list first; the renderer stitches each frame; the first frame of the list shows once ready and,
// from the third processed frame on, a repeating timer shows the frames from the last to the
// first with a pause tick after the first.
//
// Every start begins a run with its own number; work a run queued does nothing once the loop has
// stopped or a later run began. A tile answer counts only for the frame being loaded and a square
// still awaited. All work runs on the main thread; the tile table and the frame list still have
// locks of their own.
class NRVAnimationManager : public platform::Object, public NRVMapCacheDelegate {
    PLATFORM_OBJECT(NRVAnimationManager, platform::Object)
public:
    // The longest loop the tile configuration's layers give (the radar's). A layer that offers more
    // frames plays its newest ones, so a tile server that lists ever more series cannot make the
    // loop keep ever more pictures.
    static const size_t kMaximumFrames;

    static std::shared_ptr<NRVAnimationManager> create() { return std::make_shared<NRVAnimationManager>(); }
    NRVAnimationManager() = default;
    ~NRVAnimationManager() override;

    // None of these is kept alive but the time zone.
    void setMapView(std::weak_ptr<platform::MapView> mapView) { m_mapView = std::move(mapView); }
    void setRenderer(std::weak_ptr<NRVAnimationRenderer> renderer) { m_renderer = std::move(renderer); }
    void setDelegate(std::weak_ptr<NRVAnimationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    void setTimeZone(std::optional<platform::TimeZone> zone) { m_timeZone = std::move(zone); }

    // Chooses the frames of the loop (the layer's frames for animation); resets the frames, their
    // pictures and the tile table.
    void setMapLayer(std::shared_ptr<NRVMapLayer>);
    const std::shared_ptr<NRVMapLayer>& mapLayer() const { return m_mapLayer; }
    // Clamped to 0..1; a new speed takes effect when the timer is next made.
    void setAnimationSpeed(float);
    float animationSpeed() const { return m_animationSpeed; }
    void setAnimating(bool);
    bool isAnimating() const { return m_animating; }
    unsigned totalFrames() const { return m_totalFrames; }

    void mapTileReceived(const std::shared_ptr<NRVMapTileData>&) override; // mapTileReceived:

    // The order frames are fetched in: 0, the last, then the middle at growing density.
    static std::vector<unsigned> fetchOrder(unsigned totalFrames);
    // The timer's interval for a loop of that many frames at a speed.
    static platform::TimeInterval timerInterval(size_t frameCount, float speed);

    // State, for tests.
    int currentFrame() const { return m_currentFrame; }
    unsigned framesRendered() const { return m_framesRendered; }
    // Frames processed with none of their tiles come, left out of the loop.
    unsigned framesFailed() const { return m_framesFailed; }
    float zoomScale() const { return m_zoomScale; }
    const NRVMapRect& mapRect() const { return m_mapRect; }
    NRVAnimationRenderer::Offset offset() const { return m_offset; }
    const std::shared_ptr<platform::Timer>& timer() const { return m_timer; }
    bool isFrameRendered(unsigned frame) const;

private:
    std::shared_ptr<NRVAnimationManagerDelegate> delegate() const { return m_delegate.lock(); }
    // Runs the task at the next turn while the run that queued it is still playing.
    void queueForRun(uint64_t run, std::function<void(NRVAnimationManager&)>);
    void startLoadingAnimations(uint64_t run);
    void loadNextFrame(uint64_t run);
    void processCurrentFrame(uint64_t run);
    void resetTileTable();
    void calculateOffsetUsingMapRect(const NRVMapRect&);
    void startTimer(uint64_t run);
    void animate();
    std::string timeStampOfFrame(int index) const;

    std::weak_ptr<platform::MapView> m_mapView;
    std::shared_ptr<NRVMapLayer> m_mapLayer;
    float m_zoomScale { 0 };
    NRVMapRect m_mapRect;
    unsigned m_totalFrames { 0 };
    std::weak_ptr<NRVAnimationRenderer> m_renderer;
    std::weak_ptr<NRVAnimationManagerDelegate> m_delegate;
    std::optional<platform::TimeZone> m_timeZone;
    bool m_animating { false };
    uint64_t m_run { 0 };
    NRVAnimationRenderer::Offset m_offset;
    bool m_offsetSet { false };
    NRVMapSeries::List m_seriesList;
    std::vector<NRVAnimationRenderer::NativeFrame> m_frameList;
    int m_currentFrame { 0 };
    unsigned m_rowsPerFrame { 0 };
    unsigned m_framesRendered { 0 };
    unsigned m_framesFailed { 0 };
    unsigned m_pauseFrames { 0 };
    std::shared_ptr<platform::Timer> m_timer;
    float m_animationSpeed { 0.5f };
    std::vector<std::shared_ptr<NRVMapTileData>> m_tileList;
    std::deque<unsigned> m_retrievalStack;
    std::map<std::string, std::optional<platform::Value::Data>> m_tilesByQuadKey;
    std::set<std::string> m_awaitedQuadKeys;
    unsigned m_tilesRemaining { 0 };
    unsigned m_frameNumberCurrentlyLoading { 0 };

    mutable std::recursive_mutex m_tileLock;
    mutable std::recursive_mutex m_frameLock;
};
