#include "platform/graphics/BitmapContext.h"

#include "platform/base/Check.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PangoSupport.h"
#include "platform/graphics/ShapeBlur.h"
#include "platform/graphics/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::drawing::cairoLibrary;
using platform::drawing::pangoLibrary;

namespace platform {

namespace {

    // A picture resampled for the size it is drawn at is kept only up to this many pixels a side.
    constexpr double kLargestScaledSide = 4096;

    struct DrawingState {
        Color fill { Color::blackColor() };
        Color stroke { Color::blackColor() };
        double lineWidth { 1 };
        double alpha { 1 };
        bool roundCaps { false };
    };

    // One surface with its Cairo context; transparency layers stack more of them. A layer's
    // surface covers only the device pixels it may paint, from (x, y) of the base surface.
    struct Surface {
        cairo_surface_t* surface { nullptr };
        cairo_t* cairo { nullptr };
        std::vector<DrawingState> states { DrawingState {} };
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };

    cairo_surface_t* surfaceForPixels(const PixelBuffer& pixels)
    {
        // The back end only reads from a source surface; the buffer's layout is its native one. Opaque
        // pixels are declared so, and the back end copies them rather than blending.
        return cairoLibrary().cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels.pixels.data())),
            pixels.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.width * 4);
    }

    PixelBuffer copyPixels(cairo_surface_t* surface)
    {
        cairoLibrary().cairo_surface_flush(surface);
        int width = cairoLibrary().cairo_image_surface_get_width(surface);
        int height = cairoLibrary().cairo_image_surface_get_height(surface);
        int stride = cairoLibrary().cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairoLibrary().cairo_image_surface_get_data(surface);
        PixelBuffer buffer(width, height);
        for (int y = 0; y < height; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), width,
                &buffer.pixels[static_cast<size_t>(y) * width]);
        return buffer;
    }

    void setSourceColor(cairo_t* cairo, const Color& color, double alpha)
    {
        cairoLibrary().cairo_set_source_rgba(cairo, color.red(), color.green(), color.blue(), color.alpha() * alpha);
    }

} // namespace

namespace {

    // 16.16 fixed point, rounded to the nearest as the drawing library rounds.
    int64_t fixedFromDouble(double value) { return static_cast<int64_t>(std::nearbyint(value * 65536)); }

    // Each byte of `out` is (a * (128 - weight) + b * weight) >> 7 of the bytes above and below, that
    // is a + ((b - a) * weight >> 7) shifted down as a signed sum. The rows are apart (restrict) and
    // the blocks of a fixed length, which the optimiser turns into vector code at its everyday level.
    PLATFORM_WIDE_VECTORS
    void mixRows(const uint8_t* __restrict above, const uint8_t* __restrict below, uint8_t* __restrict out,
        size_t length, int weight)
    {
        forEachInBlocks<32>(length, [&](size_t i) {
            out[i] = static_cast<uint8_t>(above[i] + (static_cast<int16_t>((below[i] - above[i]) * weight) >> 7));
        });
    }

