#pragma once

#include "platform/graphics/Color.h"

#include <memory>
#include <optional>

namespace platform {

class BarButtonItem;
class BitmapContext;
class Button;
class Image;
struct Rect;
struct Size;
class View;

// The view a bar shows for a bar button item: its custom view, else a button that taps the item.
// A system item shows its word or its picture; on a toolbar a pictured one stands without a border,
// as the platform draws it there.
std::shared_ptr<View> makeViewForBarButtonItem(const std::shared_ptr<BarButtonItem>&, bool isOnToolbar = false);

// The background of a bordered bar item or of the back button (which points left), made for a
// size and drawn at scale 2: the bar's tint (or the blue of a done item) in a rounded outline.
std::shared_ptr<Image> makeBarItemShape(Size, bool pointsLeft, std::optional<Color> tint);
// The title face and colour of a bordered bar item or of the back button. Given before the button
// is measured, whether or not a background picture is set.
void applyBarItemTitleLook(Button&);
// Gives a button made for a bar the bordered background in its present frame, unless it has a
// background picture already.
void applyBorderedBarItemLook(Button&, bool pointsLeft, std::optional<Color> tint);

// A bar's own background when no background picture is set: its tint (the default bar tint
// without one) shaded lighter towards the top.
void drawBarBackground(BitmapContext&, const Rect& bounds, std::optional<Color> tint);

} // namespace platform
