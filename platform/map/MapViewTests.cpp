#include "platform/map/MapView.h"

#include "platform/graphics/Image.h"
#include "platform/location/LocationServices.h"
#include "platform/map/MapUserLocation.h"
#include "platform/map/MapViewTestSupport.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::testing;

namespace {

constexpr double W = kMapWorldSize;

struct MapFixture {
    TestEnvironment env;
    std::shared_ptr<MapView> map;
    std::shared_ptr<RecordingMapDelegate> delegate = std::make_shared<RecordingMapDelegate>();

    explicit MapFixture(Size size = { 512, 512 }, double level = 2)
        : map(std::make_shared<MapView>(Rect({ 0, 0 }, size)))
    {
        map->setDelegate(delegate);
        MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*map, { 0, 0 }, level, false);
        env.runUntilIdle();
        delegate->calls.clear();
    }

    // The square of the zoom level's grid at column x, row y.
    static MapRect square(int level, int x, int y)
    {
        double side = W / std::exp2(level);
        return mapRectMake(x * side, y * side, side, side);
    }
};

bool isBluish(PixelBuffer::RGBA pixel) { return pixel.blue > 150 && pixel.red < 150; }
bool isOrange(PixelBuffer::RGBA pixel) { return pixel.red > 150 && pixel.blue < 150; }

TEST(MapView, ZoomLevelKitCentresAndEveryMoveStaysInsideTheWorld)
{
    TestEnvironment env;
    struct Case {
        double level;
        double visibleWidth;
    };
    for (Case c : { Case { 0, W }, Case { 6, 256 * std::exp2(14) }, Case { 20, 256 } }) {
        auto map = std::make_shared<MapView>(Rect(0, 0, 256, 256));
        MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*map, { 0, 0 }, c.level, false);
        EXPECT_DOUBLE_EQ(map->visibleMapRect().size.width, c.visibleWidth) << c.level;
        EXPECT_DOUBLE_EQ(map->currentZoomScale(), std::exp2(c.level - 20)) << c.level;
        EXPECT_EQ(map->visibleMapRect().midPoint(), (MapPoint { W / 2, W / 2 })) << c.level;
    }

    // A tall view zoomed out as far as it goes shows the world's full height.
    auto tall = std::make_shared<MapView>(Rect(0, 0, 320, 480));
    MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*tall, { 0, 170 }, 0, false);
    MapRect tallRect = tall->visibleMapRect();
    EXPECT_NEAR(tallRect.origin.x, W / 3, 1e-6);
    EXPECT_EQ(tallRect.origin.y, 0);
    EXPECT_NEAR(tallRect.size.width, W * 2 / 3, 1e-6);
    EXPECT_EQ(tallRect.size.height, W);

    // Centring near the date line stops at the world's edge; dragging further does not move it.
    auto map = std::make_shared<MapView>(Rect(0, 0, 256, 256));
    MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*map, { 0, -179.9 }, 6, false);
    EXPECT_EQ(map->visibleMapRect().origin.x, 0);
    map->userPanBy({ 1000, 0 });
    EXPECT_EQ(map->visibleMapRect().origin.x, 0);
    map->userPanBy({ -100, 0 });
    EXPECT_DOUBLE_EQ(map->visibleMapRect().origin.x, 100 * std::exp2(14));
    map->userPanBy({ 0, -1e9 });
    EXPECT_DOUBLE_EQ(map->visibleMapRect().maxY(), W);
    // Pinching out past the world shows the whole world.
    map->userZoomBy(1e-6);
    EXPECT_EQ(map->visibleMapRect(), mapRectWorld());
    map->userZoomBy(4);
    EXPECT_EQ(map->visibleMapRect(), mapRectMake(W * 3 / 8, W * 3 / 8, W / 4, W / 4));
}

