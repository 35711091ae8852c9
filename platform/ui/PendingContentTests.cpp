#include "platform/ui/PendingContent.h"

#include "platform/graphics/Color.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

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

    // An opaque page filling a container of 400 x 400 points at the window's corner, which the
    // transform then moves about its centre.
    void addOpaquePageInContainer(const AffineTransform& transform)
    {
        auto container = std::make_shared<View>(Rect(0, 0, 400, 400));
        window->addSubview(container);
        auto page = std::make_shared<View>(Rect(0, 0, 400, 400));
        page->setBackgroundColor(Color::whiteColor());
        container->addSubview(page);
        container->setTransform(transform);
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
        { "below a view that is wholly transparent",
            [](auto&, auto& view, auto&) {
                view->superview()->setAlpha(0);
                return false;
            } },
        { "outside the window",
            [](auto&, auto& view, auto&) {
                view->superview()->setFrame(Rect(320, 0, 100, 100));
                return false;
            } },
        { "partly outside the window",
            [](auto&, auto& view, auto&) {
                view->superview()->setFrame(Rect(300, 550, 100, 100));
                return true;
            } },
        { "clipped away by a view between",
            [](auto&, auto& view, auto&) {
                view->superview()->setClipsToBounds(true);
                view->setFrame(Rect(100, 0, 100, 100));
                return false;
            } },
        { "outside a view between that does not clip",
            [](auto&, auto& view, auto&) {
                view->setFrame(Rect(100, 0, 100, 100));
                return true;
            } },
        { "covered whole by an opaque view laid over it",
            [](auto& fixture, auto&, auto&) {
                auto popup = fixture.addView(fixture.window);
                popup->setFrame(Rect(0, 0, 320, 500));
                popup->setBackgroundColor(Color::whiteColor());
                return false;
            } },
        { "covered by a clear view whose opaque content covers it",
            [](auto& fixture, auto&, auto&) {
                auto popup = fixture.addView(fixture.window);
                popup->setFrame(Rect(0, 0, 320, 568));
                auto page = fixture.addView(popup);
                page->setFrame(Rect(0, 0, 320, 300));
                page->setBackgroundColor(Color::blackColor());
                return false;
            } },
        { "under an opaque view that covers only part of it",
            [](auto& fixture, auto&, auto&) {
                auto banner = fixture.addView(fixture.window);
                banner->setFrame(Rect(0, 0, 320, 50));
                banner->setBackgroundColor(Color::whiteColor());
                return true;
            } },
        { "under a view that lets it through",
            [](auto& fixture, auto&, auto&) {
                struct Over {
                    const char* name;
                    std::function<void(View&)> look;
                };
                for (auto& over : { Over { "see-through", [](View& v) { v.setBackgroundColor(Color(1, 1, 1, 0.5)); } },
                         Over { "faded", [](View& v) { v.setAlpha(0.5); } },
                         Over { "hidden", [](View& v) { v.setHidden(true); } },
                         Over { "rounded", [](View& v) { v.layer()->setCornerRadius(8); } } }) {
                    auto cover = fixture.addView(fixture.window);
                    cover->setFrame(Rect(0, 0, 320, 568));
                    cover->setBackgroundColor(Color::whiteColor());
                    over.look(*cover);
                }
                return true;
            } },
        { "over a later opaque view that its z position draws below it",
            [](auto& fixture, auto& view, auto&) {
                auto popup = fixture.addView(fixture.window);
                popup->setFrame(Rect(0, 0, 320, 500));
                popup->setBackgroundColor(Color::whiteColor());
                view->superview()->layer()->setZPosition(1);
                return true;
            } },
        { "under an earlier opaque view that its z position draws over it",
            [](auto& fixture, auto&, auto&) {
                auto cover = std::make_shared<View>(Rect(0, 0, 320, 568));
                cover->setBackgroundColor(Color::whiteColor());
                fixture.window->insertSubviewAtIndex(cover, 0);
                cover->layer()->setZPosition(1);
                return false;
            } },
        { "under an opaque view turned an eighth, whose box on the window holds it",
            [](auto& fixture, auto&, auto&) {
                auto turned = fixture.addView(fixture.window);
                turned->setTransform(AffineTransform::rotation(M_PI_4));
                fixture.addView(turned)->setBackgroundColor(Color::whiteColor());
                return true;
            } },
        { "in a view turned an eighth, beside an opaque sibling whose box on the window holds it",
            [](auto& fixture, auto& view, auto&) {
                view->superview()->setTransform(AffineTransform::rotation(M_PI_4));
                view->setFrame(Rect(45, 45, 10, 10));
                auto band = fixture.addView(view->superview());
                band->setFrame(Rect(0, 0, 100, 40));
                band->setBackgroundColor(Color::whiteColor());
                return true;
            } },
        { "under an opaque view in a container scaled up",
            [](auto& fixture, auto&, auto&) {
                fixture.addOpaquePageInContainer(AffineTransform::scaling(2, 2));
                return false;
            } },
        { "under an opaque view in a container turned a quarter",
            [](auto& fixture, auto&, auto&) {
                fixture.addOpaquePageInContainer(AffineTransform::rotation(M_PI_2));
                return false;
            } },
        { "over an opaque view laid before it",
            [](auto& fixture, auto& view, auto&) {
                auto backdrop = std::make_shared<View>(Rect(0, 0, 320, 568));
                backdrop->setBackgroundColor(Color::whiteColor());
                fixture.window->insertSubviewAtIndex(backdrop, 0);
                view->superview()->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
                return true;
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

// A screen presented over the window's content covers what the content still loads; dismissed,
// the content is waited for again.
TEST(PendingContent, AScreenPresentedOverAViewCoversWhatItWaitsFor)
{
    PendingWindowFixture fixture;
    auto root = std::make_shared<ViewController>();
    fixture.window->setRootViewController(root);
    auto thumbnail = fixture.addView(root->view());
    auto token = PendingContent::begin(thumbnail, "the thumbnail under a screen");
    auto search = std::make_shared<ViewController>();
    search->view()->setBackgroundColor(Color::whiteColor());
    auto searchPicture = fixture.addView(search->view());
    auto searchToken = PendingContent::begin(searchPicture, "the picture on the screen");

    root->presentViewControllerAnimatedCompletion(search, false);
    fixture.env.runUntilIdle();
    ASSERT_TRUE(search->view()->isDescendantOfView(fixture.window.get()));
    std::vector<std::string> onTop { "the picture on the screen" };
    EXPECT_EQ(PendingContent::itemsShownOn(*fixture.window), onTop);
    EXPECT_EQ(fixture.driver.unsettledContent(), onTop);

    search->dismissViewControllerAnimatedCompletion(false);
    fixture.env.runUntilIdle();
    EXPECT_EQ(
        PendingContent::itemsShownOn(*fixture.window), std::vector<std::string> { "the thumbnail under a screen" });
}

// An item keeps its identifier while it is begun, so a caller can tell it from one begun later with
// the same name.
TEST(PendingContent, AnItemIsKnownByItsIdentifier)
{
    PendingWindowFixture fixture;
    auto view = fixture.addView(fixture.window);
    auto first = PendingContent::begin(view, "a tile");
    auto second = PendingContent::begin(view, "a tile");
    auto shown = PendingContent::shownItemsOn(*fixture.window);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].identifier, 0u);
    EXPECT_NE(shown[0].identifier, shown[1].identifier);
    EXPECT_EQ(PendingContent::shownItemsOn(*fixture.window)[1].identifier, shown[1].identifier);
    first.reset();
    auto third = PendingContent::begin(view, "a tile");
    auto later = fixture.driver.unsettledItems();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].pendingIdentifier, shown[1].identifier);
    EXPECT_NE(later[1].pendingIdentifier, shown[0].identifier);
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

