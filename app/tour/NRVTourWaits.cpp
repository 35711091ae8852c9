#include "app/tour/NRVTourWaits.h"

#include "app/tour/NRVTourGuide.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "kzcore/video/KZVideoTimeLimit.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace NRVTourWaits {

bool waitForLoopFrames(
    NRVTourGuide& guide, const std::function<LoopFrameCount()>& count, unsigned frames, const std::function<bool()>& play)
{
    auto missing = [&guide](const std::string& what) {
        guide.step(what);
        guide.contentMissing(what);
        return false;
    };
    unsigned seen = count().rendered;
    unsigned restarts = 0;
    for (unsigned look = 0; look < 4 * frames; ++look) {
        if (!count().isPlaying) {
            // Frames that came before it stopped are loaded again when it plays again.
            auto stopped = platform::format("the loop stopped before its frame %u of %u", seen + 1, frames);
            if (restarts == kLoopRestarts)
                return missing(stopped + " each time it was played");
            ++restarts;
            guide.step(stopped + "; playing it again");
            if (!play())
                return false;
            seen = count().rendered;
            continue;
        }
        if (seen && count().failed == seen)
            return missing(seen == 1
                    ? std::string("the loop's one frame so far failed; no frames to wait for")
                    : platform::format("the loop's %u frames so far all failed; no frames to wait for", seen));
        if (seen >= frames)
            return true;
        auto waitingFor = platform::format("the loop's frame %u of %u", seen + 1, frames);
        if (!guide.waitForContent(waitingFor, [&] {
                auto now = count();
                return now.rendered != seen || !now.isPlaying;
            }))
            return false;
        seen = count().rendered;
    }
    return missing(platform::format("the loop started over and over before its frame %u", frames));
}

bool controlsShown(KZVideoPlayerOverlayViewController& overlay)
{
    auto strip = overlay.view();
    return strip && strip->alpha() == 1 && strip->layer() && strip->layer()->animationKeys().empty();
}

// The strip shows for a few seconds of play after a tap or the pre-roll, which a busy machine may
// spend before the picture or the tap that needs it. A tap while it shows would hide it, and a
// view that is still moving takes no touch: the tap waits for the strip to be gone and the screen
// to come to rest, what an earlier picture gave up waiting for aside, which would never come.
std::function<bool()> controlsBroughtBack(NRVTourGuide& guide, KZVideoPlayer& player)
{
    return [&guide, &player] {
        auto overlay = player.overlayController();
        if (!overlay || controlsShown(*overlay))
            return overlay != nullptr;
        auto& context = guide.context();
        if (!(player.showControlCountdown() > 0) && player.showControlsDuration() > 0 && context.isSettled()
            && context.driver.tapView(player.tapView()))
            guide.step("tapped the player to bring back its controls");
        return false;
    };
}

namespace {

    struct PrerollPoint {
        double streamTime { 0 };
        // What the countdown reads there.
        std::string countdown;
    };

    // Where the playing clip's pre-roll is photographed: half a second into the second in which its
    // first ad's countdown reads kPrerollCountdownShown, or into a shorter ad's first. Nothing while
    // the player has no ad timeline or the timeline no pre-roll.
    std::optional<PrerollPoint> prerollPointOf(const KZVideoPlayer& player)
    {
        auto observer = player.playerObserver();
        if (!observer || !(observer->getPrerollEndpoint() > 0))
            return std::nullopt;
        std::shared_ptr<KZVMAPLinear> first;
        for (auto& linear : observer->linears()) {
            if (linear && (!first || linear->getStartTime() < first->getStartTime()))
                first = linear;
        }
        if (!first || first->getStartTime() >= observer->getPrerollEndpoint())
            return std::nullopt;
        double start = first->getStartTime();
        double end = first->getEndTime();
        // The countdown reads the whole seconds left plus one; the point lies half a second into its
        // reading, and inside the ad, where a tick reports the ad playing.
        double at = std::clamp(end - (kPrerollCountdownShown - 0.5), start + std::min(0.5, (end - start) / 2), end);
        return PrerollPoint { at, std::to_string(KZVideoWholeSeconds(end - at) + 1) };
    }

}

bool holdPrerollAtSetPoint(KZVideoPlayer& player)
{
    auto movie = player.moviePlayer();
    auto point = prerollPointOf(player);
    // A clip that is still starting keeps the timeline of the clip before it.
    if (!movie || !point || movie->playbackState() != platform::MoviePlaybackState::Playing)
        return false;
    if (!movie->isPlaybackTimeHeld() || movie->currentPlaybackTime() != point->streamTime)
        movie->holdPlaybackTimeAt(point->streamTime);
    return true;
}

