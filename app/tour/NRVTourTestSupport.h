#pragma once

#include "app/startup/NRVScreenshotRunTestSupport.h"
#include "app/tour/NRVScreenshotTour.h"
#include "app/tour/NRVTourGuide.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A tour's context over a phone's window, its waits pumping the test's clock as the program's
// main loop does, with what the tour said and noted kept.
struct TourFixture {
    // As long as the program's, which a pre-roll played out takes some of.
    static constexpr double kWaitLimit = 30;

    TourFixture() { window->makeKeyAndVisible(); }

    ~TourFixture() { platform::Progress::setCurrent(platform::Progress::kNone); }

    static constexpr double kStep = 0.05;

    bool pump(const std::function<bool()>& done, double limit)
    {
        return env.fastForwardUntil(
            [&] {
                if (onTurn)
                    onTurn();
                return done();
            },
            limit, kStep);
    }

    bool said(const std::string& text) const
    {
        return std::any_of(
            steps.begin(), steps.end(), [&](auto& line) { return line.find(text) != std::string::npos; });
    }

    platform::TestEnvironment env;
    std::shared_ptr<platform::Window> window { platform::Window::createWithScreenBounds() };
    platform::ScreenDriver driver { window };
    std::vector<std::string> steps;
    std::vector<std::string> missing;
    // How long each wait that gave up lasted on the test's clock.
    std::vector<double> waited;
    // The step the tour's stage began, as the run's begins one.
    platform::Progress::Activity stage;
    std::function<bool()> isSettled { [] { return true; } };
    // What happens at each turn of a wait, besides it: a leap of the clock.
    std::function<void()> onTurn;
    NRVScreenshotTourContext context { driver, nullptr,
        [this](const std::string& waitingFor, const std::function<bool()>& condition,
            const NRVScreenshotRun::Work& work) {
            auto started = env.clock().monotonicNow();
            NRVScreenshotRun::Work heard { platform::Progress::current() };
            heard.insert(heard.end(), work.begin(), work.end());
            auto result = quietWaitOn(
                env,
                [&] {
                    if (onTurn)
                        onTurn();
                    return condition();
                },
                kWaitLimit, work, kStep);
            if (result)
                return true;
            waited.push_back(env.clock().monotonicNow() - started);
            // As the run says it, naming the failure of what the wait heard.
            auto why = result.hasWorkFailed() ? NRVScreenshotRun::whyItGaveUp(result, kWaitLimit, heard) : "";
            steps.push_back("waited for " + waitingFor + why + "; gave up");
            return false;
        },
        [this](double seconds) { pump([] { return false; }, seconds); },
        [](const std::string&, const std::function<bool()>&) {},
        [this](const std::string& what) { steps.push_back(what); },
        [this](const std::string& what) { missing.push_back(what); }, [this] { return isSettled(); },
        [this] { stage = platform::Progress::Activity(); platform::Progress::setCurrent(stage.identifier()); } };
    NRVTourGuide guide { context };
};
