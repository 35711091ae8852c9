/*
 * Reads the whole layout file as text, lets `LayoutLoader` build its objects with a picture lookup
 * supplied here, and passes the first view among them to `LayerRenderer`. The exit status is 0
 * once the picture is written, 2 for a wrong command line and 1 for other reported failures.
 */
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// nrv_render_layout <file.layout.json> <output.png> [--images <folder>]... [--scale <n>]
// Loads a layout file alone (no owner) and draws its first top-level view into a PNG, so a layout
// can be checked by eye. Pictures are looked up beside the layout, then in each --images folder.
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::filesystem::path> imageFolders;
    std::vector<std::string> files;
    double scale = 1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // An option in last place has no value to take and counts as a file name, so "a.json b.png
        // --scale" makes three files and ends in the usage message.
        if (arguments[i] == "--images" && i + 1 < arguments.size())
            imageFolders.emplace_back(arguments[++i]);
        else if (arguments[i] == "--scale" && i + 1 < arguments.size())
            scale = std::stod(arguments[++i]);
        else
            files.push_back(arguments[i]);
    }
    if (files.size() != 2 || scale <= 0) {
        std::cerr << "usage: nrv_render_layout <file.layout.json> <output.png> [--images <folder>]... [--scale <n>]\n";
        return 2;
    }
    std::filesystem::path layoutPath(files[0]);
    std::ifstream file(layoutPath, std::ios::binary);
    if (!file) {
        std::cerr << "nrv_render_layout: cannot read " << layoutPath << "\n";
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    // Goes in front because the lookup stops at the first folder that has the picture, so one
    // beside the layout wins over the same name in an --images folder.
    imageFolders.insert(imageFolders.begin(), layoutPath.parent_path());
    auto images = [&imageFolders](const std::string& name) -> std::shared_ptr<platform::Image> {
        for (const auto& folder : imageFolders) {
            if (auto image = platform::Image::imageNamedInFolder(name, folder))
                return image;
        }
        return nullptr;
    };
    try {
        auto objects = platform::LayoutLoader::loadText(text.str(), layoutPath.filename().string(), nullptr, images);
        for (const auto& object : objects) {
            // Top-level objects that are not views are skipped. The first view ends the run either
            // way, so later views are not drawn.
            if (auto view = std::dynamic_pointer_cast<platform::View>(object)) {
                if (!platform::LayerRenderer::writeViewToPNGFile(*view, files[1], scale)) {
                    std::cerr << "nrv_render_layout: cannot write " << files[1] << "\n";
                    return 1;
                }
                return 0;
            }
        }
        std::cerr << "nrv_render_layout: the layout holds no view\n";
    } catch (const platform::Exception& error) {
        std::cerr << "nrv_render_layout: " << error.reason() << "\n";
    }
    // Reached when the layout holds no view and after a caught exception.
    return 1;
}
