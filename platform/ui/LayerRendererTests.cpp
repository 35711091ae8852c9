/*
 * Checks the layer renderer by drawing small view trees and reading single pixels back, then
 * checks that tap and pinch recognizers call their targets. One shared sample screen is drawn
 * twice: at scale 1 for pixel checks and at scale 2 for comparison with a stored picture. Further
 * tests ask the renderer directly which backgrounds it may leave out and how far a layer paints,
 * and draw an animation halfway through. The gesture tests use a target object that records what
 * each action delivers, so the order of calls shows in its lists.
 */
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using RGBA = PixelBuffer::RGBA;

namespace {

const std::string kFolder = NRV_TESTDATA_DIR;

// Without a colour the view gets an empty background, and the renderer fills nothing for one; the
// gesture test builds its views that way.
std::shared_ptr<View> makeView(Rect frame, std::optional<Color> background = std::nullopt)
{
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(background);
    return view;
}

// A small screen that uses every feature of the renderer once.
std::shared_ptr<View> sampleScreen()
{
    auto screen = makeView({ 0, 0, 160, 120 }, Color::fromBytes(30, 60, 110));

    // Added straight to the screen's layer, with no view of its own. Its band, 40 points high,
    // lies under the label and the masked square, so both must be drawn after it.
    auto gradient = GradientLayer::layer();
    gradient->setFrame({ 0, 0, 160, 40 });
    gradient->setColors({ Color::whiteColor(), Color::clearColor() });
    screen->layer()->addSublayer(gradient);

    auto card = makeView({ 10, 50, 60, 60 }, Color::whiteColor());
    card->layer()->setCornerRadius(10);
    card->layer()->setShadowOpacity(0.8f);
    card->layer()->setShadowOffset({ 4, 4 });
    // With no blur the shadow keeps a hard edge, so a single pixel can prove it. Moved by 4, it
    // covers x from 14 to 74 and y from 54 to 114, which leaves a strip of 4 points showing beyond
    // the card's right side. The card must not mask to its bounds, or the renderer would drop the
    // shadow.
    card->layer()->setShadowRadius(0);
    screen->addSubview(card);

    auto clipper = makeView({ 90, 50, 60, 60 }, Color::blackColor());
    clipper->setClipsToBounds(true);
    // In the screen's coordinates this reaches from (120, 80) to (180, 140), past the clipper's
    // end at (150, 110), so there is something to cut off.
    auto spill = makeView({ 30, 30, 60, 60 }, Color::redColor());
    clipper->addSubview(spill);
    screen->addSubview(clipper);

    auto faded = makeView({ 0, 110, 80, 10 }, Color::greenColor());
    faded->setAlpha(0.5);
    screen->addSubview(faded);
    auto hidden = makeView({ 80, 110, 80, 10 }, Color::redColor());
    hidden->setHidden(true);
    screen->addSubview(hidden);

    auto masked = makeView({ 120, 5, 30, 30 }, Color::greenColor());
    auto mask = Layer::layer();
    mask->setFrame({ 0, 0, 30, 30 });
    mask->setBackgroundColor(Color::blackColor());
    // Half the side of 30 makes the mask a circle. Its black never reaches the picture: the centre
    // is expected to be pure green.
    mask->setCornerRadius(15);
    masked->layer()->setMask(mask);
    screen->addSubview(masked);

    auto label = std::make_shared<Label>(Rect(10, 5, 100, 30));
    label->setText("Norvane 72°");
    label->setFont(Font::boldSystemFontOfSize(16));
    label->setTextColor(Color::blackColor());
    screen->addSubview(label);

    auto icon = std::make_shared<ImageView>(Rect(20, 20, 20, 20));
    icon->setImage(Image::imageNamedInFolder("dot", kFolder));
    card->addSubview(icon);
    return screen;
}

} // namespace

