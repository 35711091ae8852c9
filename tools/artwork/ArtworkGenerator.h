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

    static std::vector<Artwork> catalogue();
    // Writes every picture into the folder; answers how many could not be written.
    static int writeAll(const std::filesystem::path& folder, double scale = 1);
};

} // namespace artwork
