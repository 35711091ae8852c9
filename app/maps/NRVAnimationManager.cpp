/*
 * Loads the frames of a layer's loop one at a time and plays them from the highest index down to
 * 0. Turning animation on starts a numbered run. A frame's tiles come from the cache or as later
 * answers; once none is awaited, the renderer turns them into a frame kept in m_frameList. The
 * timer starts with the third processed frame. Steps follow each other mostly as main-queue tasks,
 * dropped when the run has changed. Where both locks are needed, m_tileLock is taken first or both
 * together.
 */
#include "app/maps/NRVAnimationManager.h"

#include "app/maps/NRVAnimationManagerDelegate.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapTileData.h"
#include "app/screens/MKMapViewNRV.h"
#include "platform/base/Log.h"
#include "platform/map/MapView.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"

#include <algorithm>

NRVAnimationManager::~NRVAnimationManager()
{
    if (m_timer)
        m_timer->invalidate();
}

// Spreads the early fetches over the loop, so that it can play coarsely while the gaps fill. The
// two ends come first, then each third frame, then the rest in two alternating passes. Ten frames
// give 0, 9, 1, 4, 7, then 2, 5, 8, then 3, 6.
std::vector<unsigned> NRVAnimationManager::fetchOrder(unsigned totalFrames)
{
    if (totalFrames == 0)
        return {};
    std::vector<unsigned> order { 0, totalFrames - 1 };
    std::vector<unsigned> left;
    for (unsigned frame = 1; frame + 1 < totalFrames; ++frame) {
        if ((frame - 1) % 3 == 0)
            order.push_back(frame);
        else
            left.push_back(frame);
    }
    for (size_t position = 0; position < left.size(); position += 2)
        order.push_back(left[position]);
    for (size_t position = 1; position < left.size(); position += 2)
        order.push_back(left[position]);
    return order;
}

// Seconds between ticks. Speed 0.5 gives the base, 1 halves it (0.25 s for ten frames, 0.175 s for
// eleven), and anything below 0.25 doubles it. The floor also keeps the divisor from reaching 0,
// and at 0.25 both branches give 0.5, so there is no jump.
platform::TimeInterval NRVAnimationManager::timerInterval(size_t frameCount, float speed)
{
    double base = frameCount > 10 ? 0.35 : 0.5;
    float factor = speed < 0.25f ? 0.5f : 2 * speed;
    return base * (1 / static_cast<double>(factor));
}

// The larger of the two limits, so that the cut in setMapLayer shortens neither kind of loop below
// its own limit.
const size_t NRVAnimationManager::kMaximumFrames
    = std::max(NRVMapLayer::kRadarFrameLimit, NRVMapTileConfig::kForecastFrameLimit);

// Replaces the frames and empties everything derived from the old ones under both locks, so that
// m_frameList and m_seriesList keep the same length and one index serves both.
void NRVAnimationManager::setMapLayer(std::shared_ptr<NRVMapLayer> layer)
{
    std::scoped_lock lock(m_tileLock, m_frameLock);
    m_mapLayer = std::move(layer);
    m_seriesList = m_mapLayer ? m_mapLayer->animationSeries().value_or(NRVMapSeries::List {}) : NRVMapSeries::List {};
    if (m_seriesList.size() > kMaximumFrames)
        m_seriesList.resize(kMaximumFrames);
    m_totalFrames = static_cast<unsigned>(m_seriesList.size());
    m_currentFrame = 0;
    m_frameList.assign(m_totalFrames, std::monostate {});
    m_tilesByQuadKey.clear();
    m_awaitedQuadKeys.clear();
    m_retrievalStack.clear();
}

// A timer already running keeps its interval; the new speed is read when startTimer makes the next
// one.
void NRVAnimationManager::setAnimationSpeed(float speed) { m_animationSpeed = std::clamp(speed, 0.0f, 1.0f); }

// False also for an index past the end and for a frame that was processed without a picture.
bool NRVAnimationManager::isFrameRendered(unsigned frame) const
{
    std::lock_guard lock(m_frameLock);
    return frame < m_frameList.size() && !std::holds_alternative<std::monostate>(m_frameList[frame]);
}

