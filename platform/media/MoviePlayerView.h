#pragma once

#include "platform/graphics/Text.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {

class MoviePlayerController;

// What the movie player shows: a dark picture with the title of the segment at the current stream
// time, so a screenshot tells what plays.
class MoviePlayerView : public View {
    PLATFORM_OBJECT(MoviePlayerView, View)
public:
    static std::shared_ptr<MoviePlayerView> create(std::weak_ptr<MoviePlayerController> = {});
    MoviePlayerView();

    std::shared_ptr<MoviePlayerController> player() const { return m_player.lock(); }
    void drawRect(BitmapContext&, const Rect&) override;

    // Where and how the title of the segment shows in a picture of these bounds: across the whole
    // picture but a small margin, in the picture's type size or, for a title too long for one
    // line, in the largest smaller size that shows it whole (down to a floor, below which it wraps
    // onto a second line).
    struct TitleLayout {
        Rect box;
        TextStyle style;
    };
    static TitleLayout titleLayout(const std::string& title, const Rect& bounds);

private:
    std::weak_ptr<MoviePlayerController> m_player;
};

} // namespace platform
