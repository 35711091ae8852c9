#include "platform/ui/ScreenRenderer.h"

#include "platform/foundation/FileManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/ModalPanelView.h"
#include "platform/ui/StatusBarView.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace platform {

std::vector<std::shared_ptr<View>> ScreenRenderer::overlaysForWindow(const Window& window)
{
    std::vector<std::shared_ptr<View>> overlays;
    if (!window.isKeyWindow())
        return overlays;
    auto application = Application::sharedApplication();
    Size size = window.bounds().size;
    // The band lies along the edge that is the top of the interface: across the top in portrait,
    // down one side in landscape, turned with the interface. Only a window it falls on shows it.
    Rect band = application->statusBarFrame().offsetBy(-window.frame().minX(), -window.frame().minY());
    if (!band.isEmpty() && band.intersects({ 0, 0, size.width, size.height })) {
        auto orientation = application->statusBarOrientation();
        bool isUpright = isInterfaceOrientationPortrait(orientation);
        auto bar = std::make_shared<StatusBarView>(
            Rect { 0, 0, isUpright ? band.width() : band.height(), isUpright ? band.height() : band.width() },
            application->statusBarStyle());
        bar->setCenter(band.center());
        if (orientation == InterfaceOrientation::LandscapeRight)
            bar->setTransform(AffineTransform::rotation(M_PI / 2));
        else if (orientation == InterfaceOrientation::LandscapeLeft)
            bar->setTransform(AffineTransform::rotation(-M_PI / 2));
        else if (orientation == InterfaceOrientation::PortraitUpsideDown)
            bar->setTransform(AffineTransform::rotation(M_PI));
        overlays.push_back(bar);
    }
    for (auto& panel : ModalPanelView::shownPanels(size))
        overlays.push_back(panel);
    return overlays;
}

void ScreenRenderer::renderWindow(Window& window, BitmapContext& context)
{
    window.layoutIfNeeded();
    LayerRenderer::renderContents(*window.layer(), context);
    for (auto& overlay : overlaysForWindow(window)) {
        overlay->layoutIfNeeded();
        LayerRenderer::renderLayer(*overlay->layer(), context);
    }
}

std::shared_ptr<Image> ScreenRenderer::renderWindowImage(Window& window, double scale)
{
    Size size = window.bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    BitmapContext context(size, scale);
    renderWindow(window, context);
    return context.makeImage();
}

bool ScreenRenderer::writeWindowToPNGFile(Window& window, const std::filesystem::path& path, double scale)
{
    Size size = window.bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return false;
    BitmapContext context(size, scale);
    renderWindow(window, context);
    auto bytes = context.pngData();
    // Through the writer of kept files, which also counts the close: a full disk reports the
    // picture as not written rather than leaving a cut one. Pictures are written again each run.
    return FileManager::defaultManager()->writeDataToPathWithOptions(bytes, path, { .isDurable = false });
}

} // namespace platform
