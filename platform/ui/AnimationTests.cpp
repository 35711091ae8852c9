/*
 * Runs view animations and transitions on a test clock and checks three sides of them: the model
 * values, which change at once, the presentation values, which follow the clock, and the
 * completions with their time and flag. Most tests start an animation block, move the clock and
 * then compare the layer with a position worked out by hand. Others hold an animation at a fixed
 * point, or check touches and subview order. Moving the clock and running due tasks are separate
 * steps in some tests, and the order of the two matters there.
 */
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;

namespace {

// Records the clock time and the finished flag of each completion.
struct Completions {
    std::vector<std::pair<TimeInterval, bool>> calls;
    View::CompletionBlock block(TestEnvironment& env)
    {
        // Captures this object and the environment by reference, so both must outlive the
        // animations that use the block.
        return [this, &env](bool finished) { calls.emplace_back(env.clock().monotonicNow(), finished); };
    }
};

std::shared_ptr<View> makeView(Rect frame = { 0, 0, 100, 100 }) { return std::make_shared<View>(frame); }

} // namespace

TEST(Animation, ModelChangesAtOnceAndCompletionRunsAtTheEndTime)
{
    TestEnvironment env;
    auto view = makeView();
    Completions done;
    TimeInterval start = env.clock().monotonicNow();
    View::animateWithDurationAnimationsCompletion(
        0.33,
        [&] {
            view->setAlpha(0);
            view->setFrame({ 0, 100, 100, 100 });
        },
        done.block(env));
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), Rect(0, 100, 100, 100));
    auto opacity = view->layer()->animationForKey("opacity");
    ASSERT_TRUE(opacity);
    EXPECT_DOUBLE_EQ(opacity->duration, 0.33);
    // The new frame keeps its 100 x 100 size, so the move animates the position and adds no key
    // for the size.
    EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string> { "opacity", "position" }));

    env.fastForwardBy(0.3);
    EXPECT_TRUE(done.calls.empty());
    // 0.3 s of 0.33 s is about 0.91 of the pass, and the default curve is slowing down there, so
    // the opacity is close to 0 but not yet at it.
    EXPECT_GT(view->layer()->presentationOpacity(), 0);
    EXPECT_LT(view->layer()->presentationOpacity(), 0.2);
    env.fastForwardBy(0.1);
    ASSERT_EQ(done.calls.size(), 1u);
    // The clock has gone on to 0.4 s, yet the completion saw 0.33 s: fast-forwarding runs a timer
    // at its due time, not at the end of the leap.
    EXPECT_NEAR(done.calls[0].first - start, 0.33, 1e-9);
    EXPECT_TRUE(done.calls[0].second);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    EXPECT_EQ(view->layer()->presentationOpacity(), 0);
}

