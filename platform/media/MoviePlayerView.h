#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class MoviePlayerController;

// What the movie player shows: a dark picture with the title of the segment at the current stream
// time and the time itself, so a screenshot tells what plays.
class MoviePlayerView : public View {
    PLATFORM_OBJECT(MoviePlayerView, View)
public:
    static std::shared_ptr<MoviePlayerView> create(std::weak_ptr<MoviePlayerController> = {});
    MoviePlayerView();

    std::shared_ptr<MoviePlayerController> player() const { return m_player.lock(); }
    void drawRect(BitmapContext&, const Rect&) override;

    // "m:ss", or "h:mm:ss" from an hour on.
    static std::string formattedTime(double seconds);

private:
    std::weak_ptr<MoviePlayerController> m_player;
};

} // namespace platform