// Starts or stops a run. The old timer and tile requests go first in both directions. Stopping
// leaves m_frameList as it is; setMapLayer is what empties it.
void NRVAnimationManager::setAnimating(bool animating)
{
    if (animating == m_animating)
        return;
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
    auto cache = NRVMapCache::sharedInstance();
    auto self = sharedAs<NRVAnimationManager>();
    cache->cancelAllTileRequestsForDelegate(self);
    cache->stopListeningForTileDataWithDelegate(self);
    m_animating = animating;
    if (!animating) {
        {
            // Released at the end of this block, so the delegate is called without the lock.
            std::lock_guard lock(m_tileLock);
            m_retrievalStack.clear();
            m_awaitedQuadKeys.clear();
        }
        if (auto delegate = this->delegate())
            delegate->animationStopped(*this);
        return;
    }
    // Tasks queued by an earlier run carry the old number and are dropped, even if animation was
    // stopped and started again before they ran.
    uint64_t run = ++m_run;
    m_zoomScale = 0;
    m_mapRect = {};
    if (auto mapView = m_mapView.lock()) {
        m_zoomScale = MKMapViewNRV::zoomScale(*mapView);
        m_mapRect = mapView->visibleMapRect();
        if (auto renderer = m_renderer.lock())
            renderer->setFrame(mapView->frame());
    }
    if (auto delegate = this->delegate())
        delegate->loadingStarted();
    queueForRun(run, [run](NRVAnimationManager& manager) { manager.startLoadingAnimations(run); });
}

// The check is made when the task runs, not when it is queued. The weak pointer keeps a waiting
// task from prolonging the manager's life.
void NRVAnimationManager::queueForRun(uint64_t run, std::function<void(NRVAnimationManager&)> task)
{
    auto weakSelf = weakAs<NRVAnimationManager>();
    platform::DispatchQueue::main()->async([weakSelf, run, task = std::move(task)] {
        auto self = weakSelf.lock();
        if (self && self->m_animating && self->m_run == run)
            task(*self);
    });
}

// m_tileLock must be recursive: loadNextFrame takes it again while it is held here, and so may
// processCurrentFrame after that.
void NRVAnimationManager::startLoadingAnimations(uint64_t run)
{
    std::lock_guard lock(m_tileLock);
    m_tileList = NRVMapCache::tilesInMapRectZoomScale(m_mapRect, m_zoomScale);
    m_rowsPerFrame = m_tileList.empty() ? 0 : NRVMapCache::rowsInFrameForMapRectZoomScale(m_mapRect, m_zoomScale);
    auto order = fetchOrder(m_totalFrames);
    m_retrievalStack.assign(order.begin(), order.end());
    m_framesRendered = 0;
    m_framesFailed = 0;
    m_offsetSet = false;
    m_pauseFrames = 0;
    // A loop without frames has nothing to fetch: it is loaded at once and never plays.
    if (m_totalFrames == 0) {
        if (auto delegate = this->delegate())
            delegate->allFramesLoaded();
        return;
    }
    loadNextFrame(run);
}

// Gives each square of the map an entry without a picture. Callers hold m_tileLock. Tiles that
// share a quad key share one entry, so the count is taken from the table and not from m_tileList.
void NRVAnimationManager::resetTileTable()
{
    m_tilesByQuadKey.clear();
    m_awaitedQuadKeys.clear();
    for (auto& tile : m_tileList)
        m_tilesByQuadKey[tile->quadKey().value_or("")] = std::nullopt;
    m_tilesRemaining = static_cast<unsigned>(m_tilesByQuadKey.size());
}

// Takes the next frame from the queue and fills the table with its stored tiles. If nothing is
// missing, the frame is processed within this call; otherwise mapTileReceived continues once the
// last awaited tile is in.
void NRVAnimationManager::loadNextFrame(uint64_t run)
{
    std::lock_guard lock(m_tileLock);
    resetTileTable();
    if (m_retrievalStack.empty())
        return;
    m_frameNumberCurrentlyLoading = m_retrievalStack.front();
    m_retrievalStack.pop_front();
    auto series = m_seriesList[m_frameNumberCurrentlyLoading];
    auto cache = NRVMapCache::sharedInstance();
    auto missing = cache->tilesToCacheForSeriesMapRectZoomScale(series, m_mapRect, m_zoomScale);
    auto stored = cache->alreadyCachedTilesSeriesMapRectZoomScale(series, m_mapRect, m_zoomScale);
    for (auto& tile : stored) {
        m_tilesByQuadKey[tile->quadKey().value_or("")] = tile->tileImageData();
        if (!m_offsetSet)
            calculateOffsetUsingMapRect(tile->mapRect());
    }
    for (auto& tile : missing)
        m_awaitedQuadKeys.insert(tile->quadKey().value_or(""));
    // Counted from the set, so a quad key listed twice counts once, just as it can be erased once.
    // With 12 squares and 9 stored, 3 remain. The count is in place before the request, so an
    // answer arriving during that call is counted too.
    m_tilesRemaining = static_cast<unsigned>(m_awaitedQuadKeys.size());
    if (m_tilesRemaining)
        cache->cacheTilesForSeriesDelegate(missing, series, sharedAs<NRVAnimationManager>());
    else
        processCurrentFrame(run);
}