TEST(MapView, TellsTheDelegateOfRegionChangesAtTheRightTimes)
{
    MapFixture f;
    // Programmatic, not animated: both at the next turn, one pair for changes made in one turn.
    f.map->setCenterCoordinate({ 10, 10 });
    f.map->setRegion({ { 20, 20 }, { 5, 5 } });
    EXPECT_TRUE(f.delegate->calls.empty());
    f.env.runUntilIdle();
    EXPECT_EQ(f.delegate->calls, (std::vector<std::string> { "will NO", "did NO" }));
    EXPECT_NEAR(f.map->centerCoordinate().latitude, 20, 1e-9);

    // Animated and user moves: will-change at once, did-change when the move ends on the clock.
    f.delegate->calls.clear();
    f.map->setCenterCoordinate({ 0, 0 }, true);
    EXPECT_EQ(f.delegate->calls, std::vector<std::string> { "will YES" });
    f.env.fastForwardBy(MapView::kMoveDuration - 0.01);
    EXPECT_EQ(f.delegate->calls.size(), 1u);
    f.env.fastForwardBy(0.02);
    EXPECT_EQ(f.delegate->calls, (std::vector<std::string> { "will YES", "did YES" }));

    f.delegate->calls.clear();
    f.map->userPanBy({ 30, 0 });
    f.map->userZoomBy(2);
    EXPECT_EQ(f.delegate->calls, (std::vector<std::string> { "will YES", "will YES" }));
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.delegate->calls, (std::vector<std::string> { "will YES", "will YES", "did YES", "did YES" }));

    // Asking for the region already shown tells nothing.
    f.delegate->calls.clear();
    f.map->setVisibleMapRect(f.map->visibleMapRect());
    f.env.runUntilIdle();
    EXPECT_TRUE(f.delegate->calls.empty());
    auto& log = f.map->delegateCalls();
    EXPECT_EQ(log.back(), "mapView:regionDidChangeAnimated: YES");
    EXPECT_EQ(log.front(), "mapView:regionWillChangeAnimated: NO");
}

TEST(MapView, DrawsOverlaysSquareBySquareAtTheNextTurn)
{
    MapFixture f; // 512 points showing the middle half of the world at level 2.
    auto overlay = std::make_shared<WorldOverlay>();
    f.map->addOverlay(overlay);
    f.map->addOverlay(overlay);
    ASSERT_EQ(f.delegate->overlayViewRequests, 1);
    auto view = f.delegate->overlayViews[0];
    EXPECT_EQ(f.map->viewForOverlay(overlay), view);
    EXPECT_EQ(f.map->firstOverlay(), overlay);
    EXPECT_TRUE(view->draws().empty()) << "nothing is drawn before the next turn";

    f.env.runUntilIdle();
    ASSERT_EQ(f.map->lastDrawingPass().size(), 1u);
    auto pass = f.map->lastDrawingPass()[0];
    EXPECT_EQ(pass.overlay, overlay);
    EXPECT_EQ(pass.zoomLevel, 2);
    EXPECT_EQ(pass.squares,
        (std::vector<MapRect> { MapFixture::square(2, 1, 1), MapFixture::square(2, 2, 1), MapFixture::square(2, 1, 2),
            MapFixture::square(2, 2, 2) }));
    EXPECT_EQ(view->canDrawRequests.size(), 4u);
    // What a square drew: a square that fills its map rectangle fills the square's pixels.
    ASSERT_EQ(pass.images.size(), 4u);
    EXPECT_EQ(pass.images[0]->size(), (Size { 256, 256 }));
    EXPECT_TRUE(isBluish(pass.images[0]->pixelBuffer().rgbaAt(128, 128)));
    EXPECT_TRUE(isOrange(pass.images[1]->pixelBuffer().rgbaAt(128, 128)));

    // A move draws the new squares at the next turn; a square the view cannot draw is skipped.
    size_t passes = f.map->drawingPassCount();
    view->refused = MapFixture::square(2, 2, 1);
    f.map->userPanBy({ 0, 256 });
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->drawingPassCount(), passes + 1);
    EXPECT_EQ(f.map->lastDrawingPass()[0].squares,
        (std::vector<MapRect> {
            MapFixture::square(2, 1, 0), MapFixture::square(2, 2, 0), MapFixture::square(2, 1, 1) }));

    // A marked area redraws only the squares it meets; a mark for another zoom level redraws none.
    view->refused = {};
    MapRect inOne = mapRectMake(W / 4 + 10, W / 4 + 10, 100, 100);
    MapRect acrossTwo = mapRectMake(W / 2 - 10, W / 4 + 10, 20, 5);
    view->setNeedsDisplayInMapRect(inOne);
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->lastDrawingPass()[0].squares, std::vector<MapRect> { MapFixture::square(2, 1, 1) });
    view->setNeedsDisplayInMapRectZoomScale(acrossTwo, std::exp2(2 - 20));
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->lastDrawingPass()[0].squares,
        (std::vector<MapRect> { MapFixture::square(2, 1, 1), MapFixture::square(2, 2, 1) }));
    passes = f.map->drawingPassCount();
    view->setNeedsDisplayInMapRectZoomScale(inOne, std::exp2(5 - 20));
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->drawingPassCount(), passes);
    EXPECT_EQ(view->needsDisplayRequests().size(), 3u);
    EXPECT_EQ(view->needsDisplayRequests()[1], (MapOverlayView::NeedsDisplayRequest { acrossTwo, std::exp2(2 - 20) }));

    // A removed overlay is drawn no more.
    f.map->removeAllOverlays();
    EXPECT_TRUE(f.map->overlays().empty());
    view->setNeedsDisplayInMapRect(inOne);
    f.env.runUntilIdle();
    EXPECT_EQ(f.map->drawingPassCount(), passes);
}