    // A picture stretched or squeezed in height only, its rows made as the drawing library's bilinear
    // filter makes them, to the bit. The library maps each target row's centre into the picture in
    // 16.16 fixed point, with the scale rounded and the offset set so that the middle of the target
    // lands where the exact scale puts it; the two rows about that place are mixed by a weight of 7
    // bits and the sum rounded down. Its filter mixes four pixels for every pixel; here the mix of
    // two rows runs along bytes, many at once.
    PixelBuffer resampleHeight(const PixelBuffer& pixels, int height)
    {
        const int width = pixels.width;
        // The scale as the library holds it: the inverse of the drawing's, and that inverted again.
        const double scale = 1 / (double(height) / pixels.height);
        const double inverse = 1 / scale;
        const int64_t step = fixedFromDouble(scale);
        auto map = [step](int64_t offset, int64_t y) { return offset + ((step * y + 0x8000) >> 16); };
        const double middle = height / 2.0;
        int64_t offset = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            double error = (double(map(offset, fixedFromDouble(middle))) / 65536 * inverse - middle) * scale;
            int64_t correction = fixedFromDouble(error);
            offset -= correction;
            if (!correction)
                break;
        }
        auto resampled = PixelBuffer::uninitialized(width, height);
        // Weights that add up to one leave an opaque pixel opaque.
        resampled.opaque = pixels.opaque;
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        int64_t position = map(offset, 0x8000) - 0x8000;
        for (int y = 0; y < height; ++y, position += step) {
            int weight = static_cast<int>((position >> 9) & 0x7f);
            int64_t top = std::clamp<int64_t>(position >> 16, 0, pixels.height - 1);
            int64_t bottom = std::clamp<int64_t>((position >> 16) + 1, 0, pixels.height - 1);
            const auto* above = reinterpret_cast<const uint8_t*>(&pixels.pixels[static_cast<size_t>(top) * width]);
            const auto* below = reinterpret_cast<const uint8_t*>(&pixels.pixels[static_cast<size_t>(bottom) * width]);
            auto* out = reinterpret_cast<uint8_t*>(&resampled.pixels[static_cast<size_t>(y) * width]);
            if (!weight || top == bottom) {
                std::memcpy(out, above, rowBytes);
                continue;
            }
            mixRows(above, below, out, rowBytes, weight);
        }
        return resampled;
    }

    // The rows of a doubled picture: `light` + 3 `heavy`, byte by byte, in 16 bits.
    PLATFORM_WIDE_VECTORS
    void weighRows(
        const uint8_t* __restrict light, const uint8_t* __restrict heavy, uint16_t* __restrict sums, size_t length)
    {
        forEachInBlocks<32>(length, [&](size_t i) { sums[i] = static_cast<uint16_t>(light[i] + 3 * heavy[i]); });
    }

    // The columns of a doubled picture from one row's sums, which hold a pixel (4 sums) repeated
    // before and after the row: byte i of the even pixels weighs sums i - 4 and i by 1:3, of the odd
    // ones sums i and i + 4 by 3:1.
    PLATFORM_WIDE_VECTORS
    void weighColumns(
        const uint16_t* __restrict padded, uint8_t* __restrict evens, uint8_t* __restrict odds, size_t length)
    {
        forEachInBlocks<32>(length, [&](size_t i) {
            evens[i] = static_cast<uint8_t>((padded[i] + 3 * padded[i + 4]) >> 4);
            odds[i] = static_cast<uint8_t>((3 * padded[i + 4] + padded[i + 8]) >> 4);
        });
    }

    // Even and odd pixels of a row, one after the other.
    PLATFORM_WIDE_VECTORS
    void interleavePixels(
        const uint32_t* __restrict evens, const uint32_t* __restrict odds, uint32_t* __restrict out, size_t count)
    {
        forEachInBlocks<8>(count, [&](size_t i) {
            out[2 * i] = evens[i];
            out[2 * i + 1] = odds[i];
        });
    }

    // A picture drawn at twice its size each way (a map tile on a screen of two pixels a point), made
    // as the drawing library's bilinear filter makes it, to the bit. Each target pixel's centre
    // lands a quarter of a pixel from a source pixel's, so its two rows are weighed 1:3 or 3:1 and
    // so are its two columns: the library's 7-bit weights (32 and 96, both times 32) and its shift
    // by 14 bits leave (1, 3, 3, 9) times the four pixels, shifted down by 4, exactly. The sums fit
    // in 16 bits and run along bytes, many at once; edges repeat their outer pixels.
    PixelBuffer resampleDoubled(const PixelBuffer& pixels)
    {
        const int width = pixels.width;
        const size_t bytes = static_cast<size_t>(width) * 4;
        std::vector<uint16_t> padded(bytes + 8);
        std::vector<uint32_t> even(static_cast<size_t>(width));
        std::vector<uint32_t> odd(static_cast<size_t>(width));
        auto resampled = PixelBuffer::uninitialized(width * 2, pixels.height * 2);
        resampled.opaque = pixels.opaque;
        auto row = [&](int y) {
            y = std::clamp(y, 0, pixels.height - 1);
            return reinterpret_cast<const uint8_t*>(&pixels.pixels[static_cast<size_t>(y) * width]);
        };
        for (int y = 0; y < resampled.height; ++y) {
            // Target row 2j lies between source rows j - 1 and j, three quarters of the way; 2j + 1
            // a quarter of the way from j to j + 1.
            int source = y / 2;
            uint16_t* sums = padded.data() + 4;
            weighRows(row(y % 2 ? source + 1 : source - 1), row(source), sums, bytes);
            std::copy_n(sums, 4, sums - 4);
            std::copy_n(sums + bytes - 4, 4, sums + bytes);
            weighColumns(
                padded.data(), reinterpret_cast<uint8_t*>(even.data()), reinterpret_cast<uint8_t*>(odd.data()), bytes);
            interleavePixels(even.data(), odd.data(), &resampled.pixels[static_cast<size_t>(y) * resampled.width],
                static_cast<size_t>(width));
        }
        return resampled;
    }

} // namespace