TEST(LayerRenderer, DrawsEachFeatureWhereItBelongs)
{
    TestEnvironment env;
    // At the default scale of 1, a pixel's position is also its position in points, so the frames
    // of the sample screen can be read off directly below.
    auto image = LayerRenderer::renderView(*sampleScreen());
    ASSERT_TRUE(image);
    const auto& p = image->pixelBuffer();
    // Background, and the gradient fading from white at the top.
    EXPECT_EQ(p.rgbaAt(100, 45), (RGBA { 30, 60, 110, 255 }));
    // Chosen between the label, which ends at x = 110, and the masked square, which starts at 120,
    // so nothing but the gradient covers the background here.
    EXPECT_GT(p.rgbaAt(115, 0).red, 240);
    // Rounded corner: the very corner shows the background, the middle is white; the shadow lies
    // below and to the right.
    EXPECT_EQ(p.rgbaAt(10, 50), (RGBA { 30, 60, 110, 255 }));
    // Inside the card but above the icon, which starts at y = 70 on the screen.
    EXPECT_EQ(p.rgbaAt(40, 60), (RGBA { 255, 255, 255, 255 }));
    // Right of the card's edge at 70 and inside the shadow's at 74. At an opacity of 0.8 only a
    // fifth of the background's blue shines through: 110 * 0.2 = 22.
    EXPECT_LT(p.rgbaAt(72, 80).blue, 40);
    // The icon inside the card.
    EXPECT_EQ(p.rgbaAt(40, 80), (RGBA { 255, 0, 0, 255 }));
    // Clipping: the red subview shows inside its black superview only.
    EXPECT_EQ(p.rgbaAt(125, 85), (RGBA { 255, 0, 0, 255 }));
    // The red view would cover this point if it were not clipped: x = 155 is past the clipper's
    // edge at 150 but within the red view's 180.
    EXPECT_EQ(p.rgbaAt(155, 100), (RGBA { 30, 60, 110, 255 }));
    // Alpha over the background, and nothing of the hidden view.
    auto faded = p.rgbaAt(20, 115);
    // Half of the view's 255 and half of the background's 60 give 157; the tolerance allows for
    // rounding. The row at y = 115 also lies just below the card's shadow, which would darken the
    // result.
    EXPECT_NEAR(faded.green, (255 + 60) / 2, 2);
    EXPECT_EQ(p.rgbaAt(100, 115), (RGBA { 30, 60, 110, 255 }));
    // The round mask cuts the square's corners.
    EXPECT_EQ(p.rgbaAt(135, 20), (RGBA { 0, 255, 0, 255 }));
    // About 19 points from the circle's centre at (135, 20), so beyond its radius of 15.
    EXPECT_NE(p.rgbaAt(121, 6).green, 255);
    // Some ink of the text.
    int dark = 0;
    for (int x = 10; x < 110; ++x)
        for (int y = 5; y < 35; ++y)
            dark += p.rgbaAt(x, y).red < 100;
    EXPECT_GT(dark, 30);
}

TEST(LayerRenderer, MatchesTheReferencePicture)
{
    TestEnvironment env;
    auto image = LayerRenderer::renderView(*sampleScreen(), 2);
    ASSERT_TRUE(image);
    // Text edges may differ by a shade between font library versions; shapes may not.
    EXPECT_TRUE(matchesReferencePicture(*image, kFolder + "/RendererSample.png"));
}

