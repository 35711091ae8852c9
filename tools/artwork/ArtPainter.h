/*
 * Declares a painter that borrows a bitmap context and offers one method per shape, each drawing
 * straight into that context as soon as it is called.
 */
#pragma once

#include "platform/graphics/BitmapContext.h"

namespace artwork {

// The shapes every picture is made of, drawn in one flat, rounded style.
class ArtPainter {
public:
    // Keeps a reference and not a copy, so the context must outlive the painter.
    explicit ArtPainter(platform::BitmapContext& context)
        : m_context(context)
    {
    }

    void sun(platform::Point center, double radius);
    void moon(platform::Point center, double radius);
    // A cloud filling the rectangle; `shade` 0 is white, 1 dark grey.
    void cloud(const platform::Rect&, double shade = 0);
    void raindrops(const platform::Rect&, int count, bool heavy = false);
    void snowflakes(const platform::Rect&, int count);
    void sleet(const platform::Rect&, int count);
    void lightning(const platform::Rect&);
    void fogLines(const platform::Rect&, const platform::Color&);
    void windLines(const platform::Rect&, const platform::Color&);
    // Equal seeds give equal star fields.
    void stars(const platform::Rect&, int count, unsigned seed);
    void sky(const platform::Rect&, const platform::Color& top, const platform::Color& bottom);
    void roundedButton(const platform::Rect&, const platform::Color& fill, double radius);
    void arrow(platform::Point center, double size, bool pointsLeft, const platform::Color&);
    void cross(platform::Point center, double size, const platform::Color&);
    void circularArrow(platform::Point center, double radius, const platform::Color&);

    // Lets callers draw shapes of their own between the painter's; they share one graphics state,
    // so set colours and line width before use.
    platform::BitmapContext& context() { return m_context; }

private:
    platform::BitmapContext& m_context;
};

} // namespace artwork
