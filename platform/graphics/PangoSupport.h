#pragma once

// Private to the graphics library: the one place that knows how text is laid out with Pango.

#include "platform/graphics/DrawingLibraries.h"
#include "platform/graphics/Text.h"

#include <memory>
#include <mutex>

namespace platform::pango {

struct GObjectDeleter {
    void operator()(void* object) const;
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Pango's font maps and contexts are not safe to share between threads; every use holds this lock.
std::recursive_mutex& lock();

// A context with hinting off and unrounded glyph positions, so measurements do not depend on the
// device or its scale. With a Cairo context it also follows that context's transformation.
GObjectPtr<PangoContext> createContext(cairo_t* = nullptr);

PangoFontDescription* createFontDescription(const Font&);
// The font's description, made once and kept for the process (the caller holds the lock).
const PangoFontDescription* fontDescription(const Font&);
// One context for measuring text, kept for the process (the caller holds the lock).
PangoContext* measuringContext();

// A layout of the text in the style; width <= 0 lays it out on one unbroken line (unless the style
// wraps with no width), height <= 0 leaves the height free.
GObjectPtr<PangoLayout> createLayout(
    PangoContext*, const std::string& text, const TextStyle&, double width, double height);

// The logical size of a laid-out text, in points.
Size layoutSize(PangoLayout*);
// The height of the lines that fit entirely within `limit` points (all of them when it is 0 or
// less); only the first line is ever cut.
double wholeLinesHeight(PangoLayout*, double limit);

} // namespace platform::pango