// A background is left out only where opaque sublayers hide every pixel of it: a cover that is
// see-through anywhere, falls short, has rounded or turned edges, or cuts through pixels (where
// both fills would blend with what lies beneath) leaves the background to be filled.
TEST(LayerRenderer, LeavesOutABackgroundOnlyWhereOpaqueSublayersHideItWholly)
{
    TestEnvironment env;
    // `change` alters the views, while `shift` and `alpha` alter the context. The last two cases
    // leave the views just as in the opening case, so their refusal can come only from the
    // context.
    struct Case {
        const char* name;
        std::function<void(View& parent, View& cover)> change;
        bool isCovered;
        double shift { 0 };
        double alpha { 1 };
    };
    const std::vector<Case> cases {
        { "opaque and whole", [](View&, View&) {}, true },
        { "larger than the background",
            [](View&, View& cover) {
                // Spans -5 to 45 and -5 to 35, which holds the whole background of 40 by 30: a
                // cover may reach further than it must.
                cover.setFrame({ -5, -5, 50, 40 });
            },
            true },
        { "a clear view holding an opaque one",
            [](View&, View& cover) {
                // The cover's own colour no longer counts, so the answer has to come from the
                // search through its sublayers.
                cover.setBackgroundColor(Color::clearColor());
                cover.addSubview(makeView({ 0, 0, 40, 30 }, Color::blueColor()));
            },
            true },
        { "scrolled to where the cover lies",
            [](View& parent, View& cover) {
                // The bounds' origin moves the visible area to y = 10 to 40 in the parent's
                // coordinates, and the cover must be compared with that area, not with 0 to 30.
                parent.setBounds({ 0, 10, 40, 30 });
                cover.setFrame({ 0, 10, 40, 30 });
            },
            true },
        { "scrolled away from the cover",
            [](View& parent, View&) {
                // The cover still ends at y = 30 while the visible area now ends at 40, so the
                // last 10 points are bare.
                parent.setBounds({ 0, 10, 40, 30 });
            },
            false },
        { "one point short",
            [](View&, View& cover) {
                cover.setFrame({ 0, 0, 40, 29 });
            },
            false },
        { "a see-through colour",
            [](View&, View& cover) { cover.setBackgroundColor(Color::blueColor().colorWithAlphaComponent(0.99)); },
            false },
        { "faded", [](View&, View& cover) { cover.setAlpha(0.99); }, false },
        { "hidden", [](View&, View& cover) { cover.setHidden(true); }, false },
        { "rounded corners", [](View&, View& cover) { cover.layer()->setCornerRadius(2); }, false },
        { "turned", [](View&, View& cover) { cover.setTransform(AffineTransform::rotation(0.01)); }, false },
        { "masked",
            [](View&, View& cover) {
                // This mask would hide nothing, yet the answer is still no: the renderer refuses a
                // masked cover without looking at what the mask holds.
                auto mask = Layer::layer();
                mask->setFrame({ 0, 0, 40, 30 });
                mask->setBackgroundColor(Color::blackColor());
                cover.layer()->setMask(mask);
            },
            false },
        { "clipped to the background's rounded corners",
            [](View& parent, View&) {
                // Here it is the parent that is rounded and clipped, which the renderer rejects
                // before it looks at the sublayers.
                parent.layer()->setCornerRadius(4);
                parent.setClipsToBounds(true);
            },
            false },
        { "on half pixels", [](View&, View&) {}, false, 0.25 },
        { "faded by the context", [](View&, View&) {}, false, 0, 0.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = makeView({ 0, 0, 40, 30 }, Color::redColor());
        auto cover = makeView({ 0, 0, 40, 30 }, Color::blueColor());
        parent->addSubview(cover);
        c.change(*parent, *cover);
        // 40 by 30 points at scale 2 give 80 by 60 pixels, so the last pixel is (79, 59). A shift
        // of 0.25 points moves the edges by half a pixel.
        BitmapContext context({ 40, 30 }, 2);
        context.translateCTM(c.shift, 0);
        context.setAlpha(c.alpha);
        // Asked only after the shift and alpha are set, because the answer depends on the
        // context's state at the time of the call.
        EXPECT_EQ(LayerRenderer::isBackgroundCovered(*parent->layer(), context), c.isCovered);

        // Whether or not the fill was left out, no red shows at the cover's edges.
        LayerRenderer::renderContents(*parent->layer(), context);
        if (c.isCovered) {
            for (auto [x, y] : { std::pair { 0, 0 }, { 79, 0 }, { 0, 59 }, { 79, 59 } })
                EXPECT_EQ(context.pixelAt(x, y), (RGBA { 0, 0, 255, 255 }));
        }
    }
    // Where the edges cut through pixels, the background is filled and shows in the blend there.
    auto parent = makeView({ 0, 0, 40, 30 }, Color::redColor());
    parent->addSubview(makeView({ 0, 0, 40, 30 }, Color::blueColor()));
    // One point wider than the views, so that both cut edges, at 0.5 and 40.5, fall inside the
    // picture.
    BitmapContext context({ 41, 30 }, 1);
    context.translateCTM(0.5, 0);
    LayerRenderer::renderContents(*parent->layer(), context);
    // Red covers half of this pixel, then blue covers half of the result, so about a quarter of
    // the red remains. Pixel 10 lies wholly inside both, where blue hides everything.
    EXPECT_GT(context.pixelAt(0, 10).red, 20);
    EXPECT_EQ(context.pixelAt(10, 10), (RGBA { 0, 0, 255, 255 }));
}

TEST(LayerRenderer, APaintedRectHoldsSublayersAndTheShadowUnlessMaskedToBounds)
{
    TestEnvironment env;
    auto layer = Layer::layer();
    layer->setFrame({ 50, 50, 20, 20 });
    auto outside = Layer::layer();
    outside->setFrame({ 30, -10, 10, 10 });
    layer->addSublayer(outside);
    // The union of 0 to 20 with the sublayer's x from 30 to 40 and y from -10 to 0. The layer's
    // own position at (50, 50) plays no part, and the sublayer counts by its frame although no
    // colour was set on it.
    EXPECT_EQ(LayerRenderer::paintedRect(*layer), Rect(0, -10, 40, 30));
    layer->setShadowOpacity(1);
    layer->setShadowRadius(2);
    layer->setShadowOffset({ 0, 5 });
    // The blur's reach (four points here) around it, and the offset below.
    EXPECT_EQ(LayerRenderer::paintedRect(*layer), Rect(-4, -14, 48, 43));
    // The sublayer and the shadow are both still in place, so the bare bounds can only come from
    // the masking.
    layer->setMasksToBounds(true);
    EXPECT_EQ(LayerRenderer::paintedRect(*layer), Rect(0, 0, 20, 20));
    outside->setHidden(true);
    layer->setMasksToBounds(false);
    layer->setShadowOpacity(0);
    EXPECT_EQ(LayerRenderer::paintedRect(*layer), Rect(0, 0, 20, 20));
}

TEST(LayerRenderer, ShowsAnimationsAsTheyStandAndRendersLayersIntoContexts)
{
    TestEnvironment env;
    auto screen = makeView({ 0, 0, 100, 10 }, Color::blackColor());
    auto box = makeView({ 0, 0, 10, 10 }, Color::whiteColor());
    screen->addSubview(box);
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        1, 0, ViewAnimationOptionCurveLinear,
        [&] {
            box->setFrame({ 90, 0, 10, 10 });
        },
        nullptr);
    // Halfway through a linear second the box has gone 45 of its 90 points and covers x from 45 to
    // 55. Pixel 95 would be white if the renderer took the frame set in the block instead of the
    // animated one.
    env.fastForwardBy(0.5);
    auto midway = LayerRenderer::renderView(*screen);
    EXPECT_EQ(midway->pixelBuffer().rgbaAt(50, 5).red, 255);
    EXPECT_EQ(midway->pixelBuffer().rgbaAt(95, 5).red, 0);

    BitmapContext context({ 10, 10 });
    // Draws in the box's own coordinates. Placed at its frame, the box would fall outside this
    // context, which is only 10 points wide.
    box->layer()->renderInContext(context);
    EXPECT_EQ(context.pixelAt(5, 5), (RGBA { 255, 255, 255, 255 }));
}

