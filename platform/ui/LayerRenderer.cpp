#include "platform/ui/LayerRenderer.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <fstream>

namespace platform {

// Sublayers by z position, those with equal ones in their order as sublayers.
static std::vector<std::shared_ptr<Layer>> sublayersInDrawingOrder(const Layer& layer)
{
    auto sublayers = layer.sublayers();
    std::stable_sort(sublayers.begin(), sublayers.end(),
        [](const auto& first, const auto& second) { return first->zPosition() < second->zPosition(); });
    return sublayers;
}

static void drawLayerBody(Layer& layer, BitmapContext& context, double opacity)
{
    Rect bounds = layer.presentationFrame();
    Rect local(0, 0, bounds.width(), bounds.height());
    Point origin = layer.bounds().origin;
    double radius = layer.cornerRadius();

    bool hasMask = layer.mask() != nullptr;
    Color shadow = layer.shadowColor().colorWithAlphaComponent(layer.shadowColor().alpha() * layer.shadowOpacity());
    // Masking to the bounds cuts the shadow away with everything else outside them.
    bool hasShadow = !hasMask && !layer.masksToBounds() && shadow.alpha() > 0;
    bool needsLayer = opacity < 1 || hasMask || hasShadow;
    if (needsLayer)
        context.beginTransparencyLayer();

    if (auto background = layer.presentationBackgroundColor(); background && !background->isClear()) {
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

    // A layer's own drawing has the size of its bounds, so it never spills out of them.
    context.saveGState();
    context.clipToRect(local);
    context.translateCTM(-origin.x, -origin.y);
    layer.drawInContext(context);
    context.restoreGState();

    context.saveGState();
    context.translateCTM(-origin.x, -origin.y);
    auto sublayers = sublayersInDrawingOrder(layer);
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
        context.beginTransparencyLayer();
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
    auto image = renderView(view, scale);
    if (!image)
        return false;
    auto bytes = image->pngData();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace platform