PixelBuffer resamplePixels(const PixelBuffer& pixels, int width, int height)
{
    if (pixels.isEmpty() || width <= 0 || height <= 0)
        return {};
    // The library filters with boxes, not bilinearly, a picture shrunk to three quarters or less.
    if (width == pixels.width && height != pixels.height && int64_t(height) * 4 > int64_t(pixels.height) * 3)
        return resampleHeight(pixels, height);
    if (width == pixels.width * 2 && height == pixels.height * 2)
        return resampleDoubled(pixels);
    // The source covers every target pixel (its edges are padded outwards), so the target is
    // written whole and need not be cleared first; the library writes into its words directly.
    auto resampled = PixelBuffer::uninitialized(width, height);
    cairo_surface_t* source = surfaceForPixels(pixels);
    cairo_surface_t* target = surfaceForPixels(resampled);
    cairo_t* cr = cairoLibrary().cairo_create(target);
    cairoLibrary().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairoLibrary().cairo_scale(cr, double(width) / pixels.width, double(height) / pixels.height);
    cairoLibrary().cairo_set_source_surface(cr, source, 0, 0);
    cairoLibrary().cairo_pattern_set_extend(cairoLibrary().cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairoLibrary().cairo_pattern_set_filter(cairoLibrary().cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairoLibrary().cairo_paint(cr);
    cairoLibrary().cairo_destroy(cr);
    cairoLibrary().cairo_surface_flush(target);
    cairoLibrary().cairo_surface_destroy(target);
    cairoLibrary().cairo_surface_destroy(source);
    return resampled;
}

struct BitmapContext::Impl {
    std::vector<Surface> surfaces;
    pango::GObjectPtr<PangoContext> textContext;
    int pixelWidth { 0 };
    int pixelHeight { 0 };

    Surface& top() { return surfaces.back(); }
    const Surface& top() const { return surfaces.back(); }
    cairo_t* cairo() const { return top().cairo; }
    DrawingState& state() { return top().states.back(); }

    // A surface for the device pixels from (x, y) of the given size; `matrix` maps user space to
    // the base surface's pixels.
    void pushSurface(const cairo_matrix_t* matrix, int x, int y, int width, int height)
    {
        Surface surface;
        surface.x = x;
        surface.y = y;
        surface.width = std::max(width, 1);
        surface.height = std::max(height, 1);
        surface.surface = cairoLibrary().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surface.width, surface.height);
        surface.cairo = cairoLibrary().cairo_create(surface.surface);
        if (matrix) {
            cairo_matrix_t shifted = *matrix;
            shifted.x0 -= x;
            shifted.y0 -= y;
            cairoLibrary().cairo_set_matrix(surface.cairo, &shifted);
        }
        if (!surfaces.empty()) {
            surface.states.back() = state();
            surface.states.back().alpha = 1;
        }
        surfaces.push_back(std::move(surface));
    }

    Surface popSurface()
    {
        PLATFORM_CHECK(surfaces.size() > 1);
        Surface surface = std::move(surfaces.back());
        surfaces.pop_back();
        cairoLibrary().cairo_surface_flush(surface.surface);
        return surface;
    }

    static void destroy(Surface& surface)
    {
        cairoLibrary().cairo_destroy(surface.cairo);
        cairoLibrary().cairo_surface_destroy(surface.surface);
    }

    // The matrix that maps the base surface's pixels onto the current surface's.
    void useBasePixels(cairo_t* cr) const
    {
        cairoLibrary().cairo_identity_matrix(cr);
        cairoLibrary().cairo_translate(cr, -top().x, -top().y);
    }

    // Paints a popped layer's surface onto the current one at its place, under the clip.
    void compose(const Surface& source, double alpha, const Surface* mask = nullptr)
    {
        cairo_t* cr = cairo();
        cairoLibrary().cairo_save(cr);
        useBasePixels(cr);
        cairoLibrary().cairo_set_source_surface(cr, source.surface, source.x, source.y);
        if (mask) {
            if (alpha < 1)
                cairoLibrary().cairo_push_group(cr);
            cairoLibrary().cairo_mask_surface(cr, mask->surface, mask->x, mask->y);
            if (alpha < 1) {
                cairoLibrary().cairo_pop_group_to_source(cr);
                cairoLibrary().cairo_paint_with_alpha(cr, alpha);
            }
        } else {
            cairoLibrary().cairo_paint_with_alpha(cr, alpha);
        }
        cairoLibrary().cairo_restore(cr);
    }
};

BitmapContext::BitmapContext(Size size, double scale)
    : m_impl(std::make_unique<Impl>())
    , m_size(size)
    , m_scale(scale > 0 ? scale : 1)
{
    m_impl->pixelWidth = std::max(1, static_cast<int>(std::ceil(std::max(size.width, 0.0) * m_scale - 1e-9)));
    m_impl->pixelHeight = std::max(1, static_cast<int>(std::ceil(std::max(size.height, 0.0) * m_scale - 1e-9)));
    m_impl->pushSurface(nullptr, 0, 0, m_impl->pixelWidth, m_impl->pixelHeight);
    cairoLibrary().cairo_scale(m_impl->cairo(), m_scale, m_scale);
}

BitmapContext::~BitmapContext()
{
    if (m_impl->textContext) {
        std::lock_guard guard(pango::lock());
        m_impl->textContext.reset();
    }
    for (auto& surface : m_impl->surfaces)
        Impl::destroy(surface);
}

int BitmapContext::pixelWidth() const { return m_impl->pixelWidth; }

int BitmapContext::pixelHeight() const { return m_impl->pixelHeight; }

void* BitmapContext::nativeContext() const { return m_impl->cairo(); }

void BitmapContext::saveGState()
{
    cairoLibrary().cairo_save(m_impl->cairo());
    auto& states = m_impl->top().states;
    states.push_back(states.back());
}

void BitmapContext::restoreGState()
{
    auto& states = m_impl->top().states;
    if (states.size() <= 1)
        return;
    states.pop_back();
    cairoLibrary().cairo_restore(m_impl->cairo());
}

void BitmapContext::translateCTM(double dx, double dy) { cairoLibrary().cairo_translate(m_impl->cairo(), dx, dy); }

void BitmapContext::scaleCTM(double sx, double sy)
{
    if (sx == 0 || sy == 0)
        return;
    cairoLibrary().cairo_scale(m_impl->cairo(), sx, sy);
}

void BitmapContext::rotateCTM(double radians) { cairoLibrary().cairo_rotate(m_impl->cairo(), radians); }

void BitmapContext::concatCTM(const AffineTransform& t)
{
    if (t.a * t.d - t.b * t.c == 0)
        return;
    cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
    cairoLibrary().cairo_transform(m_impl->cairo(), &matrix);
}

AffineTransform BitmapContext::currentTransform() const
{
    cairo_matrix_t m;
    cairoLibrary().cairo_get_matrix(m_impl->cairo(), &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void BitmapContext::setTransform(const AffineTransform& t)
{
    if (t.a * t.d - t.b * t.c == 0)
        return;
    cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
    cairoLibrary().cairo_set_matrix(m_impl->cairo(), &matrix);
}

void BitmapContext::setFillColor(const Color& color) { m_impl->state().fill = color; }

void BitmapContext::setStrokeColor(const Color& color) { m_impl->state().stroke = color; }

void BitmapContext::setLineWidth(double width) { m_impl->state().lineWidth = std::max(width, 0.0); }

void BitmapContext::setAlpha(double alpha) { m_impl->state().alpha = std::clamp(alpha, 0.0, 1.0); }

void BitmapContext::beginPath() { cairoLibrary().cairo_new_path(m_impl->cairo()); }

void BitmapContext::moveToPoint(Point p) { cairoLibrary().cairo_move_to(m_impl->cairo(), p.x, p.y); }

void BitmapContext::addLineToPoint(Point p) { cairoLibrary().cairo_line_to(m_impl->cairo(), p.x, p.y); }

void BitmapContext::addCurveToPoint(Point c1, Point c2, Point end)
{
    cairoLibrary().cairo_curve_to(m_impl->cairo(), c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void BitmapContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    // With y pointing down, growing angles run clockwise on the screen.
    if (clockwise)
        cairoLibrary().cairo_arc(m_impl->cairo(), center.x, center.y, radius, startAngle, endAngle);
    else
        cairoLibrary().cairo_arc_negative(m_impl->cairo(), center.x, center.y, radius, startAngle, endAngle);
}

void BitmapContext::addRect(const Rect& r)
{
    cairoLibrary().cairo_rectangle(m_impl->cairo(), r.x(), r.y(), r.width(), r.height());
}

void BitmapContext::addRoundedRect(const Rect& r, double cornerRadius)
{
    double radius = std::min({ cornerRadius, r.width() / 2, r.height() / 2 });
    if (radius <= 0) {
        addRect(r);
        return;
    }
    cairo_t* cr = m_impl->cairo();
    cairoLibrary().cairo_new_sub_path(cr);
    cairoLibrary().cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairoLibrary().cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairoLibrary().cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairoLibrary().cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairoLibrary().cairo_close_path(cr);
}

void BitmapContext::addEllipseInRect(const Rect& r)
{
    if (r.isEmpty())
        return;
    cairo_t* cr = m_impl->cairo();
    cairoLibrary().cairo_save(cr);
    cairoLibrary().cairo_translate(cr, r.midX(), r.midY());
    cairoLibrary().cairo_scale(cr, r.width() / 2, r.height() / 2);
    cairoLibrary().cairo_new_sub_path(cr);
    cairoLibrary().cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairoLibrary().cairo_close_path(cr);
    cairoLibrary().cairo_restore(cr);
}

void BitmapContext::closePath() { cairoLibrary().cairo_close_path(m_impl->cairo()); }

void BitmapContext::fillPath()
{
    setSourceColor(m_impl->cairo(), m_impl->state().fill, m_impl->state().alpha);
    cairoLibrary().cairo_fill(m_impl->cairo());
}

void BitmapContext::strokePath()
{
    cairo_t* cr = m_impl->cairo();
    setSourceColor(cr, m_impl->state().stroke, m_impl->state().alpha);
    cairoLibrary().cairo_set_line_width(cr, m_impl->state().lineWidth);
    cairoLibrary().cairo_set_line_cap(cr, m_impl->state().roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairoLibrary().cairo_set_line_join(cr, m_impl->state().roundCaps ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairoLibrary().cairo_stroke(cr);
}

void BitmapContext::clip() { cairoLibrary().cairo_clip(m_impl->cairo()); }

void BitmapContext::clearPath()
{
    cairo_t* cr = m_impl->cairo();
    cairoLibrary().cairo_save(cr);
    cairoLibrary().cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairoLibrary().cairo_fill(cr);
    cairoLibrary().cairo_restore(cr);
}

void BitmapContext::setRoundLineCaps(bool round) { m_impl->state().roundCaps = round; }

void BitmapContext::fillRect(const Rect& r)
{
    beginPath();
    addRect(r);
    fillPath();
}

void BitmapContext::strokeRect(const Rect& r)
{
    beginPath();
    addRect(r);
    strokePath();
}

void BitmapContext::fillEllipseInRect(const Rect& r)
{
    beginPath();
    addEllipseInRect(r);
    fillPath();
}

void BitmapContext::clearRect(const Rect& r)
{
    cairo_t* cr = m_impl->cairo();
    cairoLibrary().cairo_save(cr);
    cairoLibrary().cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairoLibrary().cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairoLibrary().cairo_fill(cr);
    cairoLibrary().cairo_restore(cr);
}

void BitmapContext::clipToRect(const Rect& r)
{
    beginPath();
    addRect(r);
    clip();
}

static void addColorStops(
    cairo_pattern_t* pattern, const std::vector<Color>& colors, const std::vector<double>& locations, double alpha)
{
    for (size_t i = 0; i < colors.size(); ++i) {
        double offset = i < locations.size() ? locations[i]
                                             : (colors.size() > 1 ? static_cast<double>(i) / (colors.size() - 1) : 0);
        const Color& c = colors[i];
        cairoLibrary().cairo_pattern_add_color_stop_rgba(
            pattern, std::clamp(offset, 0.0, 1.0), c.red(), c.green(), c.blue(), c.alpha() * alpha);
    }
}

void BitmapContext::drawLinearGradient(
    const std::vector<Color>& colors, const std::vector<double>& locations, Point start, Point end)
{
    if (colors.empty())
        return;
    cairo_pattern_t* pattern = cairoLibrary().cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addColorStops(pattern, colors, locations, m_impl->state().alpha);
    cairoLibrary().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairoLibrary().cairo_set_source(m_impl->cairo(), pattern);
    cairoLibrary().cairo_paint(m_impl->cairo());
    cairoLibrary().cairo_pattern_destroy(pattern);
}

void BitmapContext::drawRadialGradient(
    const std::vector<Color>& colors, const std::vector<double>& locations, Point center, double radius)
{
    if (colors.empty() || radius <= 0)
        return;
    cairo_pattern_t* pattern
        = cairoLibrary().cairo_pattern_create_radial(center.x, center.y, 0, center.x, center.y, radius);
    addColorStops(pattern, colors, locations, m_impl->state().alpha);
    cairoLibrary().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairoLibrary().cairo_set_source(m_impl->cairo(), pattern);
    cairoLibrary().cairo_paint(m_impl->cairo());
    cairoLibrary().cairo_pattern_destroy(pattern);
}

void BitmapContext::drawImage(const Image& image, const Rect& rect, double alpha)
{
    // A picture drawn on whole device pixels at another size than its own (a background that fills
    // its view) is resampled once for that size and then copied pixel for pixel at every drawing.
    cairo_matrix_t m;
    cairoLibrary().cairo_get_matrix(m_impl->cairo(), &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && !rect.isEmpty()) {
        auto isWhole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
        double x = m.xx * rect.x() + m.x0;
        double y = m.yy * rect.y() + m.y0;
        double width = m.xx * rect.width();
        double height = m.yy * rect.height();
        int imageWidth = static_cast<int>(std::lround(image.size().width * image.scale()));
        int imageHeight = static_cast<int>(std::lround(image.size().height * image.scale()));
        if (isWhole(x) && isWhole(y) && isWhole(width) && isWhole(height) && width <= kLargestScaledSide
            && height <= kLargestScaledSide
            && (std::lround(width) != imageWidth || std::lround(height) != imageHeight)) {
            if (auto scaled = image.pixelBufferScaledTo(
                    static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)))) {
                drawPixels(*scaled, rect, alpha);
                return;
            }
        }
    }
    drawPixels(image.pixelBuffer(), rect, alpha);
}

void BitmapContext::drawPixels(const PixelBuffer& pixels, const Rect& rect, double alpha)
{
    if (pixels.isEmpty() || rect.isEmpty())
        return;
    cairo_t* cr = m_impl->cairo();
    cairo_surface_t* source = surfaceForPixels(pixels);
    cairoLibrary().cairo_save(cr);
    cairoLibrary().cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairoLibrary().cairo_clip(cr);
    cairoLibrary().cairo_translate(cr, rect.x(), rect.y());
    cairoLibrary().cairo_scale(cr, rect.width() / pixels.width, rect.height() / pixels.height);
    cairoLibrary().cairo_set_source_surface(cr, source, 0, 0);
    cairoLibrary().cairo_pattern_set_extend(cairoLibrary().cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairoLibrary().cairo_pattern_set_filter(cairoLibrary().cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairoLibrary().cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0) * m_impl->state().alpha);
    cairoLibrary().cairo_restore(cr);
    cairoLibrary().cairo_surface_destroy(source);
}

Size BitmapContext::drawText(const std::string& text, const Rect& rect, const TextStyle& style)
{
    if (text.empty() || rect.width() <= 0)
        return {};
    std::lock_guard guard(pango::lock());
    cairo_t* cr = m_impl->cairo();
    // One Pango context serves every text of this drawing; it follows the present transformation.
    if (!m_impl->textContext)
        m_impl->textContext = pango::createContext(cr);
    else
        pangoLibrary().pango_cairo_update_context(cr, m_impl->textContext.get());
    auto layout = pango::createLayout(m_impl->textContext.get(), text, style, rect.width(), rect.height());
    Size used = pango::layoutSize(layout.get());
    double x = rect.x();
    if (pangoLibrary().pango_layout_get_width(layout.get()) < 0 && used.width < rect.width()) {
        if (style.alignment == TextAlignment::Center)
            x += (rect.width() - used.width) / 2;
        else if (style.alignment == TextAlignment::Right)
            x += rect.width() - used.width;
    }
    cairoLibrary().cairo_save(cr);
    if (rect.height() > 0) {
        // Lines that do not fit whole are left out, not cut through their glyphs.
        double shown = std::min(pango::wholeLinesHeight(layout.get(), rect.height()), rect.height());
        cairoLibrary().cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), shown);
        cairoLibrary().cairo_clip(cr);
    }
    cairoLibrary().cairo_move_to(cr, x, rect.y());
    setSourceColor(cr, style.color, m_impl->state().alpha);
    pangoLibrary().pango_cairo_show_layout(cr, layout.get());
    cairoLibrary().cairo_restore(cr);
    return { std::min(used.width, rect.width()),
        rect.height() > 0 ? std::min(used.height, rect.height()) : used.height };
}

Rect BitmapContext::clipBoundingBox() const
{
    double x1, y1, x2, y2;
    cairoLibrary().cairo_clip_extents(m_impl->cairo(), &x1, &y1, &x2, &y2);
    return { x1, y1, x2 - x1, y2 - y1 };
}

bool BitmapContext::isOnWholePixels(const Rect& r) const
{
    if (m_impl->top().states.back().alpha < 1)
        return false;
    cairo_t* cr = m_impl->cairo();
    cairo_matrix_t m;
    cairoLibrary().cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0)
        return false;
    auto isWhole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    for (auto [x, y] : { std::pair { r.minX(), r.minY() }, { r.maxX(), r.maxY() } }) {
        cairoLibrary().cairo_user_to_device(cr, &x, &y);
        if (!isWhole(x) || !isWhole(y))
            return false;
    }
    // The back end lists the clip as rectangles only while it is made of whole pixels.
    cairo_rectangle_list_t* clip = cairoLibrary().cairo_copy_clip_rectangle_list(cr);
    bool isWholeClip = clip->status == CAIRO_STATUS_SUCCESS;
    cairoLibrary().cairo_rectangle_list_destroy(clip);
    return isWholeClip;
}

void BitmapContext::beginTransparencyLayer(std::optional<Rect> area)
{
    cairo_t* cr = m_impl->cairo();
    cairo_matrix_t matrix;
    cairoLibrary().cairo_get_matrix(cr, &matrix);
    // The layer covers the device pixels of the area that the clip lets through, and no more.
    double x1, y1, x2, y2;
    cairoLibrary().cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (area) {
        x1 = std::max(x1, area->minX());
        y1 = std::max(y1, area->minY());
        x2 = std::min(x2, area->maxX());
        y2 = std::min(y2, area->maxY());
    }
    if (x2 <= x1 || y2 <= y1)
        x2 = x1, y2 = y1;
    // The area's corners in the current surface's pixels, moved to the base surface's.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (auto [x, y] : { std::pair { x1, y1 }, { x2, y1 }, { x1, y2 }, { x2, y2 } }) {
        cairoLibrary().cairo_user_to_device(cr, &x, &y);
        left = std::min(left, x + m_impl->top().x);
        right = std::max(right, x + m_impl->top().x);
        top = std::min(top, y + m_impl->top().y);
        bottom = std::max(bottom, y + m_impl->top().y);
    }
    int pixelLeft = std::clamp(static_cast<int>(std::floor(left)), 0, m_impl->pixelWidth);
    int pixelTop = std::clamp(static_cast<int>(std::floor(top)), 0, m_impl->pixelHeight);
    int pixelRight = std::clamp(static_cast<int>(std::ceil(right)), pixelLeft, m_impl->pixelWidth);
    int pixelBottom = std::clamp(static_cast<int>(std::ceil(bottom)), pixelTop, m_impl->pixelHeight);
    // The matrix handed on maps user space to the base surface's pixels.
    matrix.x0 += m_impl->top().x;
    matrix.y0 += m_impl->top().y;
    m_impl->pushSurface(&matrix, pixelLeft, pixelTop, pixelRight - pixelLeft, pixelBottom - pixelTop);
}

