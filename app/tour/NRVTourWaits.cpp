#include "app/tour/NRVTourWaits.h"

#include "app/tour/NRVTourGuide.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "kzcore/video/KZVideoPlayerObserver.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "platform/base/Format.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"

namespace NRVTourWaits {

bool waitForLoopFrames(NRVTourGuide& guide, const std::function<LoopFrameCount()>& count, unsigned frames)
{
    unsigned seen = count().rendered;
    for (unsigned look = 0; look < 4 * frames; ++look) {
        if (seen && count().failed == seen) {
            auto what = seen == 1 ? std::string("the loop's one frame so far failed; no frames to wait for")
                                  : platform::format("the loop's %u frames so far all failed; no frames to wait for", seen);
            guide.step(what);
            guide.contentMissing(what);
            return false;
        }
        if (seen >= frames)
            return true;
        auto waitingFor = platform::format("the loop's frame %u of %u", seen + 1, frames);
        if (!guide.waitForContent(waitingFor, [&] { return count().rendered != seen; }))
            return false;
        seen = count().rendered;
    }
    auto what = platform::format("the loop started over and over before its frame %u", frames);
    guide.step(what);
    guide.contentMissing(what);
    return false;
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

bool holdClipAt(NRVTourGuide& guide, KZVideoPlayer& player, double contentTime)
{
    auto movie = player.moviePlayer();
    auto observer = player.playerObserver();
    if (!movie || !observer) {
        guide.step("the player has no clip to hold");
        return false;
    }
    double streamTime = observer->streamTimeForContentTime(contentTime);
    auto mark = platform::format("%.2f s into the clip's content", contentTime);
    movie->releasePlaybackTime();
    // The player's own tick says how far the clip went.
    if (!guide.waitFor("the clip to play to " + mark, [&] { return player.currentPlayPoint() >= streamTime; }))
        return false;
    movie->holdPlaybackTimeAt(streamTime);
    return guide.waitFor("the player to show " + mark, [&] { return player.currentPlayPoint() == streamTime; });
}

ClipRelease::~ClipRelease()
{
    if (auto movie = m_player.moviePlayer())
        movie->releasePlaybackTime();
}

}