namespace {

// Records what each action sees while it runs. The state has to be noted then, because a tap
// recognizer is back to Possible once the tap has been handled.
class TapTarget : public Object, public Connectable {
    PLATFORM_OBJECT(TapTarget, Object)
public:
    TapTarget()
    {
        registerAction("brandedBackgroundTap:", [this](const std::shared_ptr<Object>& sender) {
            auto recognizer = std::dynamic_pointer_cast<GestureRecognizer>(sender);
            states.push_back(recognizer->state());
            // With no view given, the test expects the point in the outermost view's coordinates:
            // (10, 20) in an area placed at y = 100 becomes (10, 120).
            location = recognizer->locationInView(nullptr);
        });
        registerAction("pinched:", [this](const std::shared_ptr<Object>& sender) {
            auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(sender);
            states.push_back(pinch->state());
            scales.push_back(pinch->scale());
        });
    }
    std::vector<GestureRecognizer::State> states;
    std::vector<double> scales;
    Point location;
};

} // namespace

TEST(GestureRecognizer, TapAndPinchSendTheirActions)
{
    TestEnvironment env;
    auto root = makeView({ 0, 0, 320, 480 });
    auto area = makeView({ 0, 100, 320, 200 });
    root->addSubview(area);
    auto target = std::make_shared<TapTarget>();
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTargetAction(target, "brandedBackgroundTap:");
    area->addGestureRecognizer(tap);

    EXPECT_TRUE(tap->handleTapAtPoint({ 10, 20 }));
    EXPECT_EQ(target->states, (std::vector<GestureRecognizer::State> { GestureRecognizer::Recognized }));
    EXPECT_EQ(target->location, (Point { 10, 120 }));
    EXPECT_EQ(tap->state(), GestureRecognizer::State::Possible);
    EXPECT_FALSE(tap->handleTapAtPoint({ 10, 20 }, 2));
    area->setHidden(true);
    EXPECT_FALSE(tap->handleTapAtPoint({ 10, 20 }));
    // Shown again before the recognizer is disabled, so that each refusal has a single cause.
    area->setHidden(false);
    tap->setEnabled(false);
    EXPECT_FALSE(tap->handleTapAtPoint({ 10, 20 }));
    area->removeGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), nullptr);

    target->states.clear();
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    pinch->addTargetAction(target, "pinched:");
    area->addGestureRecognizer(pinch);
    EXPECT_TRUE(pinch->beginPinchAtPoint({ 100, 100 }));
    pinch->changePinchScale(1.5);
    // Resetting the scale makes later values relative to this moment: the fingers' total goes from
    // 1.5 to 3, and the target sees 3 / 1.5 = 2. The reset itself sends no action, as the four
    // recorded states show.
    pinch->setScale(1);
    pinch->changePinchScale(3);
    pinch->endPinch();
    EXPECT_EQ(target->states,
        (std::vector<GestureRecognizer::State> { GestureRecognizer::State::Began, GestureRecognizer::State::Changed,
            GestureRecognizer::State::Changed, GestureRecognizer::State::Ended }));
    EXPECT_EQ(target->scales, (std::vector<double> { 1, 1.5, 2, 2 }));

    // A target without the action gets nothing, and the miss is logged.
    auto deaf = std::make_shared<TapGestureRecognizer>();
    deaf->addTargetAction(target, "noSuchAction:");
    area->addGestureRecognizer(deaf);
    // The tap counts as handled even though the target has no such action; only the log tells of
    // it.
    EXPECT_TRUE(deaf->handleTapAtPoint({ 1, 1 }));
    EXPECT_TRUE(env.log().contains("does not answer the action noSuchAction:"));
}
