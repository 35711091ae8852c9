/*
 * Checks both scale measures against map views of known width, first by setting the visible
 * rectangle directly and then through the zoom-level kit, and checks the zero answers for empty
 * widths.
 */
#include "app/screens/MKMapViewNRV.h"

#include "platform/map/MapView.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::MapView;
using platform::Rect;

TEST(MKMapViewNRVTests, ZoomScaleIsBoundsWidthOverVisibleWidth)
{
    platform::TestEnvironment env;
    auto mapView = std::make_shared<MapView>(Rect(0, 0, 320, 320));
    mapView->setVisibleMapRect(platform::mapRectMake(1000000, 1000000, 1048576, 1048576));
    EXPECT_EQ(MKMapViewNRV::zoomScale(*mapView), 320.0f / 1048576.0f);

    // The zoom-level kit's level L shows 2^(L - 20) screen points per map point.
    for (int level : { 0, 6, 20 }) {
        auto square = std::make_shared<MapView>(Rect(0, 0, 256, 256));
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*square, { 0, 0 }, level, false);
        // Level 20 gives 2^0 = 1 point per map point, level 6 gives 2^-14.
        EXPECT_FLOAT_EQ(MKMapViewNRV::zoomScale(*square), std::exp2(level - 20.0f)) << level;
        // The level passes through float divisions and a logarithm, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(MKMapViewNRV::actualZoomLevel(*square), level, 1e-3) << level;
    }
}

TEST(MKMapViewNRVTests, EmptyWidthsAnswerZero)
{
    platform::TestEnvironment env;
    // The height of 200 does not help: only the width enters the measures.
    auto noWidth = std::make_shared<MapView>(Rect(0, 0, 0, 200));
    EXPECT_EQ(MKMapViewNRV::zoomScale(*noWidth), 0);
    EXPECT_EQ(MKMapViewNRV::actualZoomLevel(*noWidth), 0);

    auto noVisibleWidth = std::make_shared<MapView>();
    noVisibleWidth->setVisibleMapRect(platform::mapRectMake(100, 100, 0, 0));
    EXPECT_EQ(MKMapViewNRV::zoomScale(*noVisibleWidth), 0);
}

} // namespace