TEST(MapView, PaintsEachSquareOntoItsPixels)
{
    MapFixture f;
    f.map->addOverlay(std::make_shared<WorldOverlay>());
    // Move the map 100 points east: square (1, 1) now starts 100 points left of the view.
    f.map->userPanBy({ -100, 0 });
    f.env.fastForwardBy(1);
    auto image = LayerRenderer::renderView(*f.map);
    const auto& pixels = image->pixelBuffer();
    EXPECT_TRUE(isBluish(pixels.rgbaAt(150, 128))) << "square (1, 1)";
    EXPECT_TRUE(isOrange(pixels.rgbaAt(160, 128))) << "square (2, 1)";
    EXPECT_TRUE(isOrange(pixels.rgbaAt(100, 300))) << "square (1, 2)";
    EXPECT_TRUE(isBluish(pixels.rgbaAt(300, 300))) << "square (2, 2)";
    auto frame = pixels.rgbaAt(156, 300);
    EXPECT_LT(frame.red + frame.green + frame.blue, 200) << "the frame of square (1, 2) lies on its edge";
}

// Squares of a see-through overlay meet without a lighter seam, also where the map's position puts
// their common edge inside a device pixel.
TEST(MapView, SquaresMeetWithoutASeam)
{
    class EvenFill : public MapOverlayView {
    public:
        using MapOverlayView::MapOverlayView;
        void drawMapRectZoomScaleInContext(const MapRect& rect, MapZoomScale, BitmapContext& context) override
        {
            context.setFillColor(Color(0.9, 0.1, 0.1, 0.5));
            context.fillRect(rectForMapRect(rect));
        }
    };
    class Delegate : public MapViewDelegate {
    public:
        std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
            MapView&, const std::shared_ptr<MapOverlay>& overlay) override
        {
            return std::make_shared<EvenFill>(overlay);
        }
    };
    MapFixture f;
    auto delegate = std::make_shared<Delegate>();
    f.map->setDelegate(delegate);
    f.map->addOverlay(std::make_shared<WorldOverlay>());
    // The edge between the rows 0 and 1 of squares moves from the view's top to 100.25 points, device
    // pixel 200.5 (squares meet on the equator and on whole meridians, under the map's own lines).
    f.map->userPanBy({ 0, 100.25 });
    f.env.fastForwardBy(1);
    auto image = LayerRenderer::renderView(*f.map, 2);
    const auto& pixels = image->pixelBuffer();
    auto inside = pixels.rgbaAt(300, 180);
    for (int y = 196; y <= 205; ++y) {
        auto pixel = pixels.rgbaAt(300, y);
        EXPECT_NEAR(pixel.green, inside.green, 2) << y;
        EXPECT_NEAR(pixel.red, inside.red, 2) << y;
    }
}

TEST(MapView, DrawsOnePassFromSeveralThreadsAtOnce)
{
    MapFixture f({ 1024, 1024 }, 3);
    f.map->setDrawingThreadCount(4);
    auto overlay = std::make_shared<WorldOverlay>();
    f.map->addOverlay(overlay);
    f.delegate->overlayViews[0]->lockDuringDraw = true;
    f.map->drawPendingSquares();
    auto pass = f.map->lastDrawingPass();
    ASSERT_EQ(pass.size(), 1u);
    ASSERT_EQ(pass[0].squares.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pass[0].squares[i], MapFixture::square(3, 2 + i % 4, 2 + i / 4)) << i;
    EXPECT_EQ(f.delegate->overlayViews[0]->draws().size(), 16u);
}

