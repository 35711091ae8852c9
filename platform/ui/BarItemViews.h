#pragma once

#include "platform/graphics/Color.h"

#include <memory>
#include <optional>

namespace platform {

class BarButtonItem;
class BitmapContext;
struct Rect;
class View;

// The view a bar shows for a bar button item: its custom view, else a button that taps the item.
std::shared_ptr<View> makeViewForBarButtonItem(const std::shared_ptr<BarButtonItem>&);

// A bar's own background when no background picture is set: its tint (the default bar tint
// without one) shaded lighter towards the top.
void drawBarBackground(BitmapContext&, const Rect& bounds, std::optional<Color> tint);

} // namespace platform
