#pragma once

// A rectangle on the flat world map, in map points: the world is 2^28 map points wide and high,
// with the origin at its top-left corner.
struct NRVMapPoint {
    double x { 0 };
    double y { 0 };
    bool operator==(const NRVMapPoint&) const = default;
};

struct NRVMapSize {
    double width { 0 };
    double height { 0 };
    bool operator==(const NRVMapSize&) const = default;
};

struct NRVMapRect {
    NRVMapPoint origin;
    NRVMapSize size;
    bool operator==(const NRVMapRect&) const = default;
};

inline constexpr NRVMapRect NRVMapRectMake(double x, double y, double width, double height)
{
    return { { x, y }, { width, height } };
}

// The world's width and height in map points.
inline constexpr double kNRVMapWorldSize = 268435456.0;
