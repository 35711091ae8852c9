#pragma once

#include <filesystem>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform {

class BitmapContext;
class Image;
class Layer;
class View;

// Draws layer trees: backgrounds, rounded corners, clipping, contents, the delegates' drawing,
// sublayers, borders, masks, shadows and opacity, as they are shown at this moment (animations
// included).
class LayerRenderer {
public:
    // Draws the layer and everything in it in its own coordinates: its bounds' top-left corner at
    // the context's origin.
    static void renderContents(Layer&, BitmapContext&);
    // Draws a layer into its superlayer's coordinates (at its frame).
    static void renderLayer(Layer&, BitmapContext&);

    // Where the layer and what it holds paint, shadows included, in its own coordinates (its
    // bounds' top-left corner at the origin).
    static Rect paintedRect(const Layer&);

    // Whether opaque sublayers hide every pixel the layer's background would fill in the context
    // at its present transformation and clip, so the fill can be left out.
    static bool isBackgroundCovered(const Layer&, const BitmapContext&);

    // Lays out the view's tree and draws it into a picture of the view's size.
    static std::shared_ptr<Image> renderView(View&, double scale = 1);
    // The same, written as a PNG file. Answers false when the file cannot be written.
    static bool writeViewToPNGFile(View&, const std::filesystem::path&, double scale = 1);
};

} // namespace platform