void NRVAnimationManager::mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile)
{
    if (!tile || !m_animating)
        return;
    std::lock_guard lock(m_tileLock);
    // Only an answer for a square of the frame being loaded that is still awaited counts.
    if (m_frameNumberCurrentlyLoading >= m_seriesList.size())
        return;
    auto& series = m_seriesList[m_frameNumberCurrentlyLoading];
    auto quadKey = tile->quadKey().value_or("");
    // erase comes last in the condition, so a tile of another layer or date leaves the awaited
    // keys untouched. A second answer for the same square erases nothing and is ignored, which
    // keeps the count from dropping below 0.
    if (tile->layerName() != series->layerName() || tile->seriesDate() != series->seriesDate()
        || !m_awaitedQuadKeys.erase(quadKey))
        return;
    m_tilesByQuadKey[quadKey] = tile->tileImageData();
    if (!m_offsetSet)
        calculateOffsetUsingMapRect(tile->mapRect());
    // The count drops whether or not the tile brought image data, so a failed tile does not hold
    // up the frame.
    if (--m_tilesRemaining == 0) {
        uint64_t run = m_run;
        queueForRun(run, [run](NRVAnimationManager& manager) { manager.processCurrentFrame(run); });
    }
}

// Uses the tile that contains the map's top-left origin, so both parts are 0 or negative: a tile
// at x 512 and a map at x 600 give -88. Other tiles are passed over, and the first match serves
// the whole run.
void NRVAnimationManager::calculateOffsetUsingMapRect(const NRVMapRect& tileRect)
{
    if (!tileRect.contains(m_mapRect.origin))
        return;
    m_offset = { static_cast<float>(tileRect.origin.x - m_mapRect.origin.x),
        static_cast<float>(tileRect.origin.y - m_mapRect.origin.y) };
    m_offsetSet = true;
}

