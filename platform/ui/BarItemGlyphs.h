#pragma once

#include "platform/graphics/Color.h"

#include <memory>

namespace platform {

enum class BarButtonSystemItem;
class Image;

// The platform's picture for a system bar item that has no word of its own (refresh, action,
// play, ...), drawn at scale 2 in the given colour on a clear ground; nothing for the items shown
// by their title ("Done", "Cancel") and for the spaces.
std::shared_ptr<Image> makeSystemItemGlyph(BarButtonSystemItem, const Color&);

} // namespace platform
