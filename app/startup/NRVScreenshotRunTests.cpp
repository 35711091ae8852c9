#include "app/startup/NRVScreenshotRun.h"

#include "app/startup/NRVScreenshotRunTestSupport.h"

#include "app/screens/about/AboutViewController.h"
#include "app/shell/NRVBaseViewController.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/shell/NRVViewController.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "platform/graphics/Image.h"
#include "platform/net/FakeTransport.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// The main loop as the program runs it: the condition is looked at between steps of time.
NRVScreenshotRun::Pump pumpOf(platform::TestEnvironment& env)
{
    return [&env](const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work&) {
        constexpr double kStep = 0.01;
        return platform::QuietWaitResult { env.fastForwardUntil(done, limit, kStep) };
    };
}

// A phone's window in black, shown.
std::shared_ptr<platform::Window> blackWindow()
{
    auto window = std::make_shared<platform::Window>(Rect { 0, 0, 320, 480 });
    window->setBackgroundColor(Color::blackColor());
    window->makeKeyAndVisible();
    return window;
}

// The campaign store's address, asked by the service's refresh.
constexpr const char* kCampaigns = "http://127.0.0.1/sponsoredbackgrounds/campaigns.json";

// A black window showing the weather tab's background for icon code 11 with sponsorship
// suppressed, its service installed with the campaign store's address.
std::shared_ptr<platform::Window> weatherBackgroundWindow(platform::TestEnvironment& env)
{
    KZServiceTestInfo::installWithAddresses(env.sandbox(), "1.0", {}, true,
        platform::Value::Dictionary {
            { platform::Value("KZSponsoredBackgroundService"), platform::Value::makeArray({ kCampaigns }) } });
    KZSponsoredBackgroundTestSupport::installDrawnPictures();
    auto window = blackWindow();
    auto background = std::make_shared<KZSponsoredBackground>(Rect { 0, 0, 320, 480 });
    background->setAccessibilityIdentifier("sponsoredBackground");
    background->setSlotName(std::string("weather.now.bb"));
    background->loadDefaultBackgrounds(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
    background->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
        11, KZSponsoredBackgroundDefaultImageTimeOfDayDay, std::nullopt, true);
    window->addSubview(background);
    return window;
}

// A picture's pixels below the status bar, whose clock reads as late as the picture was taken.
platform::PixelBuffer::Words belowStatusBar(const std::filesystem::path& file)
{
    auto picture = platform::Image::imageWithContentsOfFile(file);
    if (!picture)
        return {};
    auto& buffer = picture->pixelBuffer();
    auto rows = static_cast<size_t>(platform::Application::kStatusBarHeight * buffer.width / 320);
    return { buffer.pixels.begin() + static_cast<std::ptrdiff_t>(rows * static_cast<size_t>(buffer.width)),
        buffer.pixels.end() };
}

// A run over a black window filled by one view that loads, with the run's log kept.
struct LoadingWindow {
    LoadingWindow()
    {
        window->addSubview(tile);
        env.runUntilIdle();
    }

    platform::TestEnvironment env;
    std::shared_ptr<platform::Window> window { blackWindow() };
    std::shared_ptr<View> tile { std::make_shared<View>(Rect { 0, 0, 320, 480 }) };
    platform::ScreenDriver driver { window };
    std::vector<std::string> log;
    NRVScreenshotRun run { driver, env.sandbox(), pumpOf(env), [this](const std::string& line) { log.push_back(line); } };
};

} // namespace

// A panel that opens in steps (a bar grows, and a moment after it ends the panel fades in) is
// photographed open, not between the steps.
TEST(NRVScreenshotRun, APictureWaitsForTheLastStepOfAChainedAnimation)
{
    platform::TestEnvironment env;
    auto window = blackWindow();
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
        EXPECT_EQ(line.find("to settle"), std::string::npos) << line;
}