// A wait for the window's content hears an item begin, end, or its own work move; the work of the
// step that began an item is heard only while the item has no work of its own, and nothing an item
// of a view that does not show does.
TEST(PendingContent, AWaitForTheShownContentHearsOnlyItsItemsWork)
{
    PendingWindowFixture fixture;
    auto shownView = fixture.addView(fixture.window);
    auto hiddenView = fixture.addView(fixture.window);
    hiddenView->setHidden(true);
    PendingContent::ShownMoves lastMove(fixture.window);
    Progress::Activity step;
    std::optional<PendingContent::Token> shown;
    PendingContent::Token hidden;
    {
        Progress::Scope scope(step.identifier());
        shown = PendingContent::begin(shownView, "the picture");
        hidden = PendingContent::begin(hiddenView, "a hidden picture");
    }
    auto last = lastMove().lastMovedAt;
    // Each move comes a second after the one before, on the test's clock; a wait hears a later one.
    auto moved = [&] {
        auto now = lastMove().lastMovedAt;
        fixture.env.fastForwardBy(1);
        bool isLater = now > last;
        last = std::max(last, now);
        return isLater;
    };
    EXPECT_FALSE(moved());
    Progress::note(step.identifier());
    EXPECT_TRUE(moved()) << "the step that began the item moved, and the item has no work of its own";
    Progress::note(hidden.workActivity());
    EXPECT_FALSE(moved()) << "a hidden view's item moved";
    // From here on its loader runs the item's work in the item's own activity.
    auto work = shown->workActivity();
    Progress::note(step.identifier());
    EXPECT_FALSE(moved()) << "the step moved, but the item runs its own work";
    Progress::note(work);
    EXPECT_TRUE(moved()) << "the item's own work moved";
    shown.reset();
    EXPECT_TRUE(moved()) << "the item ended";
    Progress::note(work);
    EXPECT_FALSE(moved()) << "the work of an ended item";

    // An item is on its way while it is begun, unless its own work has all ended and the last of it
    // failed; an item that ends as failed is no move.
    auto failing = PendingContent::begin(shownView, "a picture that fails");
    EXPECT_TRUE(moved()) << "an item began";
    EXPECT_EQ(lastMove().onItsWay, 1u);
    Progress::Work(failing.workActivity()).failed();
    EXPECT_TRUE(lastMove().hasEndedInFailure());
    EXPECT_FALSE(moved()) << "the item's work failed";
    failing.fail("timed out");
    EXPECT_FALSE(moved()) << "the item ended as failed";

    // An item heard through the step that began it is on its way until that step's work has all
    // ended, the last of it failed (a spinner left spinning after its request failed).
    Progress::Activity failedStep;
    std::optional<PendingContent::Token> spinner;
    {
        Progress::Scope scope(failedStep.identifier());
        spinner = PendingContent::begin(shownView, "a spinner");
    }
    EXPECT_EQ(lastMove().onItsWay, 1u);
    Progress::Work(failedStep.identifier()).failed();
    EXPECT_EQ(lastMove().onItsWay, 0u);
    spinner.reset();

    // An item whose work was started before it began, in an activity its starter keeps (a request
    // several screens wait for), is heard through that activity, however long the item outlives it.
    auto shared = std::make_shared<Progress::Activity>();
    Progress::Work request(shared->identifier());
    auto rows = PendingContent::begin(shownView, "rows that come with a shared request");
    rows.hearWorkOf(shared);
    shared.reset();
    EXPECT_TRUE(moved()) << "an item began";
    EXPECT_EQ(lastMove().onItsWay, 1u);
    request.failed();
    EXPECT_TRUE(lastMove().hasEndedInFailure()) << "the shared request failed";
}

