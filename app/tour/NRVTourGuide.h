#pragma once

#include "app/tour/NRVScreenshotTour.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVContentViewController;
class NRVLocationIdentity;
class NRVViewController;

namespace platform {
struct IndexPath;
class SegmentedControl;
class TableView;
class View;
}

// The moves the tours share: reaching a tab through the root and going back, finding and tapping
// views, waiting for popups to open and close, and changing the current place. Every wait is the
// run's bounded one; a move whose wait ran out answers false and the guide remembers it.
class NRVTourGuide {
public:
    // Begins the tour's step (the context's beginStage): its waits hear the work it starts.
    explicit NRVTourGuide(NRVScreenshotTourContext&);

    NRVScreenshotTourContext& context() { return m_context; }
    bool succeeded() const { return m_succeeded; }

    // A wait for a screen or a control the tour acts on next: one that runs out stops the tour.
    // `work` is what it waits for that began before the tour's step (see the context's waitFor).
    bool waitFor(const std::string& what, const std::function<bool()>& condition,
        const std::vector<platform::Progress::ActivityId>& work = {});
    // A wait for content the screen shows (a picture, tiles, a feed): one that runs out is noted as
    // content missing and the tour goes on, photographing the screen as it is.
    bool waitForContent(const std::string& what, const std::function<bool()>& condition);
    // Notes content missing that a step of the tour has said in the log.
    void contentMissing(const std::string& what) { m_context.contentMissing(what); }
    void step(const std::string& what) { m_context.step(what); }
    void screenshot(const std::string& what, const std::function<bool()>& shown = nullptr)
    {
        m_context.screenshot(what, shown);
    }

    // The root's tab with the name, once its slide has ended; nothing when it never came.
    std::shared_ptr<NRVContentViewController> showTab(const std::string& tabName);
    // Back to the weather tab with the root's back button.
    bool backToWeather();

    // The visible view with the test-automation identifier inside the view, if any.
    static std::shared_ptr<platform::View> findInside(
        const std::shared_ptr<platform::View>&, const std::string& identifier);
    // Taps the view; a view that takes no touch is logged and answers false.
    bool tap(const std::shared_ptr<platform::View>&, const std::string& what);
    bool tapSegment(platform::SegmentedControl&, int index, const std::string& what);
    // Taps the table's row, scrolled into view, once the table has it: rows a screen fills from
    // content on its way come late, and a row that never came is named as what the wait gave up on.
    bool tapRow(const std::shared_ptr<platform::TableView>&, const platform::IndexPath&, const std::string& what);

    // The root's newest popup, once it has slid in.
    std::shared_ptr<NRVViewController> waitForPopup(const std::string& what, const char* className);
    // Taps the close control (by identifier) of the newest popup until none is left, at most
    // `taps` times; then waits for the last one to slide out.
    bool closePopups(const std::string& closeIdentifier, int taps = 1);

    // Makes the place with the key current and waits for the root to show its data.
    bool makePlaceCurrent(const std::string& key);
    // Goes to a place as a person does: the header's search, the first letters of its name, its row
    // among the results, no to saving it; then waits until the header names it and its severe
    // banner (shown or not) has settled.
    bool searchForPlace(const std::string& name, const std::string& key);
    // Brings back the place that was current when the guide was made.
    bool restoreCurrentPlace();

    // Whatever happened: every popup closed, the first place current again and the weather tab
    // shown. Answers whether the whole tour went well.
    bool finish();

private:
    bool rootShowsPlace(const std::string& key) const;

    NRVScreenshotTourContext& m_context;
    std::shared_ptr<NRVLocationIdentity> m_startPlace;
    bool m_succeeded { true };
};
