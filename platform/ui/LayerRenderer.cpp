#include "platform/ui/LayerRenderer.h"

#include "platform/foundation/FileManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

// A rectangle in a layer's own coordinates, placed where it lands in its superlayer's: moved to the
// layer's frame, then turned or scaled about the frame's centre by the layer's transform.
static Rect placedInSuperlayer(const Layer& layer, const Rect& local)
{
    Rect frame = layer.presentationFrame();
    Rect placed = local.offsetBy(frame.x(), frame.y());
    if (layer.affineTransform().isIdentity())
        return placed;
    Point center = frame.center();
    auto aboutCenter = AffineTransform::translation(-center.x, -center.y)
                           .concatenating(layer.affineTransform())
                           .concatenating(AffineTransform::translation(center.x, center.y));
    return aboutCenter.applyToRect(placed);
}

static Color effectiveShadowColor(const Layer& layer)
{
    return layer.shadowColor().colorWithAlphaComponent(layer.shadowColor().alpha() * layer.shadowOpacity());
}

// Where the layer's own drawing may reach, in the coordinates of its frame's size: its bounds, or
// more where its delegate draws past them.
static Rect ownDrawingRect(const Layer& layer)
{
    Rect local(0, 0, layer.presentationFrame().width(), layer.presentationFrame().height());
    auto* delegate = layer.delegate();
    if (!delegate || layer.masksToBounds())
        return local;
    Point origin = layer.bounds().origin;
    Rect bounds = local.offsetBy(origin.x, origin.y);
    return delegate->drawingRectForLayer(layer, bounds).unionWith(bounds).offsetBy(-origin.x, -origin.y);
}

Rect LayerRenderer::paintedRect(const Layer& layer)
{
    Rect local(0, 0, layer.presentationFrame().width(), layer.presentationFrame().height());
    Rect painted = local;
    if (!layer.masksToBounds()) {
        painted = ownDrawingRect(layer);
        Point origin = layer.bounds().origin;
        for (auto& sublayer : layer.sublayers()) {
            if (sublayer->isHidden() || sublayer->presentationOpacity() <= 0)
                continue;
            Rect inner = placedInSuperlayer(*sublayer, paintedRect(*sublayer)).offsetBy(-origin.x, -origin.y);
            painted = painted.unionWith(inner);
        }
        if (!layer.mask() && effectiveShadowColor(layer).alpha() > 0) {
            // The blur spreads the shape by about one and a half times its radius.
            double reach = std::ceil(layer.shadowRadius() * 1.5) + 1;
            Rect shadow
                = painted.insetBy(-reach, -reach).offsetBy(layer.shadowOffset().width, layer.shadowOffset().height);
            painted = painted.insetBy(-reach, -reach).unionWith(shadow);
        }
    }
    return painted;
}

// Whether the layer, drawn in its superlayer, paints every point of `area` (in the superlayer's
// coordinates) with opaque colour, by its own background or by a sublayer's.
static bool paintsOpaquely(const Layer& layer, const Rect& area)
{
    if (layer.isHidden() || layer.presentationOpacity() < 1 || layer.mask() || !layer.affineTransform().isIdentity())
        return false;
    Rect frame = layer.presentationFrame();
    constexpr double kSlack = 1e-9;
    if (frame.minX() > area.minX() + kSlack || frame.minY() > area.minY() + kSlack
        || frame.maxX() < area.maxX() - kSlack || frame.maxY() < area.maxY() - kSlack)
        return false;
    auto background = layer.presentationBackgroundColor();
    if (background && background->alpha() >= 1 && layer.cornerRadius() <= 0)
        return true;
    // A rounded clip leaves part of the corners' pixels to what lies beneath.
    if (layer.masksToBounds() && layer.cornerRadius() > 0)
        return false;
    Point origin = layer.bounds().origin;
    Rect inner = area.offsetBy(origin.x - frame.x(), origin.y - frame.y());
    for (auto& sublayer : layer.sublayers()) {
        if (paintsOpaquely(*sublayer, inner))
            return true;
    }
    return false;
}

bool LayerRenderer::isBackgroundCovered(const Layer& layer, const BitmapContext& context)
{
    if (layer.masksToBounds() && layer.cornerRadius() > 0)
        return false;
    Rect local(0, 0, layer.presentationFrame().width(), layer.presentationFrame().height());
    if (local.isEmpty())
        return false;
    Point origin = layer.bounds().origin;
    Rect area = local.offsetBy(origin.x, origin.y);
    bool isCovered = std::any_of(layer.sublayers().begin(), layer.sublayers().end(),
        [&](const auto& sublayer) { return paintsOpaquely(*sublayer, area); });
    // Edges that cut through pixels would let the background show through both fills there.
    return isCovered && context.isOnWholePixels(local);
}