TEST(Animation, NothingToAnimateCompletesAtTheNextTurn)
{
    TestEnvironment env;
    auto view = makeView();
    Completions done;
    // Three ways to animate nothing: no duration, an empty block, and a value that is already set.
    // The last depends on the first having left the alpha at 0.5.
    View::animateWithDurationAnimationsCompletion(
        0, [&] { view->setAlpha(0.5); }, done.block(env));
    View::animateWithDurationAnimationsCompletion(
        0.5, [] {}, done.block(env));
    View::animateWithDurationAnimationsCompletion(
        0.5, [&] { view->setAlpha(0.5); }, done.block(env)); // no change
    EXPECT_TRUE(done.calls.empty());
    env.runUntilIdle();
    ASSERT_EQ(done.calls.size(), 3u);
    for (auto& call : done.calls)
        EXPECT_TRUE(call.second);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST(Animation, RemovalEndsUnfinishedAndARepeatingMarqueeNeverEndsAlone)
{
    TestEnvironment env;
    auto label = makeView({ 320, 0, 600, 20 });
    Completions done;
    double passTime = 15 + 5 * 1;
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        passTime, 0,
        ViewAnimationOptionCurveLinear | ViewAnimationOptionRepeat | ViewAnimationOptionAllowUserInteraction,
        [&] {
            label->setFrame({ -600, 0, 600, 20 });
        },
        done.block(env));
    auto marquee = label->layer()->animationForKey("position");
    ASSERT_TRUE(marquee);
    EXPECT_EQ(marquee->duration, 20);
    EXPECT_TRUE(marquee->repeatsForever());
    EXPECT_EQ(marquee->curve, AnimationCurve::Linear);
    env.fastForwardBy(10);
    // Half of a 20 s pass over 920 points: 320 - 460 = -140.
    EXPECT_NEAR(label->layer()->presentationFrame().x(), -140, 1e-6);
    // Thirty more passes go by. The group's end is infinite, so commit armed no timer that could
    // complete it.
    env.fastForwardBy(600);
    EXPECT_TRUE(done.calls.empty());
    EXPECT_FALSE(label->layer()->blocksUserInteraction());

    label->layer()->removeAllAnimations();
    // Removal posts the completion to the main queue, so nothing has run until the queue gets its
    // turn.
    EXPECT_TRUE(done.calls.empty());
    env.runUntilIdle();
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_FALSE(done.calls[0].second);
    // With the animation gone, the layer shows the model frame that was set when the block ran.
    EXPECT_EQ(label->layer()->presentationFrame(), label->frame());
}

// A picture taken while a point is held shows an endless marquee at that moment of its pass, however
// far the clock has gone; what ends, or has not begun, shows as at the clock's time.
TEST(Animation, AHeldPointShowsAnEndlessAnimationAtOneMomentOfItsPass)
{
    TestEnvironment env;
    auto marquee = makeView({ 320, 0, 600, 20 });
    auto waiting = makeView({ 320, 40, 600, 20 });
    auto fading = makeView();
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        20, 0, ViewAnimationOptionCurveLinear | ViewAnimationOptionRepeat,
        [&] {
            marquee->setFrame({ -600, 0, 600, 20 });
        },
        nullptr);
    // The 500 s delay outlasts the loop below, whose leaps add up to 160.61 s, so this one is
    // still waiting at each check. The 400 s fade is likewise still running.
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        20, 500, ViewAnimationOptionCurveLinear | ViewAnimationOptionRepeat,
        [&] {
            waiting->setFrame({ -600, 40, 600, 20 });
        },
        nullptr);
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        400, 0, ViewAnimationOptionCurveLinear, [&] { fading->setAlpha(0); }, nullptr);

    // 3 s into a pass of 920 points in 20 s, wherever the clock stands in which pass.
    constexpr double kHeldX = 320 - 920 * 3.0 / 20;
    // The leaps add up: the clock stands at 0, 0.37, 7.37, 27.36 and 160.61 s, which covers the
    // first, second and ninth pass.
    for (double at : { 0.0, 0.37, 7.0, 19.99, 133.25 }) {
        SCOPED_TRACE(at);
        env.fastForwardBy(at);
        double elapsed = env.clock().monotonicNow() - marquee->layer()->animationForKey("position")->beginTime;
        // Read before the hold opens, as the values to compare with during and after it.
        double shownX = marquee->layer()->presentationFrame().x();
        float shownAlpha = fading->layer()->presentationOpacity();
        {
            RepeatingAnimationsHeld held(3);
            EXPECT_NEAR(marquee->layer()->presentationFrame().x(), kHeldX, 1e-6);
            // Its begin time lies ahead, so the hold passes it over and it shows its start value.
            EXPECT_EQ(waiting->layer()->presentationFrame().x(), 320);
            EXPECT_EQ(fading->layer()->presentationOpacity(), shownAlpha);
            {
                // The inner hold replaces the outer one, and 23 s wraps to 3 s in a 20 s pass, so
                // the same position is expected.
                RepeatingAnimationsHeld inner(23);
                EXPECT_NEAR(marquee->layer()->presentationFrame().x(), kHeldX, 1e-6);
            }
            EXPECT_NEAR(marquee->layer()->presentationFrame().x(), kHeldX, 1e-6);
        }
        // Exact equality is fair here: the clock did not move while the hold was open, so the same
        // sum is done again.
        EXPECT_EQ(marquee->layer()->presentationFrame().x(), shownX);
        EXPECT_NEAR(shownX, 320 - 920 * std::fmod(elapsed, 20) / 20, 1e-6);
    }
}