// Content that did not come is no longer waited for but kept, under its identifier, as what its view
// lacks, for as long as that view shows the lack.
TEST(PendingContent, AFailedItemIsWhatItsViewLacksUntilItIsAskedForAgain)
{
    struct Case {
        const char* name;
        // Changes what the failed item's view shows; answers whether the item is still what it lacks.
        std::function<bool(PendingWindowFixture&, std::shared_ptr<View>&)> change;
    } cases[] = {
        { "as it was", [](auto&, auto&) { return true; } },
        { "hidden",
            [](auto&, auto& view) {
                view->setHidden(true);
                return false;
            } },
        { "asked for again",
            [](auto& f, auto& view) {
                // Waited for anew, and no longer failed meanwhile.
                auto again = PendingContent::begin(view, "the picture");
                EXPECT_EQ(PendingContent::itemsShownOn(*f.window), std::vector<std::string> { "the picture" });
                return false;
            } },
        { "another picture asked for",
            [](auto&, auto& view) {
                auto other = PendingContent::begin(view, "another picture");
                return true;
            } },
        { "its content came",
            [](auto&, auto& view) {
                PendingContent::contentCame(*view, "the picture");
                return false;
            } },
        { "another picture came",
            [](auto& f, auto& view) {
                PendingContent::contentCame(*view, "another picture");
                auto other = f.addView(f.window);
                PendingContent::contentCame(*other, "the picture");
                return true;
            } },
        { "its failures forgotten",
            [](auto&, auto& view) {
                PendingContent::forgetFailuresOf(*view);
                return false;
            } },
        { "gone",
            [](auto&, auto& view) {
                view->removeFromSuperview();
                view.reset();
                return false;
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        PendingWindowFixture fixture;
        auto view = fixture.addView(fixture.window);
        auto token = PendingContent::begin(view, "the picture");
        auto identifier = PendingContent::shownItemsOn(*fixture.window).at(0).identifier;
        // Failed on another thread, as a fetch's answer is read on a worker.
        std::thread([&token] { token.fail("status 404"); }).join();
        EXPECT_FALSE(token);
        EXPECT_TRUE(fixture.driver.unsettledItems().empty());
        token.reset();
        bool lacks = c.change(fixture, view);
        auto failed = PendingContent::failedItemsShownOn(*fixture.window);
        if (lacks) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].identifier, identifier);
            EXPECT_EQ(failed[0].what, "the picture");
            EXPECT_EQ(failed[0].why, "status 404");
        } else {
            EXPECT_TRUE(failed.empty());
        }
        if (view)
            view->removeFromSuperview();
        view.reset();
        EXPECT_EQ(PendingContent::failedCountForTesting(), 0u);
    }
}