void BitmapContext::endTransparencyLayer(double alpha)
{
    Surface layer = m_impl->popSurface();
    m_impl->compose(layer, std::clamp(alpha, 0.0, 1.0) * m_impl->state().alpha);
    Impl::destroy(layer);
}

void BitmapContext::endTransparencyLayerWithMask(double alpha)
{
    Surface mask = m_impl->popSurface();
    Surface content = m_impl->popSurface();
    m_impl->compose(content, std::clamp(alpha, 0.0, 1.0) * m_impl->state().alpha, &mask);
    Impl::destroy(mask);
    Impl::destroy(content);
}

void BitmapContext::endTransparencyLayerWithShadow(const Color& color, Size offset, double blur, double alpha)
{
    Surface layer = m_impl->popSurface();
    double layerAlpha = std::clamp(alpha, 0.0, 1.0) * m_impl->state().alpha;
    if (color.alpha() > 0 && layerAlpha > 0) {
        int width = layer.width;
        int height = layer.height;
        const unsigned char* data = cairoLibrary().cairo_image_surface_get_data(layer.surface);
        int stride = cairoLibrary().cairo_image_surface_get_stride(layer.surface);
        // The shadow's shape is the layer's alpha; everything else about the colour is applied when
        // the blurred shape is painted, as a mask of one colour.
        auto shape = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            uint8_t* out = shape.get() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uint8_t>(row[x] >> 24);
        }
        // The blur radius is a standard deviation of about half the radius, in device pixels.
        double radius
            = std::isfinite(blur) ? std::clamp(blur * m_scale / 2, 0.0, 1.0 * BlurredShapeCache::kLargestRadius) : 0;
        auto shadow = BlurredShapeCache::shared().blurredShape(
            std::move(shape), width, height, static_cast<int>(std::lround(radius)));
        cairo_surface_t* mask = cairoLibrary().cairo_image_surface_create_for_data(
            shadow->blurred.get(), CAIRO_FORMAT_A8, shadow->width, shadow->height, shadow->stride);
        cairo_t* cr = m_impl->cairo();
        cairoLibrary().cairo_save(cr);
        m_impl->useBasePixels(cr);
        setSourceColor(cr, color, layerAlpha);
        cairoLibrary().cairo_mask_surface(
            cr, mask, layer.x + offset.width * m_scale, layer.y + offset.height * m_scale);
        cairoLibrary().cairo_restore(cr);
        cairoLibrary().cairo_surface_destroy(mask);
    }
    m_impl->compose(layer, layerAlpha);
    Impl::destroy(layer);
}

