/*
 * Measures drawing one sample screen through the view classes and through bare Cairo and Pango
 * calls, and encoding the finished picture as PNG. The benchmarks share two objects built on first
 * use: the sample screen, and one picture of it that both PNG benchmarks read. Each drawing
 * benchmark prepares its input before the loop, brackets every drawing with startCounting and
 * stopCounting, and hands over the number of drawings after the loop. The helpers in `plain` take
 * coordinates in points, on a context that the caller has already scaled.
 */
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ShapeBlur.h"
#include "platform/testing/CountedPart.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/testdata/WeatherScreenFixture.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <pango/pangocairo.h>
#include <png.h>
#include <string>

// What drawing a screen costs. The weather screen of the tests (navigation bar, a table of rows with
// icons over a picture, a card and three tiles with shadows, buttons, segments, a toolbar, the
// status bar and an alert) drawn at scale 2 through the views (as the screenshots draw it, and once
// more with every shadow blurred afresh), against the same pictures, texts and shadows drawn with
// plain Cairo and Pango; and writing the screenshot's PNG against one libpng encode of the same
// pixels at the same compression level.
//
// To count instructions instead (one command line):
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/draw/callgrind.out
//       platform/platform_ui_benchmark --benchmark_filter=DrawWeatherScreen
// then tools/callgrind-parts /tmp/draw/callgrind.out gives each side's instructions per drawing.
namespace {

using namespace platform;

// Built on the first call, which each caller makes before its timing loop, so making the screen is
// not measured. Later calls return the same object, with whatever state earlier drawings left in
// it.
fixture::WeatherScreen& weatherScreen()
{
    // Allocated with new and never deleted, so that no destructor of the window runs during static
    // destruction at exit.
    static auto* screen = new fixture::WeatherScreen(fixture::makeWeatherScreen());
    return *screen;
}

// Nothing here empties the shadow cache, so a shadow kept from an earlier iteration can be used
// again. That is the difference from the benchmark that clears the cache before each drawing.
void BM_DrawWeatherScreenThroughViews(benchmark::State& state)
{
    auto& screen = weatherScreen();
    for (auto _ : state) {
        counted::startCounting();
        // 320 by 568 points at scale 2 are 640 by 1136 pixels, the size of the surface the plain
        // Cairo side creates. The context is made inside the counted part, as that surface is.
        BitmapContext context({ 320, 568 }, 2);
        ScreenRenderer::renderWindow(*screen.window, context);
        // Reading a pixel into DoNotOptimize keeps the result in use, so the compiler cannot drop
        // the drawing as unused.
        benchmark::DoNotOptimize(context.pixelAt(0, 0));
        counted::stopCounting();
    }
    // After the loop, iterations() is the number of drawings that were counted, which is what
    // turns the total into a figure per drawing.
    counted::dumpCountOfRun("views", state.iterations());
}
BENCHMARK(BM_DrawWeatherScreenThroughViews)->Unit(benchmark::kMillisecond);

// The same screen drawn cold: no shadow kept from an earlier drawing.
void BM_DrawWeatherScreenThroughViewsBlurringEveryShadow(benchmark::State& state)
{
    auto& screen = weatherScreen();
    for (auto _ : state) {
        // Emptied before startCounting, so the instructions spent on clearing are left out of the
        // count. The benchmark's own clock still includes them.
        BlurredShapeCache::shared().removeAll();
        counted::startCounting();
        BitmapContext context({ 320, 568 }, 2);
        ScreenRenderer::renderWindow(*screen.window, context);
        benchmark::DoNotOptimize(context.pixelAt(0, 0));
        counted::stopCounting();
    }
    counted::dumpCountOfRun("views blurring every shadow", state.iterations());
}
BENCHMARK(BM_DrawWeatherScreenThroughViewsBlurringEveryShadow)->Unit(benchmark::kMillisecond);

// The reference: the same pictures, texts, shapes and shadows drawn with Cairo and Pango alone, with
// none of the project's drawing code but the shadow's blur. The pictures are its input, made once;
// each shadow is blurred afresh every time by the same three-pass box blur the views use (no slower
// blur of its own, so the two sides differ only in how they draw), as the views blurring every
// shadow do.
namespace plain {

