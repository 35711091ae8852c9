#include "platform/ui/ScreenRenderer.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/ModalPanelView.h"
#include "platform/ui/StatusBarView.h"
#include "platform/ui/Window.h"

#include <fstream>

namespace platform {

std::vector<std::shared_ptr<View>> ScreenRenderer::overlaysForWindow(const Window& window)
{
    std::vector<std::shared_ptr<View>> overlays;
    if (!window.isKeyWindow())
        return overlays;
    auto application = Application::sharedApplication();
    Size size = window.bounds().size;
    // The band sits at the top of the screen, so only a window that reaches the top shows it.
    if (!application->isStatusBarHidden() && window.frame().minY() <= 0)
        overlays.push_back(std::make_shared<StatusBarView>(
            Rect { 0, -window.frame().minY(), size.width, application->statusBarHeight() },
            application->statusBarStyle()));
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
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace platform
