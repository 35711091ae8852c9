#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/Text.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Image;

// The pixels resampled to `width` by `height`, filtered as a picture drawn at that size is. Empty
// for an empty picture or size.
PixelBuffer resamplePixels(const PixelBuffer&, int width, int height);

// An offscreen drawing surface of a given size in points and a scale (pixels per point). The origin
// is the top-left corner and y grows downwards. Drawing state (transformation, colours, line width,
// alpha, clip) is saved and restored as a stack.
class BitmapContext {
public:
    BitmapContext(Size, double scale = 1);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;

    void saveGState();
    void restoreGState();

    void translateCTM(double dx, double dy);
    void scaleCTM(double sx, double sy);
    // Positive angles turn from the x axis towards the y axis (clockwise on the screen).
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform&);
    // The transformation from user space to device pixels.
    AffineTransform currentTransform() const;
    void setTransform(const AffineTransform&);

    void setFillColor(const Color&);
    void setStrokeColor(const Color&);
    void setLineWidth(double);
    // Multiplies everything drawn after it, until the state is restored.
    void setAlpha(double);

    // Paths.
    void beginPath();
    void moveToPoint(Point);
    void addLineToPoint(Point);
    void addCurveToPoint(Point control1, Point control2, Point end);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect&);
    void addRoundedRect(const Rect&, double cornerRadius);
    void addEllipseInRect(const Rect&);
    void closePath();
    void fillPath();
    void strokePath();
    // Makes the inside of the current path fully transparent (cut-outs in artwork).
    void clearPath();
    // Strokes end with round caps and joins instead of square ones.
    void setRoundLineCaps(bool);
    // Intersects the clip with the current path, which is then consumed.
    void clip();

    void fillRect(const Rect&);
    void strokeRect(const Rect&);
    void fillEllipseInRect(const Rect&);
    // Makes the rectangle fully transparent.
    void clearRect(const Rect&);
    void clipToRect(const Rect&);

    // Colours spread between two points, with locations from 0 to 1 (evenly spaced when empty),
    // painted over the whole clip.
    void drawLinearGradient(const std::vector<Color>&, const std::vector<double>& locations, Point start, Point end);
    void drawRadialGradient(
        const std::vector<Color>&, const std::vector<double>& locations, Point center, double radius);

    void drawImage(const Image&, const Rect&, double alpha = 1);
    void drawPixels(const PixelBuffer&, const Rect&, double alpha = 1);

    // Draws text laid out in the rectangle from its top; clipped to it. Answers the size used.
    Size drawText(const std::string&, const Rect&, const TextStyle&);

    // The smallest rectangle in user space that holds the clip.
    Rect clipBoundingBox() const;
    // Whether the rectangle lands on whole device pixels, the clip cuts through none and nothing is
    // faded by the state's alpha, so that an opaque fill of it covers each of its pixels wholly or
    // not at all.
    bool isOnWholePixels(const Rect&) const;

    // Transparency layers: what is drawn between begin and end is composed as one picture. The
    // layer holds what falls in the area (user space) and the clip; nothing outside them shows.
    void beginTransparencyLayer(std::optional<Rect> area = std::nullopt);
    void endTransparencyLayer(double alpha = 1);
    // Ends the two innermost layers: the inner one is the mask, whose alpha cuts the outer one.
    void endTransparencyLayerWithMask(double alpha = 1);
    // Ends the layer, first painting its shadow: its shape, blurred by `blur` points, in `color`,
    // moved by `offset` points.
    void endTransparencyLayerWithShadow(const Color&, Size offset, double blur, double alpha = 1);

    PixelBuffer pixelBuffer() const;
    std::shared_ptr<Image> makeImage() const;
    // What is drawn, as PNG bytes, encoded straight from the surface.
    std::vector<uint8_t> pngData() const;

    // Straight components of one device pixel, for checks.
    PixelBuffer::RGBA pixelAt(int x, int y) const;

    // The drawing back end's context, for the graphics library's own helpers.
    void* nativeContext() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Size m_size;
    double m_scale;
};

} // namespace platform