// Turns the gathered tiles into one stored frame, reports progress and queues the next load. A
// frame without a picture still counts as processed, so failures do not stop the loading.
void NRVAnimationManager::processCurrentFrame(uint64_t run)
{
    unsigned rendered = 0;
    unsigned frameNumber = 0;
    bool hasMoreFrames = false;
    {
        std::lock_guard lock(m_tileLock);
        frameNumber = m_frameNumberCurrentlyLoading;
        NRVAnimationRenderer::FrameData tiles;
        bool hasPicture = false;
        for (auto& tile : m_tileList) {
            auto found = m_tilesByQuadKey.find(tile->quadKey().value_or(""));
            if (found == m_tilesByQuadKey.end()) {
                // The square stays empty; the frame is processed all the same.
                platform::log("ProcessCurrentFrame called but having NIL Data.");
                tiles.push_back(std::nullopt);
                continue;
            }
            hasPicture = hasPicture || found->second.has_value();
            // One entry goes in for each tile of m_tileList, empty or not, so that positions still
            // match the grid described by m_rowsPerFrame.
            tiles.push_back(found->second);
        }
        // A frame none of whose tiles arrived would be kept as a whole empty picture; it is left
        // out of the loop instead, as a frame not yet rendered is.
        NRVAnimationRenderer::NativeFrame native;
        auto renderer = m_renderer.lock();
        if (renderer && hasPicture)
            native = renderer->nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
                tiles, m_rowsPerFrame, m_zoomScale, m_offset, frameNumber);
        {
            std::lock_guard frameLock(m_frameLock);
            if (!std::holds_alternative<std::monostate>(native) && frameNumber < m_frameList.size())
                m_frameList[frameNumber] = std::move(native);
            rendered = ++m_framesRendered;
            if (!hasPicture)
                ++m_framesFailed;
        }
        // Done before the lock is released, so the next frame does not start with these pictures.
        resetTileTable();
        hasMoreFrames = !m_retrievalStack.empty();
    }

    // The first processed frame is shown at once as a still picture. Frame 0 heads the fetch order
    // and plays last, hence the position m_totalFrames - 1.
    if (rendered == 1) {
        queueForRun(run, [frameNumber](NRVAnimationManager& manager) {
            NRVAnimationRenderer::NativeFrame frame;
            {
                std::lock_guard lock(manager.m_frameLock);
                if (frameNumber < manager.m_frameList.size())
                    frame = manager.m_frameList[frameNumber];
            }
            if (auto renderer = manager.m_renderer.lock())
                renderer->displayNativeFrame(frame);
            auto delegate = manager.delegate();
            if (!delegate)
                return;
            delegate->loadedFrame(1);
            delegate->animationOverlayDisplayedFrameWithTimeStamp(
                manager, manager.m_totalFrames - 1, manager.timeStampOfFrame(manager.m_currentFrame));
        });
    } else if (rendered == 3) {
        queueForRun(run, [run](NRVAnimationManager& manager) {
            if (auto delegate = manager.delegate())
                delegate->loadedFrame(manager.m_framesRendered);
            manager.startTimer(run);
        });
    } else {
        queueForRun(run, [](NRVAnimationManager& manager) {
            if (auto delegate = manager.delegate())
                delegate->loadedFrame(manager.m_framesRendered);
        });
    }
    // Queued after the progress report, so with tasks run in order the delegate hears of this
    // frame before the next load begins or the end is announced.
    queueForRun(run, [run, hasMoreFrames](NRVAnimationManager& manager) {
        if (hasMoreFrames) {
            manager.loadNextFrame(run);
            return;
        }
        if (auto delegate = manager.delegate())
            delegate->allFramesLoaded();
    });
}

void NRVAnimationManager::startTimer(uint64_t run)
{
    if (!m_animating || run != m_run)
        return;
    if (m_timer)
        m_timer->invalidate();
    auto weakSelf = weakAs<NRVAnimationManager>();
    size_t frameCount = 0;
    {
        std::lock_guard lock(m_frameLock);
        frameCount = m_frameList.size();
    }
    m_timer = platform::Timer::scheduledTimer(
        timerInterval(frameCount, m_animationSpeed), true, [weakSelf](platform::Timer&) {
            if (auto self = weakSelf.lock())
                self->animate();
        });
    if (auto delegate = this->delegate())
        delegate->animationStarted(*this);
}

// One tick: steps down to the next rendered frame and shows it. Three rendered frames play as 2,
// 1, 0, a held tick, then 2 again.
void NRVAnimationManager::animate()
{
    NRVAnimationRenderer::NativeFrame frame;
    int index = 0;
    {
        std::lock_guard lock(m_frameLock);
        bool hasRenderedFrame = std::any_of(m_frameList.begin(), m_frameList.end(),
            [](auto& entry) { return !std::holds_alternative<std::monostate>(entry); });
        // Without this check the search below could not end on a loop with nothing rendered, and
        // an empty list would be indexed.
        if (!hasRenderedFrame)
            return;
        do {
            if (--m_currentFrame < 0) {
                if (m_pauseFrames == 0) {
                    // Frame 0 stays on screen for one more tick.
                    m_pauseFrames = 1;
                    return;
                }
                m_pauseFrames = 0;
                m_currentFrame = static_cast<int>(m_totalFrames) - 1;
            }
        } while (std::holds_alternative<std::monostate>(m_frameList[m_currentFrame]));
        index = m_currentFrame;
        frame = m_frameList[index];
    }
    if (auto renderer = m_renderer.lock())
        renderer->displayNativeFrame(frame);
    if (auto delegate = this->delegate())
        delegate->animationOverlayDisplayedFrameWithTimeStamp(
            *this, m_totalFrames - index - 1, timeStampOfFrame(index));
}

// Empty for an index outside the list. m_currentFrame rests at -1 during the held tick, so a
// negative index can occur.
std::string NRVAnimationManager::timeStampOfFrame(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_seriesList.size())
        return {};
    return m_seriesList[index]->displayDateWithTimeZone(m_timeZone);
}
