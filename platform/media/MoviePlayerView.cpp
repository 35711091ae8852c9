#include "platform/media/MoviePlayerView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Text.h"
#include "platform/media/MoviePlayerController.h"

#include <cmath>
#include <cstdio>

namespace platform {

std::shared_ptr<MoviePlayerView> MoviePlayerView::create(std::weak_ptr<MoviePlayerController> player)
{
    auto view = std::make_shared<MoviePlayerView>();
    view->m_player = std::move(player);
    return view;
}

MoviePlayerView::MoviePlayerView()
{
    setBackgroundColor(Color(0.06, 0.07, 0.09, 1));
}

std::string MoviePlayerView::formattedTime(double seconds)
{
    long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void MoviePlayerView::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds();
    auto player = m_player.lock();
    if (!player)
        return;
    std::string title = player->currentSegmentTitle();
    std::string time = formattedTime(player->currentPlaybackTime());
    if (player->duration() > 0)
        time += " / " + formattedTime(player->duration());

    double size = std::clamp(area.height() / 12, 10.0, 22.0);
    TextStyle titleStyle { Font::boldSystemFontOfSize(size), Color(0.92, 0.92, 0.92, 1), TextAlignment::Center };
    TextStyle timeStyle { Font::systemFontOfSize(size * 0.8), Color(0.7, 0.72, 0.75, 1), TextAlignment::Center };
    double middle = area.center().y;
    if (!title.empty())
        context.drawText(title, { area.minX() + 8, middle - size * 1.6, area.width() - 16, size * 1.4 }, titleStyle);
    context.drawText(time, { area.minX() + 8, middle + size * 0.1, area.width() - 16, size * 1.2 }, timeStyle);
}

} // namespace platform
