#include "platform/media/MoviePlayerView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Text.h"
#include "platform/media/MoviePlayerController.h"

#include <algorithm>
#include <cmath>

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

namespace {

constexpr double kMargin = 8;

// The type size of a picture's texts: a twelfth of its height, within readable bounds.
double typeSizeOf(const Rect& area) { return std::clamp(area.height() / 12, 10.0, 22.0); }

} // namespace

MoviePlayerView::TitleLayout MoviePlayerView::titleLayout(const std::string& title, const Rect& area)
{
    double size = typeSizeOf(area);
    double width = std::max(area.width() - 2 * kMargin, 0.0);
    TextStyle style { Font::boldSystemFontOfSize(size), Color(0.92, 0.92, 0.92, 1), TextAlignment::Center };
    // Text widths grow with the type size (glyph positions are not rounded), so one division finds
    // the size that fills the width; the loop only absorbs rounding at the edge.
    double smallest = std::max(10.0, size * 0.6);
    double natural = sizeWithFont(title, style.font).width;
    if (natural > width && natural > 0) {
        double fitted = std::max(smallest, std::floor(size * width / natural * 4) / 4);
        while (fitted > smallest && sizeWithFont(title, style.font.fontWithSize(fitted)).width > width)
            fitted -= 0.25;
        fitted = std::max(fitted, smallest);
        style.font = style.font.fontWithSize(fitted);
        size = fitted;
    }
    double middle = area.center().y;
    double lineHeight = size * 1.4;
    if (sizeWithFont(title, style.font).width > width) {
        style.lineBreakMode = LineBreakMode::WordWrap;
        style.numberOfLines = 2;
        return { { area.minX() + kMargin, middle - lineHeight, width, 2 * lineHeight }, style };
    }
    return { { area.minX() + kMargin, middle - lineHeight / 2, width, lineHeight }, style };
}

void MoviePlayerView::drawRect(BitmapContext& context, const Rect&)
{
    // Only the title: the player's controls show the one clock a person reads, the content's, while
    // the stream's own time also counts the advertisements.
    auto player = m_player.lock();
    if (!player)
        return;
    std::string title = player->currentSegmentTitle();
    if (title.empty())
        return;
    auto layout = titleLayout(title, bounds());
    context.drawText(title, layout.box, layout.style);
}

} // namespace platform