// A held group (a roll of names, started in one block) shows each of its animations a set time after
// it began, however far the clock has gone and even once a name began a moment late; other
// animations show as at the clock's time, and the hold ends with its scope.
TEST(Animation, AHeldGroupShowsItsAnimationsAtOneMomentOfTheirOwn)
{
    TestEnvironment env;
    auto first = makeView({ 0, -100, 100, 100 });
    auto late = makeView({ 0, -200, 100, 100 });
    auto other = makeView();
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        40, 0, ViewAnimationOptionCurveLinear,
        [&] {
            first->setFrame({ 0, 300, 100, 100 });
            // Moves the clock inside the block, so the two animations share a group but begin 0.5
            // s apart.
            env.clock().advance(0.5);
            late->setFrame({ 0, 200, 100, 100 });
        },
        nullptr);
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        40, 0, ViewAnimationOptionCurveLinear, [&] { other->setFrame({ 0, 400, 100, 100 }); }, nullptr);
    auto roll = first->layer()->animationForKey("position")->group;
    ASSERT_TRUE(roll);
    // Counted from the first animation's start, the checks fall at 0.5, 3.5, 15.5 and 35 s, before
    // its end at 40 s.
    for (double at : { 0.0, 3.0, 12.0, 19.5 }) {
        SCOPED_TRACE(at);
        env.fastForwardBy(at);
        double otherY = other->layer()->presentationFrame().y();
        {
            AnimationGroupHeld held(roll, 10);
            // Ten of 40 s is a quarter of the 400 points: the first view stands at 0 and the late
            // one at -100, both measured from their own begin times.
            EXPECT_NEAR(first->layer()->presentationFrame().y(), -100 + 400 * 10.0 / 40, 1e-9);
            EXPECT_NEAR(late->layer()->presentationFrame().y(), -200 + 400 * 10.0 / 40, 1e-9);
            EXPECT_EQ(other->layer()->presentationFrame().y(), otherY);
            {
                // A hold for endless animations leaves this group alone, since its animations end;
                // the group's own hold still applies.
                RepeatingAnimationsHeld endless(3);
                EXPECT_NEAR(first->layer()->presentationFrame().y(), 0, 1e-9);
            }
        }
        // The position is 0 just at 10 s, and none of the four checks falls there: unheld, the
        // view is at -95, -65, 55 and 250.
        EXPECT_NE(first->layer()->presentationFrame().y(), 0);
    }
}