// Two loads of the same content: one fails, the other brings it after all. However the content
// comes, through an item ending or reported on its own, the view no longer lacks it; an item that
// fails does not take the failure of other content with it.
TEST(PendingContent, ContentThatCameAfterItsFailureIsNoLongerWhatItsViewLacks)
{
    PendingWindowFixture fixture;
    auto view = fixture.addView(fixture.window);
    auto first = PendingContent::begin(view, "the picture");
    auto second = PendingContent::begin(view, "the picture");
    auto other = PendingContent::begin(view, "another picture");
    first.fail("timed out");
    other.fail("status 404");
    ASSERT_EQ(PendingContent::failedItemsShownOn(*fixture.window).size(), 2u);
    // Its answer is read on another thread, as a fetch's is.
    std::thread([&second] { second.reset(); }).join();
    auto failed = PendingContent::failedItemsShownOn(*fixture.window);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].what, "another picture");

    // A name too long for a log line is known by its capped form either way.
    std::string longName(400, 'x');
    PendingContent::begin(view, longName).fail("timed out");
    PendingContent::contentCame(*view, longName);
    EXPECT_EQ(PendingContent::failedItemsShownOn(*fixture.window).size(), 1u);
    view->removeFromSuperview();
    view.reset();
    EXPECT_EQ(PendingContent::failedCountForTesting(), 0u);
}

TEST(PendingContent, OnlyTheLatestFailuresAreKept)
{
    PendingWindowFixture fixture;
    size_t before = PendingContent::countForTesting();
    auto view = fixture.addView(fixture.window);
    size_t extra = 5;
    for (size_t index = 0; index < PendingContent::kFailedItemLimit + extra; ++index)
        PendingContent::begin(view, "the map tile " + std::to_string(index)).fail("no tile came");
    auto failed = PendingContent::failedItemsShownOn(*fixture.window);
    ASSERT_EQ(failed.size(), PendingContent::kFailedItemLimit);
    EXPECT_EQ(failed.front().what, "the map tile " + std::to_string(extra));
    EXPECT_EQ(PendingContent::countForTesting(), before);
    // A token that ended before fails nothing.
    PendingContent::Token ended;
    ended.fail("late");
    view->removeFromSuperview();
    view.reset();
    EXPECT_EQ(PendingContent::failedCountForTesting(), 0u);
}
