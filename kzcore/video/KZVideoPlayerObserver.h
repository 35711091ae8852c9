#pragma once

#include "kzcore/video/KZVideoPlayerEventArgs.h"
#include "kzcore/video/KZVideoPlayerNotification.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KZVideoPlayerDelegate;
class KZVMAPAdBreak;
class KZVMAPElement;
class KZVMAPInline;
class KZVMAPLinear;
class KZVMAPNonlinear;

namespace platform {
class View;
}

// The ad timeline of one stitched stream. Built from a parsed VMAP document, it fires the tracking
// requests of the ad breaks as the stream time passes them, follows which linear ad is playing,
// offers that ad's companions once, and hands the player a progress report at every tick. All
// times are seconds of stream time (ads and content together). Main thread only.
//
// Each linear ad lies where the document places it in the stream (the ads of a break back to back,
// a later break after the ads before it). Breaks that cannot be placed (percentage, end and position
// breaks, and times that do not parse) are left off the timeline.
class KZVideoPlayerObserver : public platform::Object {
    PLATFORM_OBJECT(KZVideoPlayerObserver, platform::Object)
public:
    using AdPlayingCallback = std::function<void(const std::shared_ptr<KZVideoPlayerEventArgs>&)>;

    static constexpr const char* kMissingDocumentAssertion = "vmapDoc cannot be nil";
    // How many tracking requests of one kind (impressions, break starts, each of the five ad
    // progress events, click tracking) one document may send. A real document names a handful of
    // each; the rest of a document that names more is logged as dropped and never requested.
    static constexpr size_t kMaximumTrackingRequestsPerKind = 300;
    // Seconds a tracking request may wait for its answer.
    static constexpr double kTrackingRequestTimeout = 10;

    enum class TrackingKind { Impression, BreakStart, Start, FirstQuartile, Midpoint, ThirdQuartile, Complete, Click };

    KZVideoPlayerObserver() = default;
    // The document is required.
    static std::shared_ptr<KZVideoPlayerObserver> initWithVmapDocumentAndDelegateAndViewAndCallback(
        std::shared_ptr<KZVMAPElement> vmapDoc, const std::weak_ptr<KZVideoPlayerDelegate>&,
        const std::weak_ptr<platform::View>& companionView,
        AdPlayingCallback); // initWithVmapDocument:andDelegate:andView:andCallback:

    const std::shared_ptr<KZVMAPElement>& vmapDocument() const { return m_vmapDocument; }
    // Stores the document and builds its timeline again.
    void setVmapDocument(std::shared_ptr<KZVMAPElement>);
    std::shared_ptr<KZVideoPlayerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<KZVideoPlayerDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<platform::View> companionAdView() const { return m_companionAdView.lock(); }
    void setCompanionAdView(const std::weak_ptr<platform::View>& view) { m_companionAdView = view; }
    void setAdPlayingCallback(AdPlayingCallback callback) { m_adPlayingCallback = std::move(callback); }

    const std::vector<std::shared_ptr<KZVideoPlayerNotification>>& notifications() const { return m_notifications; }
    const std::vector<std::shared_ptr<KZVMAPLinear>>& linears() const { return m_linears; }
    double durationOfAllLinears() const { return m_durationOfAllLinears; }
    bool shownCompanionForCurrentLinear() const { return m_shownCompanionForCurrentLinear; }

    // One tick of the player at stream time t: fires what has come due, follows the playing linear,
    // offers its companions and reports progress to the callback before it returns.
    void updateMovieProgress(double streamTime); // updateMovieProgress:
    // The end of the playing linear ad; -1.0 while the content plays.
    double getCurrentAdEndpoint() const;
    // Where the content starts: the durations of the ads at the start of the stream.
    double getPrerollEndpoint() const { return m_prerollDuration; }
    std::shared_ptr<KZVMAPLinear> getCurrentAd() const { return m_currentPlayingLinear; }

    // The point of the content a stream time shows: the stream time less the ads played before it
    // (inside an ad, the point where that ad interrupts the content).
    double contentTimeForStreamTime(double streamTime) const; // contentTimeForStreamTime:
    // Where in the stream a point of the content plays: after every ad placed at or before it.
    double streamTimeForContentTime(double contentTime) const; // streamTimeForContentTime:

    // The player moved the playback time itself. Tracking requests due after `fromTime`, up to and
    // including `toTime`, are marked sent without being requested, so a skipped stretch of an ad is
    // not reported as watched; the actions still run at the next tick. A backward jump changes
    // nothing.
    void seekFromTimeToTime(double fromTime, double toTime); // seekFromTime:toTime:

    // The user tapped the playing ad: its click tracking, then the click-through to the delegate.
    void videoClicked();
    void nonlinearClicked() { }
    void adMuted() { }
    void adUnmuted() { }
    void adFullscreened() { }

    // Forwarded to the delegate.
    void videoStarted();
    void videoPaused();
    void videoPlayed();
    void videoStopped();
    void videoFinished();
    void adStarted();
    void adCompleted();

    // Fires every notification not yet sent whose time is strictly before the stream time, in list
    // order; actions run on the main queue after the current tick.
    void executeTrackingEventsForTime(double streamTime); // executeTrackingEventsForTime:
    // A fire-and-forget GET of the address on the core library's shared request queue, which sends
    // a few at a time after everything else, with a short time-out; the answer is dropped. Only
    // http and https addresses are requested.
    static void executeUrlRequestAsync(const platform::URL&); // executeUrlRequestAsync:

    // The tracking requests of a kind left out because the document named too many.
    size_t droppedTrackingRequests(TrackingKind kind) const { return m_droppedRequests[static_cast<size_t>(kind)]; }

private:
    void setupTimeTrackingEvents();
    void addBreakTimeline(KZVMAPAdBreak&);
    void addLinearTimeline(const std::shared_ptr<KZVMAPLinear>&);
    // Null addresses add nothing.
    void addTracking(double time, const std::vector<platform::URL>*, TrackingKind);
    // Takes one request of the kind from the document's allowance; false once it is spent.
    bool takeTrackingAllowance(TrackingKind);
    static void logDroppedTracking(TrackingKind, size_t count);
    void addAction(double time, void (KZVideoPlayerObserver::*)());
    void offerCompanions(KZVMAPLinear&);
    template <typename Event> void forward(Event);

    std::weak_ptr<KZVideoPlayerDelegate> m_delegate;
    std::shared_ptr<KZVMAPElement> m_vmapDocument;
    std::vector<std::shared_ptr<KZVideoPlayerNotification>> m_notifications;
    // Where the notifications of the timeline built last live.
    std::shared_ptr<KZVMAPObjectMemory> m_timelineMemory;
    std::shared_ptr<KZVMAPLinear> m_currentPlayingLinear;
    std::shared_ptr<KZVMAPNonlinear> m_currentPlayingNonlinear;
    std::vector<std::shared_ptr<KZVMAPLinear>> m_linears;
    double m_durationOfAllLinears { 0 };
    double m_prerollDuration { 0 };
    bool m_shownCompanionForCurrentLinear { false };
    std::weak_ptr<platform::View> m_companionAdView;
    AdPlayingCallback m_adPlayingCallback;
    static constexpr size_t kTrackingKindCount = static_cast<size_t>(TrackingKind::Click) + 1;
    std::array<size_t, kTrackingKindCount> m_allowedRequests {};
    std::array<size_t, kTrackingKindCount> m_droppedRequests {};
};
