/*
 * Checks which bytes isWholePicture accepts, through one table of cases. A small gradient is
 * encoded as PNG and as JPEG, then cut, damaged or held to a limit, so that the header,
 * completeness and decoding steps each have something to refuse.
 */
#include "platform/graphics/WholePicture.h"

#include "platform/graphics/PixelBuffer.h"
#include "platform/testing/DamagedPictures.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(WholePicture, KeepsOnlyPicturesThatAreCompleteAndDecodeWithinTheirLimit)
{
    PixelBuffer pixels(64, 32);
    // The factors spread the gradient without wrapping a byte: 63 * 4 is 252 and 31 * 8 is 248.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.at(x, y) = PixelBuffer::premultiplied({ uint8_t(x * 4), uint8_t(y * 8), 90, 255 });
    auto png = encodePNG(pixels);
    auto jpeg = encodeJPEG(pixels, 0.8);
    auto damaged = undecodablePNG(png);
    // Were these bytes already refused as incomplete, the case below would pass without the
    // decoder being asked.
    ASSERT_TRUE(isCompleteImage(damaged)) << "looks whole to every check short of decoding";
    // A JPEG with a Huffman table after its scan that counts more codes than a table holds: every
    // segment in its place, but the picture cannot be read to its end at any scale.
    auto bogusTable = jpeg;
    const uint8_t table[] = { 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // Goes in ahead of the last two bytes, the JPEG end marker, so that the marker still closes
    // the picture.
    bogusTable.insert(bogusTable.end() - 2, std::begin(table), std::end(table));
    ASSERT_TRUE(isCompleteImage(bogusTable));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ImageSizeLimit limit;
        bool isWhole;
    };
    // The limits sit at the exact size and one pixel below it, once in width and once in height.
    const Case cases[] = {
        { "PNG", png, {}, true },
        { "JPEG", jpeg, {}, true },
        { "PNG at its limit", png, { 64, 32 }, true },
        { "PNG past its limit", png, { 63, 32 }, false },
        { "JPEG past its limit", jpeg, { 64, 31 }, false },
        { "cut PNG", cutPicture(png), {}, false },
        { "cut JPEG", cutPicture(jpeg), {}, false },
        { "PNG that reaches IEND but does not decode", damaged, {}, false },
        { "JPEG that reaches its end but whose scan cannot be read", bogusTable, {}, false },
        { "no picture", { 'G', 'I', 'F', '8', '9', 'a' }, {}, false },
        { "nothing", {}, {}, false },
    };
    for (auto& c : cases)
        EXPECT_EQ(isWholePicture(c.bytes, c.limit), c.isWhole) << c.name;
}
