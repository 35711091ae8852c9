#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

// Points: one point is one pixel at scale 1. The origin is the top-left corner, y grows downwards.
struct Point {
    double x { 0 };
    double y { 0 };

    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };

    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }

    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open on the far edges, as the platform's hit-testing counts them.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }
    // The common part; an empty rectangle at the origin when there is none.
    Rect intersection(const Rect& other) const
    {
        double left = std::max(minX(), other.minX());
        double top = std::max(minY(), other.minY());
        double right = std::min(maxX(), other.maxX());
        double bottom = std::min(maxY(), other.maxY());
        if (right <= left || bottom <= top)
            return {};
        return { left, top, right - left, bottom - top };
    }
    Rect unionWith(const Rect& other) const
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        double left = std::min(minX(), other.minX());
        double top = std::min(minY(), other.minY());
        return { left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top };
    }
    Rect insetBy(double dx, double dy) const
    {
        return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
    }
    Rect offsetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width, size.height }; }
    // The smallest rectangle on whole points that holds this one.
    Rect integral() const
    {
        double left = std::floor(minX());
        double top = std::floor(minY());
        return { left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top };
    }

    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };

    bool operator==(const EdgeInsets&) const = default;
};

// The smallest rectangle holding the four corners of a rectangle, each mapped by `map`.
template <typename Map> Rect mapRectCorners(const Rect& rect, const Map& map)
{
    Point corners[] = { map(Point { rect.minX(), rect.minY() }), map(Point { rect.maxX(), rect.minY() }),
        map(Point { rect.minX(), rect.maxY() }), map(Point { rect.maxX(), rect.maxY() }) };
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return { left, top, right - left, bottom - top };
}

// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double tx { 0 };
    double ty { 0 };

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform scaling(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    // Quarter and half turns are exact, so a view turned by them keeps whole-point frames.
    static AffineTransform rotation(double radians)
    {
        auto snapped = [](double value) {
            for (double exact : { -1.0, 0.0, 1.0 }) {
                if (std::abs(value - exact) < 1e-12)
                    return exact;
            }
            return value;
        };
        double cosine = snapped(std::cos(radians));
        double sine = snapped(std::sin(radians));
        return { cosine, sine, -sine, cosine, 0, 0 };
    }

    bool isIdentity() const { return *this == AffineTransform {}; }
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // This transform followed by `then`.
    AffineTransform concatenating(const AffineTransform& then) const
    {
        return { a * then.a + b * then.c, a * then.b + b * then.d, c * then.a + d * then.c, c * then.b + d * then.d,
            tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty };
    }
    // The identity when the transform cannot be inverted.
    AffineTransform inverted() const
    {
        double determinant = a * d - b * c;
        if (determinant == 0)
            return {};
        return { d / determinant, -b / determinant, -c / determinant, a / determinant, (c * ty - d * tx) / determinant,
            (b * tx - a * ty) / determinant };
    }

    // The smallest rectangle holding the four corners of the rectangle, transformed.
    Rect applyToRect(const Rect& rect) const
    {
        return mapRectCorners(rect, [this](Point p) { return apply(p); });
    }

    bool operator==(const AffineTransform&) const = default;
};

inline Rect insetRect(const Rect& rect, const EdgeInsets& insets)
{
    return { rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - insets.left - insets.right,
        rect.size.height - insets.top - insets.bottom };
}

// The texts `%@` shows: "{1, 2}", "{320, 480}", "{{0, 20}, {320, 460}}".
std::string formatDescription(const Point&);
std::string formatDescription(const Size&);
std::string formatDescription(const Rect&);

} // namespace platform