    // Copies the image's 32-bit pixels unchanged, so they must already be in Cairo's ARGB32
    // layout. The surface does not refer to the image afterwards, and the caller must destroy it.
    cairo_surface_t* surfaceOf(const Image& image)
    {
        const PixelBuffer& pixels = image.pixelBuffer();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
        // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
        // without the latter it may go on using what it held before.
        cairo_surface_flush(surface);
        auto* data = cairo_image_surface_get_data(surface);
        // The stride is in bytes and Cairo chooses it, so the rows are copied one by one rather
        // than as a single block.
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < pixels.height; ++y)
            std::copy_n(&pixels.pixels[static_cast<size_t>(y) * pixels.width], pixels.width,
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
        cairo_surface_mark_dirty(surface);
        return surface;
    }

    // Stretches the picture to fill the rectangle. A picture 60 pixels wide drawn into a width of
    // 30 is scaled by 0.5, and the context's own scale of 2 then brings it back to one device
    // pixel for each picture pixel.
    void drawPicture(cairo_t* cr, cairo_surface_t* picture, const Rect& rect)
    {
        cairo_save(cr);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        // cairo_paint fills the whole clip, and the padded pattern below has no end, so without
        // this clip the edge pixels would spread over the rest of the surface.
        cairo_clip(cr);
        cairo_translate(cr, rect.x(), rect.y());
        cairo_scale(cr, rect.width() / cairo_image_surface_get_width(picture),
            rect.height() / cairo_image_surface_get_height(picture));
        cairo_set_source_surface(cr, picture, 0, 0);
        // Where the filter samples beyond the picture's edge it gets the edge pixel repeated.
        // Without this it would blend with transparency and leave soft borders.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // Red, green and blue run from 0 to 255 and alpha from 0 to 1. The colour is not
    // premultiplied: 255, 255, 255 with alpha 0.4 stays white.
    void setColor(cairo_t* cr, int red, int green, int blue, double alpha = 1)
    {
        cairo_set_source_rgba(cr, red / 255.0, green / 255.0, blue / 255.0, alpha);
    }

    // Adds only the path; the caller fills or strokes it. Cairo joins each arc to the next with a
    // straight line, so four quarter circles are enough. The radius may be at most half the
    // shorter side: a 145 by 30 frame with radius 8 keeps straight edges of 129 and 14.
    void roundedRect(cairo_t* cr, const Rect& r, double radius)
    {
        // Starts without a current point. Otherwise Cairo would draw a line from wherever the last
        // path or text ended to the first arc.
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    // Fills the band from the colour at its top edge to the one at its bottom edge, both given as
    // red, green, blue and alpha from 0 to 1. The saved state brings back the caller's source and
    // clip afterwards.
    void verticalGradient(cairo_t* cr, const Rect& band, std::array<double, 4> top, std::array<double, 4> bottom)
    {
        cairo_save(cr);
        cairo_rectangle(cr, band.x(), band.y(), band.width(), band.height());
        cairo_clip(cr);
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, band.minY(), 0, band.maxY());
        cairo_pattern_add_color_stop_rgba(pattern, 0, top[0], top[1], top[2], top[3]);
        cairo_pattern_add_color_stop_rgba(pattern, 1, bottom[0], bottom[1], bottom[2], bottom[3]);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        // The context holds its own reference to the pattern while it is the source, so this gives
        // up only the one from its creation.
        cairo_pattern_destroy(pattern);
        cairo_restore(cr);
    }

    // One Pango context for every text, with the same font settings as the screens' text.
    struct Typesetter {
        PangoContext* context;
        // Keyed by size and boldness and filled on first use, so later drawings reuse the
        // descriptions instead of making them again.
        std::map<std::pair<int, bool>, PangoFontDescription*> fonts;

        Typesetter()
            : context(pango_font_map_create_context(pango_cairo_font_map_get_default()))
        {
            cairo_font_options_t* options = cairo_font_options_create();
            // Without hinting, glyph shapes and advances are not fitted to the pixel grid, so the
            // text keeps its proportions at any scale.
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
            // At 72 dots per inch one typographic point equals one unit of user space. Sizes set
            // as absolute, as in font(), do not depend on this.
            pango_cairo_context_set_resolution(context, 72);
            // Lets glyphs sit at fractions of a unit; at scale 2 half a unit is a whole device
            // pixel.
            pango_context_set_round_glyph_positions(context, FALSE);
        }

        PangoFontDescription* font(int size, bool bold)
        {
            // A new key gets a null pointer in the map. Holding a reference to that entry lets the
            // code below fill it in place.
            auto& description = fonts[{ size, bold }];
            if (!description) {
                description = pango_font_description_new();
                pango_font_description_set_family(description, "Liberation Sans,DejaVu Sans");
                pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                // Pango counts in units of 1/1024, so size 20 is passed as 20480.
                pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
            }
            return description;
        }

        // Draws in the source colour that is current on `cr`, so callers set the colour first. The
        // text starts at the top of the rectangle, is not centred vertically, and is cut off at
        // the rectangle's edges.
        void draw(cairo_t* cr, const char* text, const Rect& rect, int size, bool bold,
            PangoAlignment alignment = PANGO_ALIGN_LEFT, bool wraps = false)
        {
            // Takes over the transformation and surface options of this `cr`. It is needed for
            // each text because the one Pango context serves both the screen and the separate
            // shadow layers.
            pango_cairo_update_context(cr, context);
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_text(layout, text, -1);
            pango_layout_set_font_description(layout, font(size, bold));
            // Alignment, wrapping and ellipsizing all work against this width. A rectangle 160
            // wide gives 163840 Pango units.
            pango_layout_set_width(layout, static_cast<int>(rect.width() * PANGO_SCALE));
            pango_layout_set_alignment(layout, alignment);
            // Wrapped text goes on over as many lines as it needs, with the clip as its only
            // limit. Other text stays on one line and ends in an ellipsis when it is too long.
            if (wraps)
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
            else
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            cairo_save(cr);
            cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
            cairo_clip(cr);
            cairo_move_to(cr, rect.x(), rect.y());
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
            g_object_unref(layout);
        }
    };

    // Draws what `inside` paints into a surface of its own, then its blurred shape in the shadow's
    // colour, then the surface itself. `cr` is scaled by `scale` from device pixels.
    template <typename Inside>
    void withShadow(cairo_t* cr, double scale, const Rect& area, double blur, Size offset, Inside&& inside)
    {
        // Rounded outwards to whole device pixels so that a fractional area is fully covered. The
        // card's area starts at x -2 and is 324 wide, so at scale 2 it runs from pixel -4 to 644
        // and the layer is 648 wide.
        int left = static_cast<int>(std::floor(area.minX() * scale));
        int top = static_cast<int>(std::floor(area.minY() * scale));
        int width = static_cast<int>(std::ceil(area.maxX() * scale)) - left;
        int height = static_cast<int>(std::ceil(area.maxY() * scale)) - top;
        cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* layerCairo = cairo_create(layer);
        // The shift is in device pixels, so it must come before the scale. `inside` can then use
        // the same coordinates as on the screen: with left at -4, x 10 lands on 10 * 2 + 4 = 24 in
        // the layer.
        cairo_translate(layerCairo, -left, -top);
        cairo_scale(layerCairo, scale, scale);
        inside(layerCairo);
        cairo_destroy(layerCairo);
        cairo_surface_flush(layer);

        std::vector<uint8_t> alpha(static_cast<size_t>(width) * height);
        const auto* data = cairo_image_surface_get_data(layer);
        int stride = cairo_image_surface_get_stride(layer);
        // An ARGB32 pixel is a native 32-bit number with alpha in its top byte, so shifting by 24
        // leaves just the coverage that the blur needs.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alpha[static_cast<size_t>(y) * width + x]
                    = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] >> 24;
        // Cairo accepts caller-supplied memory only with a stride it finds suitable, which can be
        // wider than the row. The alpha plane above is packed without such padding.
        int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
        std::vector<uint8_t> maskPixels(static_cast<size_t>(maskStride) * height);
        // The blur is given in points, so it is multiplied by the scale and then halved: 6 at
        // scale 2 becomes 6 device pixels.
        blurAlphaPlane(alpha.data(), width, height, static_cast<int>(std::lround(blur * scale / 2)), maskPixels.data(),
            maskStride);
        // This surface borrows maskPixels rather than copying it, so the vector must outlive it.
        // That holds because the mask is destroyed before the function returns.
        cairo_surface_t* mask
            = cairo_image_surface_create_for_data(maskPixels.data(), CAIRO_FORMAT_A8, width, height, maskStride);

        cairo_save(cr);
        // Back to device pixels, so that mask and layer land pixel for pixel without being
        // resampled. The clip stays in force.
        cairo_identity_matrix(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        // The offset is in points and needs the scale here: 3 points down become 6 pixels. The
        // mask lets half-transparent black through in proportion to the blurred alpha.
        cairo_mask_surface(cr, mask, left + offset.width * scale, top + offset.height * scale);
        cairo_set_source_surface(cr, layer, left, top);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
        cairo_surface_destroy(layer);
    }

} // namespace plain

// Pictures are copied into Cairo surfaces before the loop, so only their drawing is measured.
// Later parts paint over earlier ones, so the order of the blocks decides what is seen.
void BM_DrawWeatherScreenWithPlainCairo(benchmark::State& state)
{
    constexpr double kScale = 2;
    cairo_surface_t* sky = plain::surfaceOf(*fixture::skyPicture({ 320, 240 }));
    std::vector<cairo_surface_t*> icons;
    for (int row = 0; row < 10; ++row)
        icons.push_back(plain::surfaceOf(*fixture::weatherIcon(row)));
    cairo_surface_t* edit = plain::surfaceOf(*makeBarItemShape({ 46, 30 }, false, std::nullopt));
    cairo_surface_t* back = plain::surfaceOf(*makeBarItemShape({ 70, 30 }, true, std::nullopt));
    plain::Typesetter text;
    // The card and the tiles: a rounded shape with what lies on it, and its shadow.
    auto shadowed = [&](cairo_t* cr, const Rect& rect, std::array<int, 3> fill, double fillAlpha, auto&& inside) {
        // The area is the shape grown by 12 on each side and moved down by 3, which leaves 9
        // points above it and 15 below for the blur to spread into.
        plain::withShadow(cr, kScale, rect.insetBy(-12, -12).offsetBy(0, 3), 6, { 0, 3 }, [&](cairo_t* layer) {
            plain::setColor(layer, fill[0], fill[1], fill[2], fillAlpha);
            plain::roundedRect(layer, rect, 8);
            cairo_fill(layer);
            inside(layer);
        });
    };
    // The upper end of the bars has alpha 0.8, so whatever was painted there before shows through
    // a little.
    constexpr std::array<double, 4> kBarTop { 109 / 255.0, 132 / 255.0, 162 / 255.0, 0.8 };
    constexpr std::array<double, 4> kBarBottom { 109 / 255.0, 132 / 255.0, 162 / 255.0, 1 };
    for (auto _ : state) {
        counted::startCounting();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
        cairo_t* cr = cairo_create(surface);
        // From here on coordinates are in points; the surface itself is 640 by 1136 pixels.
        cairo_scale(cr, kScale, kScale);
        plain::setColor(cr, 236, 238, 242);
        cairo_paint(cr);
        // Navigation bar with its title and two items.
        plain::verticalGradient(cr, { 0, 20, 320, 44 }, kBarTop, kBarBottom);
        cairo_set_source_rgb(cr, 1, 1, 1);
        text.draw(cr, "Weather", { 80, 30, 160, 24 }, 20, true, PANGO_ALIGN_CENTER);
        plain::drawPicture(cr, back, { 5, 27, 70, 30 });
        cairo_set_source_rgb(cr, 1, 1, 1);
        text.draw(cr, "Cities", { 15, 34, 60, 16 }, 12, true);
        plain::drawPicture(cr, edit, { 269, 27, 46, 30 });
        cairo_set_source_rgb(cr, 1, 1, 1);
        text.draw(cr, "Edit", { 277, 34, 30, 16 }, 12, true);
        // The table over the picture, clipped to the scroll view.
        cairo_save(cr);
        // The rows reach beyond the table at both ends. A clip can only be narrowed, so the save
        // and restore around this block are what reopen the whole screen for the parts that
        // follow.
        cairo_rectangle(cr, 0, 64, 320, 240);
        cairo_clip(cr);
        plain::drawPicture(cr, sky, { 0, 64, 320, 240 });
        for (int row = 0; row < 7; ++row) {
            // The list is drawn as if scrolled by 30 points. Row 0 starts at 34, so its last 14
            // points show below 64, and row 6 starts at 298, so its first 6 show above 304. Seven
            // rows therefore just fill the table.
            double y = 64 - 30 + row * 44.0;
            plain::drawPicture(cr, icons[static_cast<size_t>(row)], { 10, y + 7, 30, 30 });
            cairo_set_source_rgb(cr, 1, 1, 1);
            text.draw(cr, "Wednesday", { 50, y + 10, 120, 24 }, 20, true);
            text.draw(cr, "64°", { 170, y + 12, 100, 22 }, 17, false, PANGO_ALIGN_RIGHT);
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            cairo_set_line_width(cr, 2.5);
            // An arrow head pointing right, with its tip at y + 22, the middle of the 44-point
            // row.
            cairo_move_to(cr, 298, y + 16);
            cairo_line_to(cr, 304, y + 22);
            cairo_line_to(cr, 298, y + 28);
            cairo_stroke(cr);
            plain::setColor(cr, 224, 224, 224);
            // The separator is the last point of the row's height and starts 15 points in from the
            // left.
            cairo_rectangle(cr, 15, y + 43, 305, 1);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // Segments.
        cairo_set_source_rgb(cr, 1, 1, 1);
        plain::roundedRect(cr, { 10, 312, 300, 30 }, 5);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int segment = 0; segment < 3; ++segment)
            text.draw(cr, segment == 1 ? "Daily" : "Hourly", { 10.0 + segment * 100, 318, 100, 18 }, 13, true,
                PANGO_ALIGN_CENTER);
        // The card and the three tiles, each with its shadow.
        shadowed(cr, { 10, 352, 300, 60 }, { 255, 255, 255 }, 1, [&](cairo_t* layer) {
            cairo_set_source_rgb(layer, 0, 0, 0);
            text.draw(layer, "Severe Thunderstorm Watch", { 22, 360, 276, 22 }, 17, true);
            text.draw(layer, "Until 9:00 PM EDT", { 22, 384, 276, 18 }, 14, false);
        });
        // The tiles start at 10, 112 and 214. At 96 wide they leave gaps of 6, and the last one
        // ends at 310, level with the card.
        for (int tile = 0; tile < 3; ++tile) {
            shadowed(cr, { 10.0 + tile * 102, 424, 96, 60 }, { 90, 120, 220 }, 1, [&](cairo_t* layer) {
                cairo_set_source_rgb(layer, 1, 1, 1);
                text.draw(layer, "Radar", { 10.0 + tile * 102, 444, 96, 20 }, 16, true, PANGO_ALIGN_CENTER);
            });
        }
        // Buttons and the toolbar.
        for (int button = 0; button < 2; ++button) {
            Rect frame { 10.0 + button * 155, 494, 145, 30 };
            cairo_set_source_rgb(cr, 1, 1, 1);
            plain::roundedRect(cr, frame, 8);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 2 / 3.0, 2 / 3.0, 2 / 3.0);
            cairo_set_line_width(cr, 1);
            // A line is stroked half to each side of its path, so moving the path in by 0.5 keeps
            // a line of width 1 inside the frame. The radius shrinks by the same amount to stay
            // parallel to the filled corner.
            plain::roundedRect(cr, frame.insetBy(0.5, 0.5), 7.5);
            cairo_stroke(cr);
            plain::setColor(cr, 50, 79, 133);
            text.draw(cr, "Refresh", frame.insetBy(0, 6), 15, true, PANGO_ALIGN_CENTER);
        }
        plain::verticalGradient(cr, { 0, 524, 320, 44 }, kBarTop, kBarBottom);
        // The shape made for 46 by 30 is stretched to a width of 66 here, rather than having a
        // picture of its own.
        plain::drawPicture(cr, edit, { 6, 531, 66, 30 });
        plain::drawPicture(cr, edit, { 248, 531, 66, 30 });
        // The status bar band.
        plain::verticalGradient(cr, { 0, 0, 320, 20 }, { 245 / 255.0, 245 / 255.0, 245 / 255.0, 1 },
            { 200 / 255.0, 200 / 255.0, 204 / 255.0, 1 });
        cairo_set_source_rgb(cr, 0, 0, 0);
        text.draw(cr, "Carrier", { 38, 3, 90, 16 }, 12, false);
        text.draw(cr, "8:00 AM", { 100, 2, 120, 17 }, 13, true, PANGO_ALIGN_CENTER);
        // The alert over a dimmed screen.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        // Covers everything drawn so far with black at 0.4, so it must come after the screen's
        // parts and before the alert, which is to stay bright.
        cairo_paint(cr);
        // With a fill alpha of 0.9 the dimmed screen and the alert's own shadow show faintly
        // through the panel.
        shadowed(cr, { 18, 200, 284, 170 }, { 4, 20, 66 }, 0.9, [&](cairo_t* layer) {
            cairo_set_source_rgb(layer, 1, 1, 1);
            text.draw(layer, "Location Services Off", { 30, 216, 260, 22 }, 17, true, PANGO_ALIGN_CENTER);
            text.draw(layer, "Turn on Location Services to see the weather where you are.", { 30, 244, 260, 60 }, 16,
                false, PANGO_ALIGN_CENTER, true);
            for (int button = 0; button < 2; ++button) {
                Rect frame { 30.0 + button * 134, 314, 126, 43 };
                plain::setColor(layer, 70, 90, 140);
                plain::roundedRect(layer, frame, 6);
                cairo_fill(layer);
                cairo_set_source_rgb(layer, 1, 1, 1);
                text.draw(layer, button ? "Settings" : "Cancel", frame.insetBy(0, 11), 17, true, PANGO_ALIGN_CENTER);
            }
        });
        // Finishes any drawing still pending, so that it falls inside the count and the pixel read
        // next is final.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(*cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        counted::stopCounting();
    }
    counted::dumpCountOfRun("plain Cairo", state.iterations());
    for (auto* icon : icons)
        cairo_surface_destroy(icon);
    cairo_surface_destroy(sky);
    cairo_surface_destroy(edit);
    cairo_surface_destroy(back);
}
BENCHMARK(BM_DrawWeatherScreenWithPlainCairo)->Unit(benchmark::kMillisecond);

// Draws the screen once, on the first call, and keeps the context for the life of the process.
// Both PNG benchmarks call it before their loops, so they encode the same pixels and the drawing
// is not timed.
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
        // The file is emptied and written again in each iteration. The stream closes at the end of
        // the loop body, so flushing it is part of the measured time.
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
    // Converted once, before the loop, so the time below is libpng's work alone. Each pixel takes
    // four bytes: in a picture 640 wide, pixel (1, 1) starts at byte (640 + 1) * 4 = 2564.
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
        // libpng reports an error by jumping back to this point, so it must be set before the
        // calls that follow. The write structure is freed here because the jump skips the normal
        // clean-up.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        // libpng hands each finished piece to the first function, which finds `out` through the
        // I/O pointer and appends to it. The empty second function is needed: given null, libpng
        // would install its default flush, which treats that pointer as a FILE.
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
        // Rows go in from top to bottom, exactly as many as the header declared; at a width of 640
        // each is 2560 bytes.
        for (int y = 0; y < pixels.height; ++y)
            png_write_row(png, &rgba[static_cast<size_t>(y) * pixels.width * 4]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngEncodeSamePixels)->Unit(benchmark::kMillisecond);

} // namespace
