#pragma once

#include "platform/net/URL.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>

namespace platform {

class MoviePlayerController;

// A screen that shows one movie player over the whole screen. Presented with
// ViewControllerMoviePlayer::presentMoviePlayerViewControllerAnimated, it starts its player when it
// appears (when the player should autoplay and has an address) and dismisses itself when the
// player finishes. A caller that handles the end itself removes that observation:
//   NotificationCenter::defaultCenter()->removeObserver(screen.get(),
//       MPMoviePlayerPlaybackDidFinishNotification, screen->moviePlayer().get());
class MoviePlayerViewController : public ViewController {
    PLATFORM_OBJECT(MoviePlayerViewController, ViewController)
public:
    // An empty address is allowed: the player then plays nothing.
    static std::shared_ptr<MoviePlayerViewController> createWithContentURL(std::optional<URL>); // initWithContentURL:
    MoviePlayerViewController();
    ~MoviePlayerViewController() override;

    const std::shared_ptr<MoviePlayerController>& moviePlayer() const { return m_moviePlayer; }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) override { return true; }

protected:
    // Called once the screen is made, so a subclass's own set-up can follow.
    void initWithContentURL(std::optional<URL>);

private:
    void moviePlayerFinished();

    std::shared_ptr<MoviePlayerController> m_moviePlayer;
};

// The presentation of movie screens, which every screen offers.
namespace ViewControllerMoviePlayer {
void presentMoviePlayerViewControllerAnimated(
    const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<MoviePlayerViewController>&);
void dismissMoviePlayerViewControllerAnimated(const std::shared_ptr<ViewController>& presenter);
} // namespace ViewControllerMoviePlayer

} // namespace platform
