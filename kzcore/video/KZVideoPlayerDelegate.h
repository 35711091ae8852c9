#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/net/URL.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KZVMAPCompanion;

namespace platform {
struct Error;
}

// What the movie player tells the screen that embeds it. Every operation is optional: an event the
// delegate does not take is dropped. The two operations whose answer changes what the player does
// answer nothing by default, and the player then goes its own way.
class KZVideoPlayerDelegate {
public:
    virtual ~KZVideoPlayerDelegate() = default;

    // The user tapped the playing ad or the sponsor button; the ad's click-through address, if any.
    virtual void videoAdClicked(const std::optional<platform::URL>&) { } // videoAdClicked:
    // The companions of the ad that began to play (possibly none).
    virtual void displayCompanionAd(const std::vector<std::shared_ptr<KZVMAPCompanion>>&) { } // displayCompanionAd:
    virtual void companionAdClicked(const std::shared_ptr<KZVMAPCompanion>&) { } // companionAdClicked:
    virtual void dismissCompanionAd() { }
    // Whether the player may expand over the window; nothing lets it.
    virtual std::optional<bool> playerWillExpand() { return std::nullopt; }
    virtual void playerDidExpand() { }
    // The rectangle to collapse into, in the coordinates of the view the player came from; nothing
    // collapses into the frame the player had before it expanded.
    virtual std::optional<platform::Rect> playerWillCollapse() { return std::nullopt; }
    virtual void playerDidCollapse() { }
    virtual void videoStarted() { }
    virtual void videoFinished() { }
    virtual void videoStopped() { }
    virtual void videoPaused() { }
    virtual void videoPlayed() { }
    virtual void adStarted() { }
    virtual void adCompleted() { }
    virtual void doneClicked() { }
    // A VMAP request that failed (domain "KZVMAPParseError") or a stream that could not play.
    virtual void videoEncounteredError(const platform::Error&) { } // videoEncounteredError:
    virtual void videoHasIssues(const std::vector<std::string>&) { } // videoHasIssues:
};
