#pragma once

#include <functional>
#include <string>

class KZVideoPlayer;
class KZVideoPlayerOverlayViewController;
class NRVTourGuide;

// The tours' waits on what moves on its own: a radar loop whose frames come one by one, and the
// playing clip, held at a point of its content while the tour photographs it.
namespace NRVTourWaits {

// The loop plays once this many of its frames are in.
constexpr unsigned kLoopFramesBeforePlay = 3;

// How many times a loop that something else stopped before its frames came is played again.
constexpr unsigned kLoopRestarts = 2;

struct LoopFrameCount {
    // Frames processed, and of those the ones that ended without a tile.
    unsigned rendered { 0 };
    unsigned failed { 0 };
    // Whether the map still plays its loop: fresh weather for the place, or the app going to the
    // background, stops it as a person's tap would.
    bool isPlaying { true };
};

// Waits for the loop's frames as they come, each frame bringing the wait's bound anew: a busy
// machine or a slow server takes long over a loop that still comes, and only one that stopped
// coming is given up on. Bounded in frames too, should the loop start over again and again.
// A loop that stops playing before its frames are in is played again with `play`, which answers
// whether it could, up to kLoopRestarts times, each said. Answers whether the loop shows its
// frames; a loop whose frames stopped coming, whose every frame so far ended without a tile, or
// that stopped again each time it was played, is said and noted as content missing, to be
// photographed as it is.
bool waitForLoopFrames(
    NRVTourGuide&, const std::function<LoopFrameCount()>&, unsigned frames, const std::function<bool()>& play);

// The player's control strip fully shown, not fading in or out.
bool controlsShown(KZVideoPlayerOverlayViewController&);

// A condition that holds once the player's control strip shows whole, and brings the strip back
// with a tap on the player, as a person would, whenever it has faded.
std::function<bool()> controlsBroughtBack(NRVTourGuide&, KZVideoPlayer&);

// What a clip's pre-roll countdown reads when it is photographed: a point every machine reaches
// after the screen has settled, where at its first second a busy one would already be past it.
constexpr int kPrerollCountdownShown = 10;

// Holds the playing clip's pre-roll at its set point, back to it when the run's clock carried the
// clip past it (a pause, a starved core); answers whether it is held there. False while no clip
// plays with its ad timeline (a clip still starting), or its timeline has no pre-roll.
bool holdPrerollAtSetPoint(KZVideoPlayer&);

// Whether the player shows its held pre-roll at the set point: a tick has reported that point, the
// ad is in place with its countdown at the point's reading, and the control strip shows whole. A
// countdown left by an earlier tick, or one on a strip that has faded, is not the set point.
bool prerollShownAtSetPoint(const KZVideoPlayer&);

// Holds the clip at a point of its content, however far it has played or whether it played at all,
// so that no wait of the tour, and no leap of the run's clock, lets it play on into its mid-roll or
// its end; answers once the player's knob and time show that point. The rest of a pre-roll plays
// out first, as long as it lasts on the run's clock, each of its ads ending in a tick of its own.
bool holdClipAt(NRVTourGuide&, KZVideoPlayer&, double contentTime);

// However the tour leaves the player, a clip it held plays on.
class ClipRelease {
public:
    explicit ClipRelease(KZVideoPlayer& player)
        : m_player(player)
    {
    }
    ~ClipRelease();
    ClipRelease(const ClipRelease&) = delete;
    ClipRelease& operator=(const ClipRelease&) = delete;

private:
    KZVideoPlayer& m_player;
};

}
