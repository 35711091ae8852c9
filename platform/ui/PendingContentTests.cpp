#include "platform/ui/PendingContent.h"

#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace platform;

namespace {

struct PendingWindowFixture {
    TestEnvironment env;
    std::shared_ptr<Window> window { std::make_shared<Window>(Rect(0, 0, 320, 568)) };
    ScreenDriver driver { window };

    std::shared_ptr<View> addView(const std::shared_ptr<View>& parent)
    {
        auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
        parent->addSubview(view);
        return view;
    }
};

TEST(PendingContent, CountsOnlyWhatAViewShownOnTheWindowWaitsFor)
{
    struct Case {
        const char* name;
        // Changes the waiting view or its token after the item began; answers whether it still counts.
        std::function<bool(PendingWindowFixture&, std::shared_ptr<View>&, PendingContent::Token&)> change;
    } cases[] = {
        { "shown on the window", [](auto&, auto&, auto&) { return true; } },
        { "below a hidden view",
            [](auto&, auto& view, auto&) {
                view->superview()->setHidden(true);
                return false;
            } },
        { "hidden itself",
            [](auto&, auto& view, auto&) {
                view->setHidden(true);
                return false;
            } },
        { "taken off the window",
            [](auto&, auto& view, auto&) {
                view->removeFromSuperview();
                return false;
            } },
        { "on another window",
            [](auto&, auto& view, auto&) {
                auto other = std::make_shared<Window>(Rect(0, 0, 320, 568));
                other->addSubview(view);
                return false;
            } },
        { "gone, its token kept",
            [](auto&, auto& view, auto&) {
                view->removeFromSuperview();
                view.reset();
                return false;
            } },
        { "its token reset",
            [](auto&, auto&, auto& token) {
                token.reset();
                return false;
            } },
    };
    size_t before = PendingContent::countForTesting();
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PendingWindowFixture fixture;
        auto view = fixture.addView(fixture.addView(fixture.window));
        auto token = PendingContent::begin(view, "the picture of a test");
        bool counts = testCase.change(fixture, view, token);
        auto expected = counts ? std::vector<std::string> { "the picture of a test" } : std::vector<std::string> {};
        EXPECT_EQ(PendingContent::itemsShownOn(*fixture.window), expected);
        EXPECT_EQ(fixture.driver.unsettledContent(), expected);
    }
    EXPECT_EQ(PendingContent::countForTesting(), before);
}

TEST(PendingContent, ATokenEndsItsItemOnceWhereverItGoes)
{
    PendingWindowFixture fixture;
    size_t before = PendingContent::countForTesting();
    auto view = fixture.addView(fixture.window);
    EXPECT_FALSE(PendingContent::begin(std::shared_ptr<View>(), "nothing to show it"));

    auto first = PendingContent::begin(view, "first");
    auto moved = std::move(first);
    EXPECT_FALSE(first);
    first.reset();
    EXPECT_EQ(PendingContent::itemsShownOn(*fixture.window), std::vector<std::string> { "first" });

    // Assigned over, the item it held ends; the one moved in stays.
    moved = PendingContent::begin(view, "second");
    EXPECT_EQ(PendingContent::itemsShownOn(*fixture.window), std::vector<std::string> { "second" });

    // Ended on another thread, as a tile that arrives on a worker.
    std::thread([token = std::move(moved)]() mutable { token.reset(); }).join();
    EXPECT_TRUE(PendingContent::itemsShownOn(*fixture.window).empty());
    EXPECT_EQ(PendingContent::countForTesting(), before);
}

TEST(PendingContent, TheNextStepOfAnAnimationChainKeepsTheWindowUnsettled)
{
    PendingWindowFixture fixture;
    auto panel = fixture.addView(fixture.window);
    bool filled = false;
    View::animateWithDurationAnimationsCompletion(
        0.3, [&] { panel->setAlpha(0.5); },
        [&](bool) {
            View::animateWithDurationAnimationsCompletion(
                0.3, [&] { panel->setAlpha(1); }, [&](bool) { filled = true; });
        });
    EXPECT_FALSE(fixture.driver.unsettledContent().empty());
    // The first step's time is over but its completion, which starts the next, has not run: the
    // layer shows no animation, and the window is still not settled.
    fixture.env.advanceClock(0.4);
    EXPECT_TRUE(panel->layer()->animationKeys().empty());
    EXPECT_EQ(fixture.driver.unsettledContent(), std::vector<std::string> { "the completion of an animation of View" });
    fixture.env.runUntilIdle();
    EXPECT_FALSE(panel->layer()->animationKeys().empty());
    fixture.env.fastForwardUntilNoTasksRemain();
    EXPECT_TRUE(filled);
    EXPECT_TRUE(fixture.driver.unsettledContent().empty());
}

TEST(PendingContent, ASpinnerOnTheWindowIsLoadingUntilItStops)
{
    PendingWindowFixture fixture;
    size_t before = PendingContent::countForTesting();
    auto spinner = std::make_shared<ActivityIndicatorView>(Rect(0, 0, 20, 20));
    fixture.window->addSubview(spinner);
    spinner->startAnimating();
    spinner->startAnimating();
    EXPECT_EQ(fixture.driver.unsettledContent(), std::vector<std::string> { "a spinner" });
    // Shown while stopped, it loads nothing.
    spinner->setHidesWhenStopped(false);
    spinner->stopAnimating();
    EXPECT_TRUE(fixture.driver.unsettledContent().empty());
    spinner->startAnimating();
    spinner.reset();
    fixture.window->subviews().front()->removeFromSuperview();
    EXPECT_EQ(PendingContent::countForTesting(), before);
}

} // namespace
