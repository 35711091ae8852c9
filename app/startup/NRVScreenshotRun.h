#pragma once

#include "platform/base/Progress.h"
#include "platform/runloop/QuietCount.h"
#include "platform/ui/ScreenDriver.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AboutViewController;
class KZSponsoredBackground;

namespace platform {
class SegmentedControl;
class TableView;
class View;
}

// The screens a run goes through once the weather tab shows, as a user would with the screen
// driver: what a first run lays over the weather tab (the push tutorial's alert, the tutorial
// overlay), each weather section, the other tabs through their tiles, the place search from the header, and the
// settings with the screens they open. Each screen is photographed into a numbered PNG named for what it shows and
// closed the way a user closes it. Every wait is bounded; the run stops at the first one that
// runs out, after naming what it waited for.
class NRVScreenshotRun {
public:
    // Work that a wait waits for besides its step's: activities of work begun before the step (a
    // download a service started, a request a screen opened earlier made), which the wait hears
    // as it hears its step.
    using Work = std::vector<platform::Progress::ActivityId>;
    // Runs the main loop until `done` answers true, or gives up once what it waits for (the work of
    // the step the main thread works for, and `work`) has not moved for `limit` seconds or has
    // ended without success; answers `done` and why it gave up.
    using Pump
        = std::function<platform::QuietWaitResult(const std::function<bool()>& done, double limit, const Work& work)>;
    // One line of the run's log.
    using StepLog = std::function<void(const std::string&)>;

    static constexpr double kWaitLimit = 30;
    // How far into its pass every animation that repeats forever (the severe marquee) is shown in
    // a picture, however long the run took to get there.
    static constexpr double kRepeatingAnimationPoint = 5;

    NRVScreenshotRun(platform::ScreenDriver&, std::filesystem::path output, Pump, StepLog);

    // Every step in turn; false at the first one that fails.
    bool run();
    int screenshotCount() const { return m_number; }
    // Why the first step that failed failed (a wait that gave up, a picture that could not be written).
    const std::string& failure() const { return m_failure; }
    // Lets the screen settle (animations, what its views still load), then writes the next numbered PNG. With
    // `shown`, the picture waits after that for the moment it holds (a loop on a chosen frame) and
    // is taken at once then.
    bool screenshot(const std::string& name, const std::function<bool()>& shown = nullptr);
    // Writes the next numbered PNG of what the window shows at once (a screen that may go in a
    // moment), with every endless animation at its set point.
    bool photographNow(const std::string& name);