TEST(MapView, AnnotationsTheirViewsSelectionAndCallouts)
{
    MapFixture f;
    auto pin = std::make_shared<PointAnnotation>(LocationCoordinate2D { 10, 10 }, "Atlanta", "Georgia");
    auto plain = std::make_shared<PointAnnotation>(LocationCoordinate2D { -10, -10 }, "Plain");
    auto untitled = std::make_shared<PointAnnotation>(LocationCoordinate2D { 80, 170 });
    auto plainView = std::make_shared<MapAnnotationView>(plain, "plain");
    plainView->setCenterOffset({ 5, -14 });
    f.delegate->annotationViews[plain.get()] = plainView;
    f.map->addAnnotations({ pin, plain, untitled });
    EXPECT_EQ(f.map->annotations().size(), 3u);
    EXPECT_EQ(f.map->viewForAnnotation(plain), plainView);
    auto pinView = std::dynamic_pointer_cast<MapPinAnnotationView>(f.map->viewForAnnotation(pin));
    ASSERT_TRUE(pinView) << "an annotation the delegate has no view for gets the platform's pin";
    EXPECT_TRUE(pinView->canShowCallout());
    EXPECT_EQ(pinView->pinColor(), MapPinColor::Red);

    // Placed at their points: the pin's needle tip on the point, the plain view moved by its offset.
    Point pinPoint = f.map->convertCoordinateToPointToView({ 10, 10 }, f.map.get());
    EXPECT_NEAR(pinView->frame().midX(), pinPoint.x, 1e-6);
    EXPECT_NEAR(pinView->frame().maxY(), pinPoint.y, 1e-6);
    Point plainPoint = f.map->convertCoordinateToPointToView({ -10, -10 }, f.map.get());
    EXPECT_NEAR(plainView->center().x, plainPoint.x + 5, 1e-6);
    EXPECT_NEAR(plainView->center().y, plainPoint.y - 14, 1e-6);

    // Within a rectangle: origin included, far edge not.
    MapPoint pinMapPoint = mapPointForCoordinate(pin->coordinate());
    EXPECT_EQ(f.map->annotationsInMapRect(mapRectMake(pinMapPoint.x, pinMapPoint.y, 10, 10)),
        std::vector<std::shared_ptr<MapAnnotation>> { pin });
    EXPECT_TRUE(f.map->annotationsInMapRect(mapRectMake(pinMapPoint.x - 10, pinMapPoint.y, 10, 10)).empty());
    EXPECT_EQ(f.map->annotationsInMapRect(f.map->visibleMapRect()).size(), 2u);

    // Selecting: the pin shows its callout over its head; a view that may not show one, or an
    // annotation without a title, shows none.
    f.map->selectAnnotationAnimated(pin, false);
    ASSERT_TRUE(f.map->calloutView());
    EXPECT_EQ(f.map->calloutView()->title(), "Atlanta");
    EXPECT_EQ(f.map->calloutView()->subtitle(), "Georgia");
    EXPECT_NEAR(f.map->calloutView()->frame().maxY(), pinView->frame().minY(), 1e-6);
    EXPECT_TRUE(pinView->isSelected());
    f.map->selectAnnotationAnimated(plain, true);
    EXPECT_FALSE(pinView->isSelected());
    EXPECT_FALSE(f.map->calloutView());
    plainView->setCanShowCallout(true);
    f.map->selectAnnotationAnimated(plain, true);
    EXPECT_TRUE(f.map->calloutView());
    f.map->selectAnnotationAnimated(untitled, false);
    EXPECT_FALSE(f.map->calloutView());
    EXPECT_EQ(f.map->selectedAnnotations(), std::vector<std::shared_ptr<MapAnnotation>> { untitled });

    // Removed views with a reuse identifier wait to be handed out again.
    f.map->selectAnnotationAnimated(plain, false);
    f.map->removeAnnotation(plain);
    EXPECT_FALSE(f.map->calloutView());
    EXPECT_FALSE(plainView->superview());
    EXPECT_EQ(f.map->dequeueReusableAnnotationViewWithIdentifier("plain"), plainView);
    EXPECT_FALSE(f.map->dequeueReusableAnnotationViewWithIdentifier("plain"));
    f.map->removeAllAnnotations();
    EXPECT_TRUE(f.map->annotations().empty());
    EXPECT_FALSE(pinView->superview());
}

TEST(MapView, ATapOnAnAnnotationSelectsIt)
{
    MapFixture f({ 320, 460 }, 3);
    auto window = Window::createWithScreenBounds();
    window->addSubview(f.map);
    window->makeKeyAndVisible();
    auto pin = std::make_shared<PointAnnotation>(LocationCoordinate2D { 5, 5 }, "Tapped");
    f.map->addAnnotation(pin);
    f.env.runUntilIdle();
    ScreenDriver driver(window);
    EXPECT_TRUE(driver.tapView(f.map->viewForAnnotation(pin)));
    EXPECT_EQ(f.map->selectedAnnotations(), std::vector<std::shared_ptr<MapAnnotation>> { pin });
    EXPECT_TRUE(f.map->calloutView());
}