PixelBuffer BitmapContext::pixelBuffer() const { return copyPixels(m_impl->surfaces.front().surface); }

std::vector<uint8_t> BitmapContext::pngData() const
{
    cairo_surface_t* surface = m_impl->surfaces.front().surface;
    cairoLibrary().cairo_surface_flush(surface);
    return encodePNG(reinterpret_cast<const uint32_t*>(cairoLibrary().cairo_image_surface_get_data(surface)),
        m_impl->pixelWidth, m_impl->pixelHeight,
        static_cast<size_t>(cairoLibrary().cairo_image_surface_get_stride(surface)));
}

std::shared_ptr<Image> BitmapContext::makeImage() const { return Image::imageWithPixels(pixelBuffer(), m_scale); }

PixelBuffer::RGBA BitmapContext::pixelAt(int x, int y) const
{
    cairo_surface_t* surface = m_impl->surfaces.front().surface;
    cairoLibrary().cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= m_impl->pixelWidth || y >= m_impl->pixelHeight)
        return {};
    PixelBuffer one(1, 1);
    const unsigned char* data = cairoLibrary().cairo_image_surface_get_data(surface);
    one.at(0, 0) = *reinterpret_cast<const uint32_t*>(
        data + static_cast<size_t>(y) * cairoLibrary().cairo_image_surface_get_stride(surface) + x * 4);
    return one.rgbaAt(0, 0);
}

} // namespace platform