    // What the window still waits for, leaving out what an earlier picture gave up on: the screen
    // counts as settled once this is empty.
    std::vector<platform::ScreenDriver::Unsettled> unsettledItems() const;
    // Content that a picture was taken without (a picture, tiles, a loop's frames, a feed, a moment
    // that never came), each noted once by whoever gave up on it after saying so in the log. A run
    // whose every picture came whole notes none.
    void noteMissingContent(const std::string& what) { m_missingContent.push_back(what); }
    const std::vector<std::string>& missingContent() const { return m_missingContent; }
    // Rolls the about screen's credits with a pinch and photographs them a set time into their roll,
    // whatever the run's clock did before the picture; answers once they have ended.
    bool photographCredits(AboutViewController&);
    // A wait for content that gave up after its whole bound (a tour's): what the window still waits
    // for was waited out with it, and a later picture neither waits for it again nor names it again.
    void giveUpOnPendingContent() { giveUpOn(unsettledItems()); }
    // The weather tab's sponsored background, and the click-through page a tap on it opens: the
    // step the weather sections end with.
    bool sponsoredBackground();
    // What a wait of the run hears: the step the main thread works for, and `work` begun before it.
    static Work stepAnd(const Work& work);
    // What a wait hears of the activities it waits for (its step's, and the work it was given),
    // added together.
    static platform::Progress::Heard heardOf(const Work& activities);
    // Why a wait of the activities with the bound gave up, for its log line after what it waited
    // for: ", nothing of it moving for 30 s after its request failed", or that it ended without
    // success, the last of its work failed and nothing of it on its way any more. The requests
    // that failed are counted from each activity's start, those that failed before the wait began
    // included.
    static std::string whyItGaveUp(const platform::QuietWaitResult&, double bound, const Work& activities);
    // What leads to the next picture, or to a tour's first, is a step of its own from here on: its
    // waits hear the work it starts, not what came before it left going.
    void beginStep();

private:
    bool firstRunOverlays();
    bool weatherSections();
    // What a section opens: the now view's details panel, an hour into its quarter-hours, a day.
    bool openWeatherDetail(int section);
    // Whether the view of the section's page is on the window.
    bool isSectionPageShown(int section) const;
    bool clickThrough(KZSponsoredBackground&);
    bool nowDetails();
    bool openRow(const std::shared_ptr<platform::TableView>&, int row, const std::string& name);
    // The first view of the class shown on the window.
    template <typename ViewClass> std::shared_ptr<ViewClass> shownView() const;
    // Maps, video and in-season, each through its tile on the weather page and left with the
    // header's back button.
    bool otherTabs();
    bool waitForTab(const std::string& tabName);
    // The tab as its tile opens it; the video tab with its first clip's pre-roll at its set point.
    bool photographTab(const std::string& tabName, const std::string& name);
    std::shared_ptr<platform::SegmentedControl> sectionButtonsOf(const std::string& screenIdentifier) const;
    bool tapSegment(const std::shared_ptr<platform::SegmentedControl>&, int index);
    bool placeSearch();
    // The search's find-me button with the location refused, and the alert that says so.
    bool locationRefused();
    bool settings();
    // The about screen's credits, photographed as they roll; answers once they end.
    bool aboutCredits();
    bool settingsScreen(int section, int row, const std::string& identifier, const std::string& name,
        const std::function<bool()>& close);

    bool waitFor(const std::string& what, const std::function<bool()>& done);
    // The run's wait: hears the step the main thread works for and `work`.
    platform::QuietWaitResult pump(const std::function<bool()>& done, double limit, const Work& work = {});
    bool waitForIdentifier(const std::string& identifier);
    // Taps a section button of the weather tab and waits until its page shows whole.
    bool showWeatherSection(const std::shared_ptr<platform::SegmentedControl>&, int index);
    bool waitUntilGone(const std::string& identifier);
    void settle(double seconds = 0.5);
    // Runs the main loop until nothing on the window is still loading or moving, or nothing of it
    // has moved for the bound; a bound that gives up says in the log what it gave up on, once, and
    // later pictures do not wait for those items again.
    void waitUntilSettled(const std::string& name);
    bool fail(const std::string& why);
    // Neither waits for nor names these items again.
    void giveUpOn(const std::vector<platform::ScreenDriver::Unsettled>&);
    // Names in the log, once each, the items shown on the window that ended as failed: the picture
    // `name` is taken without them.
    void nameFailedContent(const std::string& name);
    // Taps a button with the title on the screen with the identifier, the rightmost one that takes
    // the touch.
    bool tapButtonInScreen(const std::string& identifier, const std::string& title);
    // The settings screen's done item, tapped as its bar would when the bar shows no button for it.
    bool tapSettingsDoneItem();

    platform::ScreenDriver& m_driver;
    std::filesystem::path m_output;
    Pump m_pump;
    StepLog m_log;
    int m_number { 0 };
    std::string m_failure;
    // The items of pending content a picture waited out the whole bound for, or named as failed.
    std::set<uint64_t> m_givenUpContent;
    std::vector<std::string> m_missingContent;
    // The step that leads to the next picture, which the main thread works for between its tasks.
    platform::Progress::Activity m_step;
    // The names of the failed content named so far.
    std::set<std::string> m_namedFailures;
};