TEST(MapView, ShowsTheUserLocationWithTheBlueDot)
{
    MapFixture f;
    // The delegate's answer for the user's position is not taken: it always gets the blue dot.
    f.delegate->annotationViews[f.map->userLocation().get()] = std::make_shared<MapAnnotationView>();
    f.map->setShowsUserLocation(true);
    EXPECT_TRUE(f.map->annotations().empty()) << "nothing to show before the first fix";
    LocationServices::reportLocation(Location({ 33.749, -84.388 }, 10, Date::now()));
    f.env.runUntilIdle();
    ASSERT_EQ(f.map->annotations().size(), 1u);
    auto view = f.map->viewForAnnotation(f.map->userLocation());
    EXPECT_TRUE(std::dynamic_pointer_cast<MapUserLocationView>(view));
    EXPECT_EQ(f.map->userLocation()->coordinate(), (LocationCoordinate2D { 33.749, -84.388 }));
    EXPECT_TRUE(f.map->isUserLocationVisible());
    f.map->selectAnnotationAnimated(f.map->userLocation(), false);
    ASSERT_TRUE(f.map->calloutView());
    EXPECT_EQ(f.map->calloutView()->title(), MapUserLocation::kTitle);

    // The dot follows the next fix; switching off removes it.
    LocationServices::reportLocation(Location({ 40.7, -74.0 }, 10, Date::now()));
    f.env.runUntilIdle();
    Point expected = f.map->convertCoordinateToPointToView({ 40.7, -74.0 }, f.map.get());
    EXPECT_NEAR(view->center().x, expected.x, 1e-6);
    f.map->setShowsUserLocation(false);
    EXPECT_TRUE(f.map->annotations().empty());
    EXPECT_FALSE(f.map->calloutView());
}

class MapOwner : public Object, public MapViewDelegate {
    PLATFORM_OBJECT(MapOwner, Object)
};

TEST(MapView, LoadsFromALayoutFile)
{
    TestEnvironment env;
    auto owner = std::make_shared<MapOwner>();
    auto objects = LayoutLoader::loadText(R"({ "objects": [ { "id": "map", "class": "MapView",
        "properties": { "frame": [0, 0, 300, 200], "mapType": 2 } } ],
        "outlets": [ { "source": "map", "name": "delegate", "destination": "File's Owner" } ] })",
        "MapSample.layout.json", owner);
    ASSERT_EQ(objects.size(), 1u);
    auto map = std::dynamic_pointer_cast<MapView>(objects[0]);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->mapType(), MapType::Hybrid);
    EXPECT_EQ(map->delegate().get(), owner.get());
    EXPECT_EQ(map->bounds().size, (Size { 300, 200 }));
}

// The demo map: a standard map around the Gulf of Mexico with an overlay drawing test tiles, a
// pin with its callout shown and a plain annotation with its own picture.
TEST(MapView, DemoMapPicture)
{
    MapFixture f({ 320, 360 }, 4);
    MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(*f.map, { 29, -88 }, 4, false);
    f.map->addOverlay(std::make_shared<WorldOverlay>());
    auto pin = std::make_shared<PointAnnotation>(LocationCoordinate2D { 33.749, -84.388 }, "Atlanta", "72° Sunny");
    auto plain = std::make_shared<PointAnnotation>(LocationCoordinate2D { 25.77, -80.19 }, "Miami");
    BitmapContext marker({ 20, 20 }, 2);
    marker.setFillColor(Color(0.1, 0.6, 0.2));
    marker.fillRect(Rect(2, 2, 16, 16));
    marker.setFillColor(Color::whiteColor());
    marker.fillEllipseInRect(Rect(6, 6, 8, 8));
    auto plainView = std::make_shared<MapAnnotationView>(plain, "plain");
    plainView->setImage(marker.makeImage());
    f.delegate->annotationViews[plain.get()] = plainView;
    f.map->addAnnotations({ pin, plain });
    f.map->selectAnnotationAnimated(pin, false);
    f.env.runUntilIdle();
    auto image = LayerRenderer::renderView(*f.map, 2);
    EXPECT_TRUE(matchesReferencePicture(*image, std::filesystem::path(NRV_TESTDATA_DIR) / "MapDemo.png"));
}

} // namespace
