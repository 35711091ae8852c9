#include "app/startup/NRVScreenshotRun.h"

#include "platform/graphics/Image.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// The main loop as the program runs it: the condition is looked at between steps of time.
NRVScreenshotRun::Pump pumpOf(platform::TestEnvironment& env)
{
    return [&env](const std::function<bool()>& done, double limit) {
        constexpr double kStep = 0.01;
        for (double waited = 0;; waited += kStep) {
            if (done())
                return true;
            if (waited >= limit)
                return false;
            env.fastForwardBy(kStep);
        }
    };
}

} // namespace

// A panel that opens in steps (a bar grows, and a moment after it ends the panel fades in) is
// photographed open, not between the steps.
TEST(NRVScreenshotRun, APictureWaitsForTheLastStepOfAChainedAnimation)
{
    platform::TestEnvironment env;
    auto window = std::make_shared<platform::Window>(Rect { 0, 0, 320, 480 });
    window->setBackgroundColor(Color::blackColor());
    window->makeKeyAndVisible();
    auto panel = std::make_shared<View>(Rect { 20, 200, 280, 120 });
    panel->setBackgroundColor(Color::whiteColor());
    panel->setAlpha(0);
    auto bar = std::make_shared<View>(Rect { 20, 200, 0, 20 });
    bar->setBackgroundColor(Color::grayColor());
    window->addSubview(panel);
    window->addSubview(bar);
    env.runUntilIdle();

    View::animateWithDurationAnimationsCompletion(
        0.6, [bar] { bar->setFrame({ 20, 200, 280, 120 }); },
        [panel, bar](bool) {
            platform::DispatchQueue::main()->after(0.02, [panel, bar] {
                View::animateWithDurationAnimations(0.3, [panel, bar] {
                    panel->setAlpha(1);
                    bar->setAlpha(0);
                });
            });
        });

    platform::ScreenDriver driver(window);
    std::vector<std::string> log;
    NRVScreenshotRun run(driver, env.sandbox(), pumpOf(env), [&log](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(run.screenshot("panel"));
    EXPECT_FLOAT_EQ(panel->layer()->presentationOpacity(), 1);
    EXPECT_FLOAT_EQ(bar->layer()->presentationOpacity(), 0);
    auto picture = platform::Image::imageWithContentsOfFile(env.sandbox() / "01-panel.png");
    ASSERT_TRUE(picture);
    double scale = picture->pixelBuffer().width / 320.0;
    auto middle = picture->pixelBuffer().rgbaAt(static_cast<int>(160 * scale), static_cast<int>(260 * scale));
    EXPECT_EQ(middle.red, 255);
    EXPECT_EQ(middle.green, 255);
    for (const auto& line : log)
        EXPECT_EQ(line.find("during them"), std::string::npos) << line;
}

// Work that drags the run's clock ahead (as a busy machine does) changes neither picture: an endless
// marquee is shown at its set point, and a loop of frames waited for on its newest frame.
TEST(NRVScreenshotRun, EndlessAnimationsArePhotographedAtOnePointHoweverFarWorkDraggedTheClock)
{
    const Color frames[] = { Color::redColor(), Color::greenColor(), Color::blueColor(), Color(1, 1, 0, 1) };
    auto pictureAfterDrag = [&](double drag) {
        platform::TestEnvironment env;
        auto window = std::make_shared<platform::Window>(Rect { 0, 0, 320, 480 });
        window->setBackgroundColor(Color::blackColor());
        window->makeKeyAndVisible();
        auto marquee = std::make_shared<View>(Rect { 180, 20, 600, 20 });
        marquee->setBackgroundColor(Color::whiteColor());
        window->addSubview(marquee);
        auto loop = std::make_shared<View>(Rect { 20, 100, 280, 200 });
        loop->setBackgroundColor(frames[0]);
        window->addSubview(loop);
        env.runUntilIdle();
        View::animateWithDurationDelayOptionsAnimationsCompletion(
            15, 0, platform::ViewAnimationOptionCurveLinear | platform::ViewAnimationOptionRepeat,
            [&] {
                marquee->setFrame({ -600, 20, 600, 20 });
            },
            nullptr);
        // Frame 0 is the newest: it shows first, then the oldest to the newest again.
        int shown = 0;
        auto timer = platform::Timer::scheduledTimer(0.35, true, [&](platform::Timer&) {
            shown = (shown + static_cast<int>(std::size(frames)) - 1) % static_cast<int>(std::size(frames));
            loop->setBackgroundColor(frames[shown]);
        });
        platform::DispatchQueue::main()->after(0.2, [&env, drag] { env.clock().advance(drag); });

        platform::ScreenDriver driver(window);
        NRVScreenshotRun run(driver, env.sandbox(), pumpOf(env), [](const std::string&) {});
        EXPECT_TRUE(run.screenshot("loop", [&] { return shown == 0; }));
        timer->invalidate();
        auto picture = platform::Image::imageWithContentsOfFile(env.sandbox() / "01-loop.png");
        return picture ? picture->pixelBuffer().pixels : platform::PixelBuffer::Words {};
    };
    auto idle = pictureAfterDrag(0);
    ASSERT_FALSE(idle.empty());
    for (double drag : { 0.37, 1.9, 7.3 }) {
        SCOPED_TRACE(drag);
        EXPECT_TRUE(pictureAfterDrag(drag) == idle);
    }
}