// A wait that gives up says that a request of its step failed, one refused at once, before the wait
// began, included.
TEST(NRVScreenshotRun, AGiveUpNamesARequestOfItsStepRefusedBeforeTheWaitBegan)
{
    LoadingWindow f;
    platform::Progress::Activity step;
    platform::Progress::setCurrent(step.identifier());
    platform::Progress::Work(step.identifier()).failed();
    EXPECT_FALSE(f.run.run());
    platform::Progress::setCurrent(platform::Progress::kNone);
    EXPECT_NE(f.run.failure().find("for weatherTab, nothing of it moving for 30 s after its request failed; gave up"),
        std::string::npos)
        << f.run.failure();
}

// On a busy machine the run's clock moves with the real one while a picture downloads or decodes:
// the screenshot waits for what the window's views still load, not for a time, and a bound that
// gives up names what never came.
TEST(NRVScreenshotRun, APictureWaitsForWhatItsViewsStillLoadAndNamesWhatNeverCame)
{
    LoadingWindow f;
    auto& [env, window, tile, driver, log, run] = f;

    auto thumbnail = std::make_shared<platform::PendingContent::Token>(
        platform::PendingContent::begin(tile, "the thumbnail of a test"));
    platform::DispatchQueue::main()->after(3, [tile, thumbnail] {
        tile->setBackgroundColor(Color::whiteColor());
        thumbnail->reset();
    });
    ASSERT_TRUE(run.screenshot("arrived"));
    auto picture = platform::Image::imageWithContentsOfFile(env.sandbox() / "01-arrived.png");
    ASSERT_TRUE(picture);
    auto& pixels = picture->pixelBuffer();
    EXPECT_EQ(pixels.rgbaAt(pixels.width / 2, pixels.height / 2).red, 255);

    // A map waiting for many tiles is named in a line of bounded length.
    std::vector<platform::PendingContent::Token> never;
    never.push_back(platform::PendingContent::begin(tile, "the thumbnail that never comes"));
    for (int count = 0; count < 7; ++count)
        never.push_back(platform::PendingContent::begin(tile, "a map tile"));
    ASSERT_TRUE(run.screenshot("given-up"));
    EXPECT_TRUE(std::filesystem::exists(env.sandbox() / "02-given-up.png"));
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.ends_with(
            "to settle; given-up is taken without the thumbnail that never comes; a map tile; a map tile; a map "
            "tile; a map tile; a map tile and 2 more");
    }));

    // What a picture waited out the whole bound for does not hold a later one again, while what
    // begins later, under the same name too, still does.
    auto later = std::make_shared<platform::PendingContent::Token>(platform::PendingContent::begin(tile, "a map tile"));
    platform::DispatchQueue::main()->after(3, [tile, later] {
        tile->setBackgroundColor(Color::blackColor());
        later->reset();
    });
    ASSERT_TRUE(run.screenshot("later"));
    auto laterPicture = platform::Image::imageWithContentsOfFile(env.sandbox() / "03-later.png");
    ASSERT_TRUE(laterPicture);
    EXPECT_EQ(laterPicture->pixelBuffer().rgbaAt(pixels.width / 2, pixels.height / 2).red, 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                  [](const std::string& line) { return line.find("to settle") != std::string::npos; }),
        1);

    // Each picture taken without content is noted once, a moment that never came too; the run's
    // status tells such a run from a whole one.
    ASSERT_EQ(run.missingContent().size(), 1u);
    EXPECT_TRUE(run.missingContent()[0].starts_with("given-up: the thumbnail that never comes"))
        << run.missingContent()[0];
    ASSERT_TRUE(run.screenshot("moment", [] { return false; }));
    EXPECT_EQ(log.back(), "screenshot 04-moment.png");
    EXPECT_EQ(log[log.size() - 2], "moment is taken without the moment it waits for");
    EXPECT_EQ(run.missingContent().size(), 2u);
}

