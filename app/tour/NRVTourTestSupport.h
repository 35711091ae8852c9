#pragma once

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

    bool pump(const std::function<bool()>& done, double limit)
    {
        constexpr double kStep = 0.05;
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
    std::function<bool()> isSettled { [] { return true; } };
    // What happens at each turn of a wait, besides it: a leap of the clock.
    std::function<void()> onTurn;
    NRVScreenshotTourContext context { driver, nullptr,
        [this](const std::string& waitingFor, const std::function<bool()>& condition) {
            if (pump(condition, kWaitLimit))
                return true;
            steps.push_back("waited for " + waitingFor + "; gave up");
            return false;
        },
        [this](double seconds) { pump([] { return false; }, seconds); },
        [](const std::string&, const std::function<bool()>&) {},
        [this](const std::string& what) { steps.push_back(what); },
        [this](const std::string& what) { missing.push_back(what); }, [this] { return isSettled(); } };
    NRVTourGuide guide { context };
};
