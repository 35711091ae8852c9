#include "kzcore/ui/KZCurvedTextView.h"
#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLine.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::TestEnvironment;

constexpr double kPi = 3.141592653589793;

// The ink of one drawing: how much, where its centre is and how far it spreads.
struct Ink {
    int pixels { 0 };
    platform::Point centre;
    platform::Rect bounds;
};

Ink inkOf(const platform::BitmapContext& context, bool (*counts)(const platform::PixelBuffer::RGBA&))
{
    Ink ink;
    double sumX = 0, sumY = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    for (int y = 0; y < context.pixelHeight(); ++y) {
        for (int x = 0; x < context.pixelWidth(); ++x) {
            if (!counts(context.pixelAt(x, y)))
                continue;
            ++ink.pixels;
            sumX += x + 0.5;
            sumY += y + 0.5;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    if (ink.pixels) {
        ink.centre = { sumX / ink.pixels, sumY / ink.pixels };
        ink.bounds = { static_cast<double>(minX), static_cast<double>(minY), static_cast<double>(maxX - minX + 1),
            static_cast<double>(maxY - minY + 1) };
    }
    return ink;
}

bool isInked(const platform::PixelBuffer::RGBA& pixel) { return pixel.alpha > 64; }

// Degrees counterclockwise from the positive x axis, as seen on the screen.
double screenAngle(platform::Point from, platform::Point to)
{
    return std::atan2(-(to.y - from.y), to.x - from.x) * 180 / kPi;
}

// A 300 x 300 view with the circle's centre at (150, 200) on the screen for a radius of 100.
std::shared_ptr<KZCurvedTextView> makeView(const char* text)
{
    auto view = std::make_shared<KZCurvedTextView>(platform::Rect { 0, 0, 300, 300 });
    view->setText(std::string(text));
    view->setFont(platform::Font::boldSystemFontOfSize(30));
    view->setRadius(100);
    return view;
}

Ink draw(KZCurvedTextView& view)
{
    platform::BitmapContext context({ 300, 300 });
    view.drawRect(context, view.bounds());
    return inkOf(context, isInked);
}

const platform::Point kCentre { 150, 200 };

TEST(KZCurvedTextView, StartsWithItsDefaults)
{
    TestEnvironment env;
    KZCurvedTextView view;
    EXPECT_EQ("Sample Cureved Text", view.text());
    EXPECT_EQ(platform::Font::systemFontOfSize(17), view.font());
    EXPECT_EQ(150, view.radius());
    EXPECT_NEAR(90, view.rotation(), 1e-4);
    EXPECT_NEAR(190, view.arcSize(), 1e-4);
    EXPECT_EQ(0, view.shiftH());
    EXPECT_FALSE(view.showsGlyphBounds() || view.showsLineMetrics() || view.dimsSubstitutedGlyphs());
    view.setArcSize(90);
    EXPECT_NEAR(90, view.arcSize(), 1e-4);
    auto attributed = view.attributedString();
    EXPECT_EQ("Sample Cureved Text", attributed.string);
    EXPECT_EQ(view.font(), attributed.font);
}

TEST(KZCurvedTextView, DrawsNothingWithoutTextOrFont)
{
    TestEnvironment env;
    auto view = makeView("");
    EXPECT_EQ(0, draw(*view).pixels);
    view->setText(std::nullopt);
    EXPECT_EQ(0, draw(*view).pixels);
    view = makeView("Arc");
    view->setFont(std::nullopt);
    EXPECT_EQ(0, draw(*view).pixels);
    EXPECT_THROW(view->attributedString(), platform::AssertionFailure);
}

TEST(KZCurvedTextView, MeasuresEachGlyphsShareOfTheArc)
{
    TestEnvironment env;
    float arc = static_cast<float>(190 * kPi / 180);
    platform::TextLine single("W", platform::Font::systemFontOfSize(17));
    auto one = KZCurvedTextView::measureGlyphs(single, arc);
    ASSERT_EQ(1u, one.size());
    EXPECT_NEAR(arc / 2, one[0].angle, 1e-5);

    platform::TextLine line("Weather", platform::Font::systemFontOfSize(17));
    auto records = KZCurvedTextView::measureGlyphs(line, arc);
    ASSERT_EQ(7u, records.size());
    // The turns reach the last glyph's centre; its far half completes the arc.
    double total = records.back().width / 2 / line.typographicWidth() * arc;
    for (auto& record : records)
        total += record.angle;
    EXPECT_NEAR(arc, total, 1e-4);
    EXPECT_NEAR(line.glyphs()[1].width, records[1].width, 1e-4);
}

TEST(KZCurvedTextView, PlacesGlyphsAlongTheCurve)
{
    TestEnvironment env;
    // One glyph sits at half the arc: from the left end, 95 degrees clockwise over the top.
    auto single = draw(*makeView("I"));
    ASSERT_GT(single.pixels, 0);
    EXPECT_NEAR(85, screenAngle(kCentre, single.centre), 2);
    double distance = std::hypot(single.centre.x - kCentre.x, single.centre.y - kCentre.y);
    EXPECT_GT(distance, 100);
    EXPECT_LT(distance, 130);

    // With no arc every glyph lands on the start, lying on its side at the left end.
    auto view = makeView("III");
    view->setArcSize(0);
    auto stacked = draw(*view);
    EXPECT_NEAR(180, std::abs(screenAngle(kCentre, stacked.centre)), 2);
    EXPECT_LT(stacked.bounds.size.height, single.bounds.size.width * 1.5 + 2) << "the three glyphs overlap";

    // A symmetric line over half the circle is centred on the top; over 120 degrees, its middle is
    // 60 degrees clockwise from the left end.
    view = makeView("I........I");
    view->setArcSize(180);
    EXPECT_NEAR(90, screenAngle(kCentre, draw(*view).centre), 3);
    view->setArcSize(120);
    EXPECT_NEAR(120, screenAngle(kCentre, draw(*view).centre), 3);
    view->setRotation(0);
    EXPECT_NEAR(30, screenAngle(kCentre, draw(*view).centre), 3) << "no rotation starts at the top";

    // A shift moves the whole arc.
    auto shifted = makeView("I");
    shifted->setShiftH(20);
    shifted->setShiftV(10);
    auto moved = draw(*shifted);
    EXPECT_NEAR(single.centre.x + 20, moved.centre.x, 1);
    EXPECT_NEAR(single.centre.y - 10, moved.centre.y, 1);
}

TEST(KZCurvedTextView, DrawsItsDebuggingAids)
{
    TestEnvironment env;
    auto view = makeView("I");
    view->setColor(platform::Color::blackColor());
    view->setShowsGlyphBounds(true);
    view->setShowsLineMetrics(true);
    platform::BitmapContext context({ 300, 300 });
    view->drawRect(context, view->bounds());
    auto blue = inkOf(
        context, [](const platform::PixelBuffer::RGBA& p) { return p.blue > 200 && p.red < 60 && p.green < 60; });
    auto green = inkOf(
        context, [](const platform::PixelBuffer::RGBA& p) { return p.green > 200 && p.red < 60 && p.blue < 60; });
    EXPECT_GT(blue.pixels, 0);
    EXPECT_GT(green.pixels, 0);
    // Both frame the glyph near the top of the circle.
    EXPECT_NEAR(85, screenAngle(kCentre, green.centre), 4);
    EXPECT_NEAR(85, screenAngle(kCentre, blue.centre), 4);
}

} // namespace

namespace {

TEST(KZCurvedTextView, DimsGlyphsFromASubstitutedFont)
{
    TestEnvironment env;
    // The serif face has no dingbats; the platform takes those glyphs from another face.
    platform::TextLine probe("I\u2701", platform::Font("Georgia", 30));
    ASSERT_EQ(2u, probe.glyphs().size());
    ASSERT_FALSE(probe.glyphs()[0].isSubstituted);
    ASSERT_TRUE(probe.glyphs()[1].isSubstituted);

    auto view = makeView("I\u2701");
    view->setFont(platform::Font("Georgia", 30));
    view->setColor(platform::Color(1, 0, 0, 1));
    auto redOnly = [](const platform::PixelBuffer::RGBA& p) { return p.red > 200 && p.green < 60 && p.alpha > 200; };
    auto grey = [](const platform::PixelBuffer::RGBA& p) {
        return p.alpha > 64 && std::abs(p.red - p.green) < 8 && std::abs(p.green - p.blue) < 8;
    };
    platform::BitmapContext plain({ 300, 300 });
    view->drawRect(plain, view->bounds());
    EXPECT_EQ(0, inkOf(plain, grey).pixels);

    view->setDimsSubstitutedGlyphs(true);
    platform::BitmapContext dimmed({ 300, 300 });
    view->drawRect(dimmed, view->bounds());
    EXPECT_GT(inkOf(dimmed, grey).pixels, 0);
    EXPECT_GT(inkOf(dimmed, redOnly).pixels, 0) << "the glyph of the view's own font keeps its colour";
    EXPECT_LT(inkOf(dimmed, redOnly).pixels, inkOf(plain, redOnly).pixels);
}

} // namespace
