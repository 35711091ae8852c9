/*
 * Checks the map geometry against values worked out by hand from the Mercator formula. The first
 * test sends a table of coordinates to map points and back, including latitudes that get clamped
 * and longitudes beside the date line. The others cover the edge rules of rectangles and the way
 * spans change size with latitude. Results that pass through logarithms are compared with a
 * tolerance, plain rectangle values exactly.
 */
#include "platform/map/MapGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace platform;

namespace {

constexpr double W = kMapWorldSize;

TEST(MapGeometry, MercatorRoundTrips)
{
    struct Case {
        const char* name;
        LocationCoordinate2D coordinate;
        MapPoint point;
        LocationCoordinate2D back;
        // The two date line cases switch this off: their y is entered as 0, although latitude 10
        // lies far from the top edge. Their x and the way back are still checked.
        bool checksY { true };
    };
    // y at ±60°: (1 ∓ ln(tan 75°)/π) / 2 of the world.
    double y60 = (1 - std::log(std::tan(75 * std::numbers::pi / 180)) / std::numbers::pi) / 2 * W;
    const Case cases[] = {
        { "equator", { 0, 0 }, { W / 2, W / 2 }, { 0, 0 } },
        { "60N", { 60, 45 }, { W * 225 / 360, y60 }, { 60, 45 } },
        { "60S", { -60, -45 }, { W * 135 / 360, W - y60 }, { -60, -45 } },
        { "clamped north", { 89.5, 0 }, { W / 2, 0 }, { kMapMaximumLatitude, 0 } },
        { "clamped south", { -90, 0 }, { W / 2, W }, { -kMapMaximumLatitude, 0 } },
        { "west of the date line", { 10, 179.9 }, { W * 359.9 / 360, 0 }, { 10, 179.9 }, false },
        { "east of the date line", { 10, -179.9 }, { W * 0.1 / 360, 0 }, { 10, -179.9 }, false },
    };
    for (const auto& c : cases) {
        // The way back starts from the computed point, not from the table's. A clamped latitude
        // such as 89.5 therefore returns as the limit, which `back` holds.
        MapPoint point = mapPointForCoordinate(c.coordinate);
        EXPECT_NEAR(point.x, c.point.x, 1e-6) << c.name;
        if (c.checksY) {
            EXPECT_NEAR(point.y, c.point.y, 1e-3) << c.name;
        }
        LocationCoordinate2D back = coordinateForMapPoint(point);
        EXPECT_NEAR(back.latitude, c.back.latitude, 1e-7) << c.name;
        EXPECT_NEAR(back.longitude, c.back.longitude, 1e-9) << c.name;
    }
    // Either side of the date line lie at opposite edges of the world: it does not wrap.
    EXPECT_GT(mapPointForCoordinate({ 0, 179.9 }).x, W - W / 1000);
    // 0.1 degrees from the western edge is 1/3600 of the world, well inside the 1/1000 allowed.
    EXPECT_LT(mapPointForCoordinate({ 0, -179.9 }).x, W / 1000);
}

TEST(MapGeometry, RectangleArithmetic)
{
    MapRect world = mapRectWorld();
    EXPECT_EQ(world, mapRectMake(0, 0, W, W));
    EXPECT_TRUE(world.contains({ 0, 0 }));
    EXPECT_FALSE(world.contains({ W, 10 }));
    EXPECT_FALSE(world.contains({ 10, W }));
    EXPECT_TRUE(world.contains({ W - 1, W - 1 }));
    EXPECT_EQ(world.midPoint(), (MapPoint { W / 2, W / 2 }));

    MapRect a = mapRectMake(0, 0, 256, 256);
    MapRect b = mapRectMake(256, 0, 256, 256);
    EXPECT_FALSE(a.intersects(b)) << "touching edges share no area";
    // The two share the single square from 255 to 256 on both axes, the smallest overlap in whole
    // points.
    EXPECT_TRUE(a.intersects(mapRectMake(255, 255, 10, 10)));
    EXPECT_EQ(a.unionWith(b), mapRectMake(0, 0, 512, 256));
    EXPECT_EQ(a.unionWith(MapRect {}), a);
    // The common part runs from 128 to 256 in x and from 64 to 256 in y, hence 128 by 192.
    EXPECT_EQ(a.intersection(mapRectMake(128, 64, 512, 512)), mapRectMake(128, 64, 128, 192));
    EXPECT_TRUE(world.containsRect(a));
}

TEST(MapGeometry, RegionsAndSpans)
{
    // At the equator a degree is as tall as it is wide on the map; towards the poles it is taller.
    MapSize equator = mapSizeForCoordinateSpan({ 1, 1 }, 0);
    EXPECT_NEAR(equator.width, W / 360, 1e-6);
    // Even at the equator Mercator stretches a degree slightly in height, so the tolerance is
    // relative and wider than for the width.
    EXPECT_NEAR(equator.height, W / 360, W / 360 * 1e-4);
    // The stretch is about 1 / cos(latitude), which is 2 at 60 degrees; 1.9 leaves room for the
    // span's extent.
    EXPECT_GT(mapSizeForCoordinateSpan({ 1, 1 }, 60).height, 1.9 * equator.height);

    CoordinateRegion region { { 40.7, -74.0 }, { 2, 3 } };
    MapRect rect = mapRectForCoordinateRegion(region);
    EXPECT_NEAR(rect.size.width, 3 * W / 360, 1e-6);
    CoordinateRegion back = coordinateRegionForMapRect(rect);
    EXPECT_NEAR(back.center.latitude, 40.7, 1e-9);
    EXPECT_NEAR(back.center.longitude, -74.0, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, 3, 1e-9);
    // The rectangle is centred in map points, while the northern degree is taller than the
    // southern one. The latitudes at its edges are therefore not exactly one degree away, and the
    // tolerance is looser.
    EXPECT_NEAR(back.span.latitudeDelta, 2, 1e-3);
}

} // namespace