// Content whose request failed is no longer waited for, yet the picture lacks it as surely: it is
// named once, with the first picture that shows its view and with how it failed, and the run counts
// it as missing; a view not shown names nothing.
TEST(NRVScreenshotRun, APictureNamesOnceTheContentWhoseRequestFailed)
{
    LoadingWindow f;
    auto& [env, window, tile, driver, log, run] = f;
    auto hidden = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    hidden->setHidden(true);
    window->addSubview(hidden);

    auto thumbnail = std::make_shared<platform::PendingContent::Token>(
        platform::PendingContent::begin(tile, "the thumbnail of a test"));
    auto offscreen = std::make_shared<platform::PendingContent::Token>(
        platform::PendingContent::begin(hidden, "a picture nobody sees"));
    platform::DispatchQueue::main()->after(2, [thumbnail, offscreen] {
        thumbnail->fail("status 404");
        offscreen->fail("status 404");
    });
    ASSERT_TRUE(run.screenshot("failed"));
    ASSERT_TRUE(run.screenshot("again"));
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "failed is taken without content that did not come: the thumbnail of a test (status 404)",
            "screenshot 01-failed.png", "screenshot 02-again.png" }));
    EXPECT_EQ(run.missingContent(), std::vector<std::string> { "failed: the thumbnail of a test (status 404)" });

    // Shown later, the other view's lack is named with that picture.
    hidden->setHidden(false);
    ASSERT_TRUE(run.photographNow("shown"));
    ASSERT_EQ(run.missingContent().size(), 2u);
    EXPECT_EQ(run.missingContent()[1], "shown: a picture nobody sees (status 404)");

    // The same content asked for again, by a screen opened again, and failed again is named once.
    platform::PendingContent::begin(tile, "the thumbnail of a test").fail("status 404");
    ASSERT_TRUE(run.photographNow("reopened"));
    EXPECT_EQ(run.missingContent().size(), 2u);
    EXPECT_EQ(log.back(), "screenshot 04-reopened.png");
}

// A screen that starts something new at every turn it settles is photographed after the chain's
// limit of turns, and the log says so.
TEST(NRVScreenshotRun, AScreenThatNeverStopsStartingWorkIsTakenAfterTheChainLimitWithALine)
{
    LoadingWindow f;
    auto& [env, window, tile, driver, log, run] = f;

    // Each step loads for a moment and starts the next a moment after it ends.
    struct Chain {
        std::weak_ptr<View> view;
        platform::PendingContent::Token step;
        int steps { 0 };
    };
    auto chain = std::make_shared<Chain>(Chain { tile, {}, 0 });
    std::function<void(const std::shared_ptr<Chain>&)> next = [&next](const std::shared_ptr<Chain>& chain) {
        chain->step = platform::PendingContent::begin(chain->view, "the next step of a chain");
        ++chain->steps;
        platform::DispatchQueue::main()->after(0.1, [&next, weakChain = std::weak_ptr(chain)] {
            auto chain = weakChain.lock();
            if (!chain)
                return;
            chain->step.reset();
            platform::DispatchQueue::main()->after(0.03, [&next, weakChain] {
                if (auto chain = weakChain.lock())
                    next(chain);
            });
        });
    };
    next(chain);
    ASSERT_TRUE(run.screenshot("restless"));
    EXPECT_TRUE(std::filesystem::exists(env.sandbox() / "01-restless.png"));
    EXPECT_GE(chain->steps, 10);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].ends_with("settled turns; restless is taken without the next step of a chain")) << log[0];
    chain.reset();
    env.runUntilIdle();
}