// A roll held for a picture stays held however far the clock leaps before the picture, past the
// roll's end: while its end timer has not run yet, and, with its end deferred, once it has. The
// deferral holds the completion back; once it goes, the roll ends at the next turn, finished.
TEST(Animation, AHeldGroupStaysHeldPastItsEndWhileItsEndIsDeferred)
{
    TestEnvironment env;
    auto roll = makeView({ 0, -100, 100, 100 });
    Completions done;
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        40, 0, ViewAnimationOptionCurveLinear,
        [&] {
            roll->setFrame({ 0, 300, 100, 100 });
        },
        done.block(env));
    // This strong reference keeps the animation, and through it the group, within reach after the
    // layer has let go of them.
    auto animation = roll->layer()->animationForKey("position");
    ASSERT_TRUE(animation && animation->group);
    // The hold lasts for one reading, so the checks between calls see the unheld layer.
    auto heldY = [&] {
        AnimationGroupHeld held(animation->group, 10);
        return roll->layer()->presentationFrame().y();
    };
    constexpr double kAtTenSeconds = -100 + 400 * 10.0 / 40;
    {
        AnimationGroup::EndDeferral deferred(animation->group);
        // The clock leaps past the end with nothing run yet, then the end timer comes due.
        env.advanceClock(45);
        // The clock is at 45 s, past the end at 40 s, but the end timer has not run. The hold
        // answers 10 s after the begin time whatever the clock says.
        EXPECT_EQ(heldY(), kAtTenSeconds);
        // The end timer runs here; with a deferral open it just marks the end as due and leaves
        // the animation on its layer.
        env.runUntilIdle();
        EXPECT_EQ(heldY(), kAtTenSeconds);
        EXPECT_TRUE(done.calls.empty());
        EXPECT_EQ(roll->layer()->keptAnimationForKey("position"), animation);
        // Unheld, the roll shows as ended, and a screen waiting for its animations to end waits no more.
        EXPECT_EQ(roll->layer()->presentationFrame().y(), 300);
        EXPECT_FALSE(roll->layer()->hasAnimations());
    }
    // Closing the deferral posted the end to the main queue, so the completion still waits for the
    // next turn.
    EXPECT_TRUE(done.calls.empty());
    env.runUntilIdle();
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_TRUE(done.calls[0].second);
    EXPECT_FALSE(roll->layer()->keptAnimationForKey("position"));
    // The layer no longer has the animation, so a hold on its group changes nothing and the model
    // position shows.
    EXPECT_EQ(heldY(), 300);
}

TEST(Animation, ChainedNestedAndFromCurrentState)
{
    TestEnvironment env;
    auto view = makeView();
    std::vector<std::string> steps;
    TimeInterval start = env.clock().monotonicNow();
    // The second fade starts inside the first one's completion, which runs at the end time itself,
    // so the steps fall at 0.5 s and 0.5 + 0.3 = 0.8 s.
    View::animateWithDurationAnimationsCompletion(
        0.5, [&] { view->setAlpha(0); },
        [&](bool) {
            steps.push_back("fade out " + std::to_string(env.clock().monotonicNow() - start));
            View::animateWithDurationAnimationsCompletion(
                0.3, [&] { view->setAlpha(1); },
                [&](bool) { steps.push_back("fade in " + std::to_string(env.clock().monotonicNow() - start)); });
        });
    env.fastForwardUntilNoTasksRemain();
    EXPECT_EQ(steps, (std::vector<std::string> { "fade out 0.500000", "fade in 0.800000" }));

    // An inner block takes the outer duration unless it overrides it.
    auto other = makeView();
    // Both views stand at alpha 1 here, the first because its chain faded back in; an unchanged
    // alpha would leave no animation to inspect.
    View::animateWithDurationAnimations(0.6, [&] {
        View::animateWithDurationAnimations(0.2, [&] { view->setAlpha(0.2); });
        View::animateWithDurationDelayOptionsAnimationsCompletion(
            0.2, 0, ViewAnimationOptionOverrideInheritedDuration, [&] { other->setAlpha(0.2); }, nullptr);
    });
    EXPECT_EQ(view->layer()->animationForKey("opacity")->duration, 0.6);
    EXPECT_EQ(other->layer()->animationForKey("opacity")->duration, 0.2);

    // Halfway through (linear), a new animation from the current state starts where the view is.
    env.fastForwardUntilNoTasksRemain();
    // Set outside a block, so the alpha goes back to 1 without an animation and the fade below has
    // its full range.
    view->setAlpha(1);
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        1, 0, ViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, nullptr);
    env.fastForwardBy(0.5);
    Completions done;
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        0.3, 0, ViewAnimationOptionBeginFromCurrentState, [&] { view->setAlpha(1); }, done.block(env));
    auto resumed = view->layer()->animationForKey("opacity");
    // The model alpha was already 0 when this block ran, so 0.5 must come from what was on screen
    // halfway through the linear fade.
    EXPECT_NEAR(std::get<double>(resumed->fromValue), 0.5, 1e-6);
    env.fastForwardUntilNoTasksRemain();
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_TRUE(done.calls[0].second);
}