static void drawLayerBody(Layer& layer, BitmapContext& context, double opacity)
{
    Rect bounds = layer.presentationFrame();
    Rect local(0, 0, bounds.width(), bounds.height());
    Point origin = layer.bounds().origin;
    double radius = layer.cornerRadius();

    bool hasMask = layer.mask() != nullptr;
    Color shadow = effectiveShadowColor(layer);
    // Masking to the bounds cuts the shadow away with everything else outside them.
    bool hasShadow = !hasMask && !layer.masksToBounds() && shadow.alpha() > 0;
    bool needsLayer = opacity < 1 || hasMask || hasShadow;
    // A transparency layer holds only what the layer paints (with its shadow's reach), not the
    // whole picture.
    std::optional<Rect> layerArea;
    if (needsLayer) {
        layerArea = LayerRenderer::paintedRect(layer);
        context.beginTransparencyLayer(layerArea);
    }

    // A background that opaque sublayers hide wholly is not filled.
    if (auto background = layer.presentationBackgroundColor();
        background && !background->isClear() && !LayerRenderer::isBackgroundCovered(layer, context)) {
        context.setFillColor(*background);
        context.beginPath();
        context.addRoundedRect(local, radius);
        context.fillPath();
    }

    context.saveGState();
    if (layer.masksToBounds()) {
        context.beginPath();
        context.addRoundedRect(local, radius);
        context.clip();
    }
    if (layer.contents())
        context.drawImage(*layer.contents(), local);

    // A layer's own drawing stays inside its bounds unless its delegate says it reaches further.
    context.saveGState();
    context.clipToRect(ownDrawingRect(layer));
    context.translateCTM(-origin.x, -origin.y);
    layer.drawInContext(context);
    context.restoreGState();

    context.saveGState();
    context.translateCTM(-origin.x, -origin.y);
    auto sublayers = inDrawingOrder(layer.sublayers(), [](const auto& sublayer) { return sublayer.get(); });
    for (auto& sublayer : sublayers)
        LayerRenderer::renderLayer(*sublayer, context);
    context.restoreGState();
    context.restoreGState();

    if (layer.borderWidth() > 0) {
        double inset = layer.borderWidth() / 2;
        context.setStrokeColor(layer.borderColor());
        context.setLineWidth(layer.borderWidth());
        context.beginPath();
        context.addRoundedRect(local.insetBy(inset, inset), std::max(0.0, radius - inset));
        context.strokePath();
    }

    if (hasMask) {
        context.beginTransparencyLayer(layerArea);
        context.saveGState();
        context.translateCTM(-origin.x, -origin.y);
        LayerRenderer::renderLayer(*layer.mask(), context);
        context.restoreGState();
        context.endTransparencyLayerWithMask(opacity);
    } else if (hasShadow) {
        context.endTransparencyLayerWithShadow(shadow, layer.shadowOffset(), layer.shadowRadius(), opacity);
    } else if (needsLayer) {
        context.endTransparencyLayer(opacity);
    }
}

void LayerRenderer::renderContents(Layer& layer, BitmapContext& context)
{
    double opacity = layer.presentationOpacity();
    if (layer.isHidden() || opacity <= 0)
        return;
    drawLayerBody(layer, context, opacity);
}

void LayerRenderer::renderLayer(Layer& layer, BitmapContext& context)
{
    double opacity = layer.presentationOpacity();
    if (layer.isHidden() || opacity <= 0)
        return;
    Rect frame = layer.presentationFrame();
    // A layer that paints nothing inside the clip is not drawn at all.
    if (!placedInSuperlayer(layer, paintedRect(layer)).intersects(context.clipBoundingBox()))
        return;
    context.saveGState();
    if (layer.affineTransform().isIdentity()) {
        context.translateCTM(frame.x(), frame.y());
    } else {
        // The transform turns the layer about its position, the centre of its frame.
        context.translateCTM(frame.midX(), frame.midY());
        context.concatCTM(layer.affineTransform());
        context.translateCTM(-frame.width() / 2, -frame.height() / 2);
    }
    drawLayerBody(layer, context, opacity);
    context.restoreGState();
}

std::shared_ptr<Image> LayerRenderer::renderView(View& view, double scale)
{
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    BitmapContext context(size, scale);
    renderContents(*view.layer(), context);
    return context.makeImage();
}

bool LayerRenderer::writeViewToPNGFile(View& view, const std::filesystem::path& path, double scale)
{
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return false;
    BitmapContext context(size, scale);
    renderContents(*view.layer(), context);
    // Encoded once, straight from the drawing's pixels.
    auto bytes = context.pngData();
    // Through the writer of kept files, which also counts the close: a full disk reports the
    // picture as not written rather than leaving a cut one. Pictures are written again each run.
    return FileManager::defaultManager()->writeDataToPathWithOptions(bytes, path, { .isDurable = false });
}

} // namespace platform
