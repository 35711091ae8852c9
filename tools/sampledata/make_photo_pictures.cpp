// Draws the sample photo feed's pictures, one JPEG per size, into the folder named on the command
// line: a sky gradient over green ground with a sun, so each size is plainly the same picture.

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Creates the folder, parents included, then colours each picture pixel by pixel, encodes it as
// JPEG and writes it under its size's name, replacing an earlier file. Positions are fractions of
// the width and height, which keeps the scene alike at every size. The sun is tested first so that
// it covers the sky; its radius uses the height alone, so it stays round. At 320 x 240 its centre
// is (240, 60) and its radius 28.8. Rows more than 0.7 of the way down are ground, and the sky
// above brightens towards them.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    struct Size {
        const char* name;
        int width, height;
    };
    const Size sizes[] = { { "thumb100X75", 100, 75 }, { "thumb160X120", 160, 120 }, { "thumb320X240", 320, 240 },
        { "thumb420X315", 420, 315 }, { "thumb730X550", 730, 550 } };
    for (auto& size : sizes) {
        platform::PixelBuffer picture(size.width, size.height);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                double v = static_cast<double>(y) / size.height;
                double dx = x - size.width * 0.75, dy = y - size.height * 0.25;
                bool isSun = dx * dx + dy * dy < (size.height * 0.12) * (size.height * 0.12);
                platform::PixelBuffer::RGBA color { 0, 0, 0, 255 };
                if (isSun)
                    color = { 250, 210, 60, 255 };
                else if (v > 0.7)
                    color = { 40, static_cast<uint8_t>(120 + 60 * (v - 0.7)), 50, 255 };
                else
                    color = { static_cast<uint8_t>(60 + 100 * v), static_cast<uint8_t>(120 + 100 * v), 220, 255 };
                picture.at(x, y) = platform::PixelBuffer::premultiplied(color);
            }
        }
        auto bytes = platform::encodeJPEG(picture, 0.8);
        std::ofstream(folder / (std::string(size.name) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