TEST(Animation, AnimatedViewsIgnoreTouchesUnlessAllowed)
{
    TestEnvironment env;
    auto root = makeView({ 0, 0, 320, 480 });
    auto panel = makeView({ 0, 0, 320, 200 });
    root->addSubview(panel);
    View::animateWithDurationAnimations(0.3, [&] { panel->setFrame({ 0, 10, 320, 200 }); });
    // The point lies inside the panel, but a moving panel takes no touches, so the hit falls to
    // the view behind it.
    EXPECT_EQ(root->hitTest({ 50, 50 }), root);
    env.fastForwardBy(0.3);
    EXPECT_EQ(root->hitTest({ 50, 50 }), panel);
    View::animateWithDurationDelayOptionsAnimationsCompletion(
        0.3, 0, ViewAnimationOptionAllowUserInteraction,
        [&] {
            panel->setFrame({ 0, 0, 320, 200 });
        },
        nullptr);
    // The panel is moving again, and the option alone lets it take the touch.
    EXPECT_EQ(root->hitTest({ 50, 50 }), panel);
}

TEST(Transition, FromViewToViewSwapsInTheContainer)
{
    TestEnvironment env;
    auto container = makeView();
    auto front = makeView();
    auto back = makeView();
    auto above = makeView();
    container->addSubview(front);
    container->addSubview(above);
    Completions done;
    View::transitionFromViewToViewDurationOptionsCompletion(
        front, back, 1.0, ViewAnimationOptionTransitionFlipFromLeft, done.block(env));
    // The new view takes the old one's place in the order, below the view that was above it;
    // adding it at the end would cover that view.
    EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>> { back, above }));
    EXPECT_EQ(front->superview(), nullptr);
    // The transition runs on the container, since the view it starts from has left the hierarchy
    // by now.
    auto transition = container->layer()->animationForKey("transition");
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->transition, TransitionType::FlipFromLeft);
    EXPECT_EQ(transition->duration, 1.0);
    // One millisecond short of the end, to show that the completion does not come early.
    env.fastForwardBy(0.999);
    EXPECT_TRUE(done.calls.empty());
    env.fastForwardBy(0.001);
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_TRUE(done.calls[0].second);

    // With this option the two views swap their hidden flags, and the view to show must come out
    // unhidden.
    View::transitionFromViewToViewDurationOptionsCompletion(back, front, 0.5,
        ViewAnimationOptionTransitionFlipFromRight | ViewAnimationOptionShowHideTransitionViews, nullptr);
    EXPECT_TRUE(back->isHidden());
    EXPECT_FALSE(front->isHidden());
}

TEST(Transition, OnOneViewChangesItsSubviewsAtOnceWithoutPropertyAnimations)
{
    TestEnvironment env;
    auto container = makeView();
    auto oldIcon = makeView({ 0, 0, 10, 10 });
    auto newIcon = makeView({ 0, 0, 10, 10 });
    container->addSubview(oldIcon);
    Completions done;
    View::transitionWithViewDurationOptionsAnimationsCompletion(
        container, 0.33, ViewAnimationOptionTransitionFlipFromRight,
        [&] {
            oldIcon->removeFromSuperview();
            container->addSubview(newIcon);
            // In a plain animation block this change would add an opacity animation; inside a
            // transition it must apply at once.
            newIcon->setAlpha(0.5);
        },
        done.block(env));
    EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>> { newIcon }));
    EXPECT_TRUE(newIcon->layer()->animationKeys().empty());
    EXPECT_EQ(container->layer()->animationForKey("transition")->transition, TransitionType::FlipFromRight);
    // Moves exactly to the end time, which is enough for the timer to run and clear the transition
    // from the container.
    env.fastForwardBy(0.33);
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_TRUE(container->layer()->animationKeys().empty());
}
