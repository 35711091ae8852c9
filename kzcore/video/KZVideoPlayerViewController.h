#pragma once

#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "platform/media/MoviePlayerViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KZVideoPlayer;

namespace platform {
class NotificationObserverToken;
}

// Plays one clip over the whole window with the library's own player, under a title bar with a
// Done button. The platform player of the base screen gets no address; all playback is the
// library player's. The screen dismisses itself when the clip ends, fails, or Done is tapped.
class KZVideoPlayerViewController : public platform::MoviePlayerViewController, public KZVideoPlayerDelegate {
    PLATFORM_OBJECT(KZVideoPlayerViewController, platform::MoviePlayerViewController)
public:
    static std::shared_ptr<KZVideoPlayerViewController> createWithContentURL(
        std::optional<platform::URL>); // initWithContentURL:
    KZVideoPlayerViewController();
    ~KZVideoPlayerViewController() override;

    // How far the status bar pushes the player down: its height in a portrait orientation, its
    // width in a landscape one.
    static double statusBarNudge();

    // Each appearance starts the clip again from a fresh VMAP request.
    void viewWillAppear(bool animated) override;

    const std::string& videoTitle() const { return m_videoTitle; }
    void setVideoTitle(std::string); // setVideoTitle:
    const std::shared_ptr<KZVideoPlayer>& kzVideoPlayer() const { return m_kzVideoPlayer; }

    // The player's delegate.
    void doneClicked() override;
    void videoFinished() override;
    void videoEncounteredError(const platform::Error&) override; // videoEncounteredError:

private:
    void makePlayer(std::optional<platform::URL>);
    void dismiss();
    // Going to the background needs nothing of this screen.
    void appEnteringBackground() { }

    std::string m_videoTitle;
    std::shared_ptr<KZVideoPlayer> m_kzVideoPlayer;
    std::vector<std::unique_ptr<platform::NotificationObserverToken>> m_backgroundObservations;
};
