#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

#include <optional>

namespace platform {

// How a control's or bar's title text is drawn; an attribute left out keeps the control's own.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> textColor;
    std::optional<Color> textShadowColor;
    std::optional<Size> textShadowOffset;

    bool operator==(const TextAttributes&) const = default;
};

} // namespace platform
