#pragma once

// Pictures and answers for the tests of the image clients and caches.

#include "platform/graphics/ImageCodec.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/TransportError.h"

#include <string>

namespace ImageTestSupport {

// A small PNG of one colour.
inline std::string pngBytes(int width = 4, int height = 3, uint32_t colour = 0xff3366ccu)
{
    platform::PixelBuffer pixels(width, height);
    for (auto& pixel : pixels.pixels)
        pixel = colour;
    auto bytes = platform::encodePNG(pixels);
    return std::string(bytes.begin(), bytes.end());
}

inline std::string jpegBytes(int width = 8, int height = 8)
{
    platform::PixelBuffer pixels(width, height);
    for (auto& pixel : pixels.pixels)
        pixel = 0xff208040u;
    auto bytes = platform::encodeJPEG(pixels, 0.8);
    return std::string(bytes.begin(), bytes.end());
}

// A small PNG whose header claims a size larger than any screen uses (5000 x 5000).
inline std::string oversizedPNGBytes()
{
    auto bytes = pngBytes();
    for (size_t offset : { size_t(16), size_t(20) }) {
        bytes[offset] = 0;
        bytes[offset + 1] = 0;
        bytes[offset + 2] = static_cast<char>(5000 >> 8);
        bytes[offset + 3] = static_cast<char>(5000 & 0xff);
    }
    return bytes;
}

inline platform::FakeTransport::Answer answer(int statusCode, std::string body)
{
    platform::FakeTransport::Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(body);
    return answer;
}

inline platform::FakeTransport::Answer timedOut()
{
    return platform::FakeTransport::Answer::failure(platform::URLError::TimedOut, "The request timed out.");
}

// The ways an image request ends that must not deliver an image.
struct FailedAnswer {
    const char* name;
    platform::FakeTransport::Answer answer;
};

inline std::vector<FailedAnswer> failedAnswers()
{
    return {
        { "404", answer(404, pngBytes()) },
        { "non-image bytes", answer(200, "<html>not a picture</html>") },
        { "truncated image", answer(200, pngBytes().substr(0, 20)) },
        { "picture larger than the screens use", answer(200, oversizedPNGBytes()) },
        { "time-out", timedOut() },
    };
}

} // namespace ImageTestSupport
