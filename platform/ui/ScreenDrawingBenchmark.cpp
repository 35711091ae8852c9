#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/testdata/WeatherScreenFixture.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <png.h>

// What drawing a screen costs. The weather screen of the tests (navigation bar, a table of rows with
// icons over a picture, a card and three tiles with shadows, buttons, segments, a toolbar, the
// status bar and an alert) drawn at scale 2 through the views, against the same pictures, texts and
// shadows drawn straight into one surface by hand; and writing the screenshot's PNG against one
// libpng encode of the same pixels at the same compression level.
namespace {

using namespace platform;

fixture::WeatherScreen& weatherScreen()
{
    static auto* screen = new fixture::WeatherScreen(fixture::makeWeatherScreen());
    return *screen;
}

void BM_DrawWeatherScreenThroughViews(benchmark::State& state)
{
    auto& screen = weatherScreen();
    for (auto _ : state) {
        BitmapContext context({ 320, 568 }, 2);
        ScreenRenderer::renderWindow(*screen.window, context);
        benchmark::DoNotOptimize(context.pixelAt(0, 0));
    }
}
BENCHMARK(BM_DrawWeatherScreenThroughViews)->Unit(benchmark::kMillisecond);

// The same screen painted by hand: every picture, text and shadow the views draw, with no view or
// layer in between.
void BM_DrawWeatherScreenByHand(benchmark::State& state)
{
    auto sky = fixture::skyPicture({ 320, 240 });
    std::vector<std::shared_ptr<Image>> icons;
    for (int row = 0; row < 10; ++row)
        icons.push_back(fixture::weatherIcon(row));
    auto edit = makeBarItemShape({ 46, 30 }, false, std::nullopt);
    auto back = makeBarItemShape({ 70, 30 }, true, std::nullopt);
    auto text = [](BitmapContext& context, const std::string& string, const Rect& rect, const Font& font,
                    const Color& color, TextAlignment alignment = TextAlignment::Left) {
        TextStyle style;
        style.font = font;
        style.color = color;
        style.alignment = alignment;
        context.drawText(string, rect, style);
    };
    auto shadowed = [](BitmapContext& context, const Rect& rect, const Color& fill, auto&& inside) {
        context.beginTransparencyLayer(rect.insetBy(-12, -12).offsetBy(0, 3));
        context.setFillColor(fill);
        context.beginPath();
        context.addRoundedRect(rect, 8);
        context.fillPath();
        inside();
        context.endTransparencyLayerWithShadow(Color::blackColor().colorWithAlphaComponent(0.5), { 0, 3 }, 6);
    };
    for (auto _ : state) {
        BitmapContext context({ 320, 568 }, 2);
        context.setFillColor(Color::fromBytes(236, 238, 242));
        context.fillRect({ 0, 0, 320, 568 });
        // Navigation bar with its title and two items.
        context.saveGState();
        context.clipToRect({ 0, 20, 320, 44 });
        context.drawLinearGradient({ Color::fromBytes(109, 132, 162, 0.8), Color::fromBytes(109, 132, 162) }, { 0, 1 },
            { 0, 20 }, { 0, 64 });
        context.restoreGState();
        text(context, "Weather", { 80, 30, 160, 24 }, Font::boldSystemFontOfSize(20), Color::whiteColor(),
            TextAlignment::Center);
        context.drawImage(*back, { 5, 27, 70, 30 });
        text(context, "Cities", { 15, 34, 60, 16 }, Font::boldSystemFontOfSize(12), Color::whiteColor());
        context.drawImage(*edit, { 269, 27, 46, 30 });
        text(context, "Edit", { 277, 34, 30, 16 }, Font::boldSystemFontOfSize(12), Color::whiteColor());
        // The table over the picture, clipped to the scroll view.
        context.saveGState();
        context.clipToRect({ 0, 64, 320, 240 });
        context.drawImage(*sky, { 0, 64, 320, 240 });
        for (int row = 0; row < 7; ++row) {
            double y = 64 - 30 + row * 44.0;
            context.drawImage(*icons[static_cast<size_t>(row)], { 10, y + 7, 30, 30 });
            text(context, "Wednesday", { 50, y + 10, 120, 24 }, Font::boldSystemFontOfSize(20), Color::whiteColor());
            text(context, "64°", { 170, y + 12, 100, 22 }, Font::systemFontOfSize(17), Color::whiteColor(),
                TextAlignment::Right);
            context.setStrokeColor(Color::grayColor());
            context.setLineWidth(2.5);
            context.beginPath();
            context.moveToPoint({ 298, y + 16 });
            context.addLineToPoint({ 304, y + 22 });
            context.addLineToPoint({ 298, y + 28 });
            context.strokePath();
            context.setFillColor(Color::fromBytes(224, 224, 224));
            context.fillRect({ 15, y + 43, 305, 1 });
        }
        context.restoreGState();
        // Segments.
        context.setFillColor(Color::whiteColor());
        context.beginPath();
        context.addRoundedRect({ 10, 312, 300, 30 }, 5);
        context.fillPath();
        for (int segment = 0; segment < 3; ++segment)
            text(context, segment == 1 ? "Daily" : "Hourly", { 10.0 + segment * 100, 318, 100, 18 },
                Font::boldSystemFontOfSize(13), Color::blackColor(), TextAlignment::Center);
        // The card and the three tiles, each with its shadow.
        shadowed(context, { 10, 352, 300, 60 }, Color::whiteColor(), [&] {
            text(context, "Severe Thunderstorm Watch", { 22, 360, 276, 22 }, Font::boldSystemFontOfSize(17),
                Color::blackColor());
            text(context, "Until 9:00 PM EDT", { 22, 384, 276, 18 }, Font::systemFontOfSize(14), Color::blackColor());
        });
        for (int tile = 0; tile < 3; ++tile) {
            shadowed(context, { 10.0 + tile * 102, 424, 96, 60 }, Color::fromBytes(90, 120, 220), [&] {
                text(context, "Radar", { 10.0 + tile * 102, 444, 96, 20 }, Font::boldSystemFontOfSize(16),
                    Color::whiteColor(), TextAlignment::Center);
            });
        }
        // Buttons and the toolbar.
        for (int button = 0; button < 2; ++button) {
            Rect frame { 10.0 + button * 155, 494, 145, 30 };
            context.setFillColor(Color::whiteColor());
            context.beginPath();
            context.addRoundedRect(frame, 8);
            context.fillPath();
            context.setStrokeColor(Color::lightGrayColor());
            context.setLineWidth(1);
            context.beginPath();
            context.addRoundedRect(frame.insetBy(0.5, 0.5), 7.5);
            context.strokePath();
            text(context, "Refresh", frame.insetBy(0, 6), Font::boldSystemFontOfSize(15), Color::fromBytes(50, 79, 133),
                TextAlignment::Center);
        }
        context.saveGState();
        context.clipToRect({ 0, 524, 320, 44 });
        context.drawLinearGradient({ Color::fromBytes(109, 132, 162, 0.8), Color::fromBytes(109, 132, 162) }, { 0, 1 },
            { 0, 524 }, { 0, 568 });
        context.restoreGState();
        context.drawImage(*edit, { 6, 531, 66, 30 });
        context.drawImage(*edit, { 248, 531, 66, 30 });
        // The status bar band.
        context.saveGState();
        context.clipToRect({ 0, 0, 320, 20 });
        context.drawLinearGradient({ Color::fromBytes(245, 245, 245), Color::fromBytes(200, 200, 204) }, {}, { 0, 0 },
            { 0, 20 });
        context.restoreGState();
        text(context, "Carrier", { 38, 3, 90, 16 }, Font::systemFontOfSize(12), Color::blackColor());
        text(context, "8:00 AM", { 100, 2, 120, 17 }, Font::boldSystemFontOfSize(13), Color::blackColor(),
            TextAlignment::Center);
        // The alert over a dimmed screen.
        context.setFillColor(Color::blackColor().colorWithAlphaComponent(0.4));
        context.fillRect({ 0, 0, 320, 568 });
        shadowed(context, { 18, 200, 284, 170 }, Color::fromBytes(4, 20, 66, 0.9), [&] {
            text(context, "Location Services Off", { 30, 216, 260, 22 }, Font::boldSystemFontOfSize(17),
                Color::whiteColor(), TextAlignment::Center);
            TextStyle message;
            message.font = Font::systemFontOfSize(16);
            message.color = Color::whiteColor();
            message.alignment = TextAlignment::Center;
            message.numberOfLines = 0;
            message.lineBreakMode = LineBreakMode::WordWrap;
            context.drawText("Turn on Location Services to see the weather where you are.", { 30, 244, 260, 60 },
                message);
            for (int button = 0; button < 2; ++button) {
                Rect frame { 30.0 + button * 134, 314, 126, 43 };
                context.setFillColor(Color::fromBytes(70, 90, 140));
                context.beginPath();
                context.addRoundedRect(frame, 6);
                context.fillPath();
                text(context, button ? "Settings" : "Cancel", frame.insetBy(0, 11), Font::boldSystemFontOfSize(17),
                    Color::whiteColor(), TextAlignment::Center);
            }
        });
        benchmark::DoNotOptimize(context.pixelAt(0, 0));
    }
}
BENCHMARK(BM_DrawWeatherScreenByHand)->Unit(benchmark::kMillisecond);

BitmapContext& drawnScreen()
{
    static auto* context = [] {
        auto* made = new BitmapContext({ 320, 568 }, 2);
        ScreenRenderer::renderWindow(*weatherScreen().window, *made);
        return made;
    }();
    return *context;
}

void BM_WriteScreenshotPNG(benchmark::State& state)
{
    auto& context = drawnScreen();
    auto path = std::filesystem::temp_directory_path() / "nrv-benchmark-screenshot.png";
    for (auto _ : state) {
        auto bytes = context.pngData();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteScreenshotPNG)->Unit(benchmark::kMillisecond);

// One libpng encode of the same pixels, already straight RGBA, at the same level and with the same row
// filters, into memory.
void BM_LibpngEncodeSamePixels(benchmark::State& state)
{
    auto pixels = drawnScreen().pixelBuffer();
    std::vector<uint8_t> rgba(pixels.pixels.size() * 4);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            auto color = pixels.rgbaAt(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * pixels.width + x) * 4];
            p[0] = color.red, p[1] = color.green, p[2] = color.blue, p[3] = color.alpha;
        }
    }
    for (auto _ : state) {
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                target->insert(target->end(), data, data + length);
            },
            [](png_structp) {});
        png_set_compression_level(png, kPNGCompressionLevel);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kPNGRowFilters);
        png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
            PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < pixels.height; ++y)
            png_write_row(png, &rgba[static_cast<size_t>(y) * pixels.width * 4]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngEncodeSamePixels)->Unit(benchmark::kMillisecond);

} // namespace