bool prerollShownAtSetPoint(const KZVideoPlayer& player)
{
    auto movie = player.moviePlayer();
    auto overlay = player.overlayController();
    auto point = prerollPointOf(player);
    if (!movie || !overlay || !point || !movie->isPlaybackTimeHeld()
        || movie->currentPlaybackTime() != point->streamTime || player.currentPlayPoint() != point->streamTime)
        return false;
    auto ad = overlay->adView();
    auto countdown = overlay->countdownLabel();
    return overlay->isAdPlaying() && ad && ad->alpha() == 1 && ad->frame().origin.y == 0
        && ad->layer()->animationKeys().empty() && controlsShown(*overlay) && countdown && !countdown->isHidden()
        && countdown->text() == point->countdown;
}

namespace {

    // The end of the pre-roll's ad that plays at the stream time or after it; the end of the
    // pre-roll at the latest.
    double prerollAdEndAfter(const KZVideoPlayerObserver& observer, double streamTime)
    {
        double end = observer.getPrerollEndpoint();
        for (auto& linear : observer.linears()) {
            if (linear && linear->getEndTime() > streamTime)
                end = std::min(end, linear->getEndTime());
        }
        return end;
    }

    // Where a pre-roll played out is held next: a little into the ad that follows the one that plays,
    // where a tick of a playing clip lands, or the end of the pre-roll. Nothing once the pre-roll is
    // over.
    std::optional<double> nextPrerollStop(const KZVideoPlayerObserver& observer, double streamTime)
    {
        constexpr double kIntoTheNextAd = 0.5;
        double prerollEnd = observer.getPrerollEndpoint();
        if (!(streamTime < prerollEnd))
            return std::nullopt;
        double end = prerollAdEndAfter(observer, streamTime);
        if (end < prerollEnd)
            end += std::min(kIntoTheNextAd, (prerollAdEndAfter(observer, end) - end) / 2);
        return end;
    }

}

bool holdClipAt(NRVTourGuide& guide, KZVideoPlayer& player, double contentTime)
{
    auto movie = player.moviePlayer();
    if (!movie || !player.playerObserver()) {
        guide.step("the player has no clip to hold");
        return false;
    }
    // Held at once rather than played to: whatever the run's clock does meanwhile, the clip neither
    // plays past the point nor on to its end. Looked at anew at each turn, should the clip be
    // started again meanwhile.
    //
    // A pre-roll cannot be skipped: the rest of it plays out as a viewer sees it, the hold moving on
    // with the run's clock, each move once the player's tick has reported the last, and stopping
    // past each ad's end. Each ad so completes in a tick of its own, as long after the one before as
    // it lasts, and a leap of the clock carries the clip no further than into the next ad.
    auto& clock = platform::Clock::current();
    double lastMove = clock.monotonicNow();
    return guide.waitFor(platform::format("the player to show %.2f s into the clip's content", contentTime), [&] {
        auto observer = player.playerObserver();
        auto overlay = player.overlayController();
        if (!observer || !overlay)
            return false;
        double now = clock.monotonicNow();
        double at = movie->currentPlaybackTime();
        if (auto stop = nextPrerollStop(*observer, at)) {
            if (!movie->isPlaybackTimeHeld())
                movie->holdPlaybackTimeAt(at);
            // A clip that does not play (paused, stalled) plays nothing of its pre-roll meanwhile.
            if (movie->playbackState() != platform::MoviePlaybackState::Playing)
                lastMove = now;
            else if (player.currentPlayPoint() == at) {
                movie->holdPlaybackTimeAt(std::min(at + std::max(now - lastMove, 0.0), *stop));
                lastMove = now;
            }
            return false;
        }
        double streamTime = observer->streamTimeForContentTime(contentTime);
        if (!movie->isPlaybackTimeHeld() || movie->currentPlaybackTime() != streamTime)
            movie->holdPlaybackTimeAt(streamTime);
        // The player's own tick says where the clip stands.
        return player.currentPlayPoint() == streamTime && !overlay->isAdPlaying();
    });
}

ClipRelease::~ClipRelease()
{
    if (auto movie = m_player.moviePlayer())
        movie->releasePlaybackTime();
}

}