// Work that drags the run's clock ahead (as a busy machine does) changes neither picture: an endless
// marquee is shown at its set point, and a loop of frames waited for on its newest frame.
TEST(NRVScreenshotRun, EndlessAnimationsArePhotographedAtOnePointHoweverFarWorkDraggedTheClock)
{
    const Color frames[] = { Color::redColor(), Color::greenColor(), Color::blueColor(), Color(1, 1, 0, 1) };
    auto pictureAfterDrag = [&](double drag) {
        platform::TestEnvironment env;
        auto window = blackWindow();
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
    for (double drag : { 0.37, 1.9, 7.3, 45.0 }) {
        SCOPED_TRACE(drag);
        EXPECT_TRUE(pictureAfterDrag(drag) == idle);
    }
}

// The about screen's credits are photographed 12 s into their roll whatever the run's clock did
// before the picture: a leap within the roll, one past its end with its end timer come due, and a
// pause of minutes all give the picture of an undisturbed run, and the roll still ends afterwards.
TEST(NRVScreenshotRun, TheCreditsAreHeldAtTheirSetPointHoweverFarTheClockLeaptBeforeThePicture)
{
    auto pictureAfterLeap = [](double leap) {
        platform::TestEnvironment env;
        NRVFakeAppDelegate::install();
        env.transport()->setResponder(
            [](const platform::HTTPRequest&) -> std::optional<platform::FakeTransport::Answer> {
                return platform::FakeTransport::Answer { 404, "", {}, 0, std::nullopt };
            });
        auto window = std::make_shared<platform::Window>(Rect { 0, 0, 320, 480 });
        auto about = NRVBaseViewController::viewControllerFromNib<AboutViewController>();
        auto opener = std::make_shared<NRVViewController>();
        opener->showPopupViewWithAds(about, false);
        window->setRootViewController(about);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        // The leap comes while the run waits to reach the set point, as a pause of the process does:
        // the clock jumps, then whatever came due runs before the run looks again.
        bool hasLeapt = leap == 0;
        auto pump = [&](const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work&) {
            if (done())
                return platform::QuietWaitResult { true };
            if (!hasLeapt) {
                hasLeapt = true;
                env.advanceClock(leap);
                env.runUntilIdle();
            }
            return platform::QuietWaitResult { env.fastForwardUntil(done, limit, 0.01) };
        };
        platform::ScreenDriver driver(window);
        std::vector<std::string> log;
        NRVScreenshotRun run(driver, env.sandbox(), pump, [&log](const std::string& line) { log.push_back(line); });
        EXPECT_TRUE(run.photographCredits(*about)) << run.failure();
        EXPECT_FALSE(about->creditsRolling());
        EXPECT_TRUE(about->creditViews().empty());
        env.runUntilIdle();
        return belowStatusBar(env.sandbox() / "01-settings-about-credits.png");
    };
    auto undisturbed = pictureAfterLeap(0);
    ASSERT_FALSE(undisturbed.empty());
    for (double leap : { 20.0, 45.0, 300.0 }) {
        SCOPED_TRACE(leap);
        EXPECT_TRUE(pictureAfterLeap(leap) == undisturbed);
    }
}

// The first copy of the campaign document among the resources holds no campaigns: the sponsored
// background's pictures wait for the server's document, and name it when it failed or never came.
TEST(NRVScreenshotRun, TheSponsoredBackgroundWaitsForTheServersCampaignDocument)
{
    struct Case {
        const char* name;
        std::optional<platform::FakeTransport::Answer> answer;
        const char* why;
    } cases[] = {
        { "never comes", std::nullopt, "the server's campaign document never came" },
        { "fails", platform::FakeTransport::Answer { 404, {}, {}, 0, std::nullopt },
            "the server's campaign document failed" },
        { "late, holding no campaign for the weather",
            platform::FakeTransport::Answer::json(R"({"version":"1.0","moddatetime":"s1","campaigns":[]})"), nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TestEnvironment env;
        auto window = weatherBackgroundWindow(env);
        // As the service's first tick does.
        KZSponsoredBackgroundService::sharedInstance()->refresh();
        env.runUntilIdle();
        auto transport = env.transport();
        ASSERT_EQ(transport->pendingRequests().size(), 1u);
        ASSERT_EQ(transport->pendingRequests()[0].url(), kCampaigns);
        if (c.answer) {
            auto late = *c.answer;
            late.delay = 10;
            transport->respondToNext(late);
        }

        platform::ScreenDriver driver(window);
        std::vector<std::string> log;
        NRVScreenshotRun run(
            driver, env.sandbox(), pumpOf(env), [&log](const std::string& line) { log.push_back(line); });
        EXPECT_TRUE(run.sponsoredBackground());
        auto said = [&log](const std::string& text) {
            return std::any_of(
                log.begin(), log.end(), [&](auto& line) { return line.find(text) != std::string::npos; });
        };
        if (c.why) {
            EXPECT_TRUE(said(c.why));
            EXPECT_EQ(run.missingContent(), std::vector<std::string> { "the server's campaign document" });
            // The tab is photographed as it stays, in both of the pictures the step takes.
            EXPECT_EQ(run.screenshotCount(), 2);
        } else {
            EXPECT_TRUE(said("the campaign store holds no sponsored background for icon code 11"));
            EXPECT_TRUE(run.missingContent().empty());
            EXPECT_EQ(run.screenshotCount(), 0);
        }
        if (!c.answer)
            transport->respondToNext(platform::FakeTransport::Answer::failure(platform::URLError::TimedOut));
        env.runUntilIdle();
    }
}

// The campaign pictures may have been started by a document taken in an earlier step (the store's
// first copy, or the server's document before the same one came again): the wait for the store's
// pictures hears them all the same, on their way and moving as their bytes come.
TEST(NRVScreenshotRun, TheWaitForTheCampaignPicturesHearsPicturesAnEarlierDocumentStarted)
{
    constexpr const char* kDocument
        = R"({"version":"1.0","moddatetime":"s1","campaigns":[{"campaignId":"c","endDate":"20991231000000",)"
          R"("startDate":"20250101000000","locale":"*","images":[{"id":"p1","cnd":"snow","startTime":"000000",)"
          R"("endTime":"235959","imageUrlLg":"http://127.0.0.1/img/p1.jpg"}]}]})";
    platform::TestEnvironment env;
    auto window = weatherBackgroundWindow(env);
    auto service = KZSponsoredBackgroundService::sharedInstance();
    auto transport = env.transport();
    auto pending = [&transport](const std::string& prefix) -> std::optional<uint64_t> {
        for (auto& request : transport->pendingRequests()) {
            if (request.request.url().path().starts_with(prefix))
                return request.identifier;
        }
        return std::nullopt;
    };
    // The document taken in an earlier step starts the picture; the same document taken again
    // starts nothing more, and the picture is still on its way.
    for (int refresh = 0; refresh < 2; ++refresh) {
        platform::Progress::Activity earlier;
        platform::Progress::Scope step(earlier.identifier());
        service->refresh();
        env.runUntilIdle();
        auto document = pending("/sponsoredbackgrounds/");
        ASSERT_TRUE(document);
        transport->respond(*document, platform::FakeTransport::Answer::json(kDocument));
        env.runUntilIdle();
    }
    ASSERT_EQ(service->serverDocument(), KZFileBasedService::ServerDocument::Taken);
    ASSERT_EQ(service->database()->pendingDownloadCount(), 1u);
    auto picture = pending("/img/");
    ASSERT_TRUE(picture);
    auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture("campaign")->jpegData(0.8);
    platform::FakeTransport::Answer late;
    late.body.assign(bytes.begin(), bytes.end());
    constexpr double kLate = 20;
    late.delay = kLate;
    transport->respond(*picture, late);

    platform::Progress::Activity step;
    platform::Progress::setCurrent(step.identifier());
    std::optional<platform::Progress::Heard> atFirst;
    std::optional<platform::Progress::Heard> atEnd;
    double started = env.clock().monotonicNow();
    NRVScreenshotRun::Pump pump = [&](const std::function<bool()>& done, double limit, const NRVScreenshotRun::Work& work) {
        NRVScreenshotRun::Work heard { platform::Progress::current() };
        heard.insert(heard.end(), work.begin(), work.end());
        if (!atFirst)
            atFirst = NRVScreenshotRun::heardOf(heard);
        auto result = quietWaitOn(env, done, limit, work);
        if (!atEnd)
            atEnd = NRVScreenshotRun::heardOf(heard);
        return result;
    };
    platform::ScreenDriver driver(window);
    std::vector<std::string> log;
    NRVScreenshotRun run(driver, env.sandbox(), pump, [&log](const std::string& line) { log.push_back(line); });
    run.sponsoredBackground();
    platform::Progress::setCurrent(platform::Progress::kNone);
    ASSERT_TRUE(atFirst && atEnd);
    EXPECT_GE(atFirst->onItsWay, 1u);
    EXPECT_GE(atEnd->lastMovedAt, started + kLate);
    EXPECT_EQ(service->database()->pendingDownloadCount(), 0u);
    env.runUntilIdle();
}
