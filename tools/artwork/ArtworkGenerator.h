#pragma once

#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace artwork {

class ArtPainter;

// Every picture the system names, drawn by our own code: the weather condition icons, the
// backgrounds and their masks, buttons, badges and small marks.
class ArtworkGenerator {
public:
    enum class Format { PNG, JPEG };

    struct Artwork {
        std::string fileName;
        platform::Size size;
        Format format;
        std::function<void(ArtPainter&, platform::Size)> draw;
    };

    // Where the now view's white big temperature and condition phrase lie over a 320 x 568
    // background, whether the picture starts under the status bar or at the screen's top: the
    // backgrounds keep these areas dark enough for white text.
    static std::vector<platform::Rect> nowTextAreas();

    static std::vector<Artwork> catalogue();
    // Writes every picture into the folder at 1x ("badge.png") and at 2x ("badge@2x.png"); answers
    // how many could not be written.
    static int writeAll(const std::filesystem::path& folder);
    // The file name of a picture drawn at a scale: "1_day.jpg" at 2 is "1_day@2x.jpg".
    static std::string fileNameAtScale(const std::string& fileName, double scale);
};

} // namespace artwork
