/*
 * Turns a parsed ad document into a flat list of timed notifications and a list of linear ads,
 * then works through both as the player reports stream time. Setting a document rebuilds the
 * lists, the duration totals and the request counts together. A tick fires what is due, looks up
 * the playing ad, and calls the progress callback last. Ad start and completion sit in the same
 * list as the tracking requests but reach the delegate later, through the main queue. Clicks use
 * the playing ad that the latest tick found.
 */
#include "kzcore/video/KZVideoPlayerObserver.h"

#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/vmap/KZVMAPAd.h"
#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPAdSource.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/DispatchQueue.h"

#include <algorithm>

std::shared_ptr<KZVideoPlayerObserver> KZVideoPlayerObserver::initWithVmapDocumentAndDelegateAndViewAndCallback(
    std::shared_ptr<KZVMAPElement> vmapDoc, const std::weak_ptr<KZVideoPlayerDelegate>& delegate,
    const std::weak_ptr<platform::View>& companionView, AdPlayingCallback callback)
{
    PLATFORM_ASSERT(vmapDoc, "%s", kMissingDocumentAssertion);
    auto observer = std::make_shared<KZVideoPlayerObserver>();
    observer->m_delegate = delegate;
    observer->m_companionAdView = companionView;
    observer->m_adPlayingCallback = std::move(callback);
    // The document goes in last: building its timeline takes weak references to the observer,
    // which must already be owned by a shared pointer.
    observer->setVmapDocument(std::move(vmapDoc));
    return observer;
}

void KZVideoPlayerObserver::setVmapDocument(std::shared_ptr<KZVMAPElement> document)
{
    m_vmapDocument = std::move(document);
    setupTimeTrackingEvents();
}

void KZVideoPlayerObserver::setupTimeTrackingEvents()
{
    // Everything derived from the document is reset ahead of the early return, so a document
    // without ad breaks gives an empty timeline and unspent allowances.
    m_notifications.clear();
    m_timelineMemory = KZVMAPObjectMemory::create();
    m_linears.clear();
    m_durationOfAllLinears = 0;
    m_prerollDuration = 0;
    m_allowedRequests = {};
    m_droppedRequests = {};
    if (!m_vmapDocument || !m_vmapDocument->adBreaks())
        return;
    for (auto& adBreak : *m_vmapDocument->adBreaks())
        addBreakTimeline(*adBreak);
    // Logging after all breaks gives at most one line per kind. Clicks are still at zero here, so
    // they log nothing until videoClicked counts them.
    for (size_t index = 0; index < kTrackingKindCount; ++index)
        logDroppedTracking(static_cast<TrackingKind>(index), m_droppedRequests[index]);
}

bool KZVideoPlayerObserver::takeTrackingAllowance(TrackingKind kind)
{
    // For timed kinds the allowance is spent when the timeline is built, not when a request goes
    // out, so requests skipped by a seek are not given back. The 300th request of a kind is still
    // accepted; the 301st is refused and makes the dropped count 1.
    auto index = static_cast<size_t>(kind);
    if (m_allowedRequests[index] < kMaximumTrackingRequestsPerKind) {
        ++m_allowedRequests[index];
        return true;
    }
    ++m_droppedRequests[index];
    return false;
}

void KZVideoPlayerObserver::logDroppedTracking(TrackingKind kind, size_t count)
{
    // Indexed by TrackingKind, so the names must follow the order of that enum. The assertion
    // below catches a missing name but not two that are swapped.
    static const char* const names[] = { "impression", "breakStart", "start", "firstQuartile", "midpoint",
        "thirdQuartile", "complete", "click tracking" };
    static_assert(std::size(names) == kTrackingKindCount);
    if (count)
        platform::logFormat("Dropped %lu %@ requests of the VMAP document beyond the first %lu",
            static_cast<unsigned long>(count), names[static_cast<size_t>(kind)],
            static_cast<unsigned long>(kMaximumTrackingRequestsPerKind));
}

void KZVideoPlayerObserver::addBreakTimeline(KZVMAPAdBreak& adBreak)
{
    auto breakStart = adBreak.streamStartTime();
    if (!breakStart) {
        // A break that cannot be placed stays off the timeline: scheduling it at the start of the
        // stream would report a post-roll as a pre-roll. Asking its ads for their start keeps the
        // parser's mark that such a break was met.
        for (auto& linear : adBreak.linears())
            linear->getStartTime();
        return;
    }
    // This reads the break's own start time, not the stream position above: if two breaks both
    // give 0, the ads of both count towards the pre-roll.
    bool isAtStartOfContent = adBreak.getStartTime() == 0;
    if (auto& events = adBreak.trackingEvents())
        addTracking(
            *breakStart, events->findTrackingForEventType(KZVMAPTrackingTypeBreakStart), TrackingKind::BreakStart);
    // The break's own tracking is already added, so a break without ad data still reports its
    // start.
    if (!adBreak.adSource() || !adBreak.adSource()->vastData())
        return;
    for (auto& ad : adBreak.adSource()->vastData()->ads()) {
        auto& inlineAd = ad->inlineVal();
        if (!inlineAd)
            continue;
        // The ads of a break play back to back, so an ad's impressions are due when it begins, not
        // when the first ad of its break does.
        auto& linear = inlineAd->linearAd();
        // An ad without a linear part has no start time to ask for and falls back to that of its
        // break.
        double impressionTime = linear ? linear->getStartTime() : *breakStart;
        for (auto& [id, addresses] : inlineAd->impressions())
            addTracking(impressionTime, &addresses, TrackingKind::Impression);
        // The impressions are already in the list, so when one tick makes both due they are queued
        // ahead of the ad's start event.
        if (linear) {
            addLinearTimeline(linear);
            if (isAtStartOfContent)
                m_prerollDuration += linear->duration();
        }
    }
}

void KZVideoPlayerObserver::addLinearTimeline(const std::shared_ptr<KZVMAPLinear>& linear)
{
    double duration = linear->duration();
    double start = linear->getStartTime();
    double end = linear->getEndTime();
    m_linears.push_back(linear);
    m_durationOfAllLinears += duration;
    auto& events = linear->trackingEvents();
    // Yields null when the ad has no tracking events or none of this type; addTracking ignores
    // null, so such an ad still gets its start and completion actions.
    auto tracking = [&](int32_t type) { return events ? events->findTrackingForEventType(type) : nullptr; };
    addTracking(start, tracking(KZVMAPTrackingTypeStart), TrackingKind::Start);
    addAction(start, &KZVideoPlayerObserver::adStarted);
    // An ad that starts at 10 and lasts 20 seconds has these three events at 15, 20 and 25.
    addTracking(start + 0.25 * duration, tracking(KZVMAPTrackingTypeFirstQuartile), TrackingKind::FirstQuartile);
    addTracking(start + 0.5 * duration, tracking(KZVMAPTrackingTypeMidpoint), TrackingKind::Midpoint);
    addTracking(start + 0.75 * duration, tracking(KZVMAPTrackingTypeThirdQuartile), TrackingKind::ThirdQuartile);
    addTracking(end, tracking(KZVMAPTrackingTypeComplete), TrackingKind::Complete);
    // Added after the start action, so a tick that passes the whole ad still reports the start
    // before the completion.
    addAction(end, &KZVideoPlayerObserver::adCompleted);
}

void KZVideoPlayerObserver::addTracking(double time, const std::vector<platform::URL>* addresses, TrackingKind kind)
{
    if (!addresses)
        return;
    // The loop goes on after the allowance is spent so that the remaining addresses are counted as
    // dropped.
    for (auto& address : *addresses) {
        if (takeTrackingAllowance(kind))
            m_notifications.push_back(KZVideoPlayerNotification::initWithTimeIntervalAndUrlAndSelectorOnTarget(
                time, address, nullptr, {}, m_timelineMemory));
    }
}

void KZVideoPlayerObserver::addAction(double time, void (KZVideoPlayerObserver::*operation)())
{
    // The cast holds because the target passed along is this observer. The reference is weak since
    // the observer owns the list; a strong one would form a cycle and keep it alive forever.
    // Actions do not use up any tracking allowance.
    m_notifications.push_back(KZVideoPlayerNotification::initWithTimeIntervalAndUrlAndSelectorOnTarget(
        time, std::nullopt,
        [operation](platform::Object& target) { (static_cast<KZVideoPlayerObserver&>(target).*operation)(); },
        weakAs<platform::Object>(), m_timelineMemory));
}

void KZVideoPlayerObserver::updateMovieProgress(double streamTime)
{
    // Actions that come due are only queued here, so when they run the playing ad has already been
    // updated by the code below.
    executeTrackingEventsForTime(streamTime);

    std::shared_ptr<KZVMAPLinear> playing;
    for (auto& linear : m_linears) {
        // Both ends are exclusive: for an ad from 10 to 30, ticks at exactly 10 or 30 count as
        // content. This matches the notifications, which are not due at their exact time either.
        if (linear->getStartTime() < streamTime && linear->getEndTime() > streamTime) {
            playing = linear;
            break;
        }
    }
    double timeRemaining = 0;
    if (playing) {
        timeRemaining = playing->getEndTime() - streamTime;
        m_currentPlayingLinear = playing;
        if (!m_shownCompanionForCurrentLinear) {
            offerCompanions(*playing);
            m_shownCompanionForCurrentLinear = true;
        }
    } else if (m_currentPlayingLinear) {
        m_currentPlayingLinear = nullptr;
        m_shownCompanionForCurrentLinear = false;
    }

    if (!m_adPlayingCallback)
        return;
    std::shared_ptr<KZVideoPlayerEventArgs> report;
    if (playing) {
        report = KZVideoPlayerEventArgs::initAdPlayingWithTimeRemainingCanSkipSkipTimeRemainingHasClickThrough(
            timeRemaining, false, -1.0, playing->clickThrough().has_value());
    } else {
        // Stays 0 when the document lacks the extension.
        double contentLength = 0;
        if (auto& extension = m_vmapDocument->unicornOnce())
            contentLength = static_cast<double>(extension->contentLength());
        report = KZVideoPlayerEventArgs::initVideoPlayingAtPointVideoDuration(
            contentTimeForStreamTime(streamTime), contentLength);
    }
    // The callback may replace this observer; the report is made before and the call is the last step.
    auto callback = m_adPlayingCallback;
    // Calling the local copy keeps the function alive even if it sets another callback while
    // running.
    callback(report);
}

void KZVideoPlayerObserver::offerCompanions(KZVMAPLinear& linear)
{
    // Companions belong to the inline ad, which is reached as the parent of its linear part.
    auto inlineAd = std::dynamic_pointer_cast<KZVMAPInline>(linear.parent());
    auto delegate = m_delegate.lock();
    if (inlineAd && delegate)
        delegate->displayCompanionAd(inlineAd->companionAds());
}

double KZVideoPlayerObserver::getCurrentAdEndpoint() const
{
    // Answers from the latest tick, not from the player's present position.
    return m_currentPlayingLinear ? m_currentPlayingLinear->getEndTime() : -1.0;
}

double KZVideoPlayerObserver::contentTimeForStreamTime(double streamTime) const
{
    // With ads at 0 to 10 and 30 to 40, stream time 35 loses 10 for the finished ad and 5 for the
    // part played of the second, giving 20. The result stays 20 from 30 through 40, then moves on.
    double content = streamTime;
    for (auto& linear : m_linears) {
        double start = linear->getStartTime();
        double end = linear->getEndTime();
        if (end <= streamTime)
            content -= linear->duration();
        else if (start < streamTime)
            content -= streamTime - start;
    }
    return content;
}

double KZVideoPlayerObserver::streamTimeForContentTime(double contentTime) const
{
    // Order matters because each ad passed pushes the point later and may bring it up to the next
    // ad. With ads at 0 to 10 and 30 to 40, content time 20 becomes 30 and then 40; testing the
    // second ad first would miss it and stop at 30. The sort works on a copy, leaving the
    // timeline's list as it was.
    auto ordered = m_linears;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto& left, const auto& right) { return left->getStartTime() < right->getStartTime(); });
    double stream = contentTime;
    for (auto& linear : ordered) {
        if (linear->getStartTime() <= stream)
            stream += linear->duration();
    }
    return stream;
}

void KZVideoPlayerObserver::seekFromTimeToTime(double fromTime, double toTime)
{
    // Sent marks survive a backward jump, so a stretch played again does not repeat its requests.
    if (toTime <= fromTime)
        return;
    // Call this before the first tick at the new time, or that tick requests the skipped
    // addresses. A seek from 12 to 20 marks requests due at 15 and 20 but not one at 25. One due
    // at exactly 12 is left to the next tick, as a tick at 12 would not have fired it yet.
    for (auto& notification : m_notifications) {
        if (!notification->sent() && notification->url() && notification->timeInterval() > fromTime
            && notification->timeInterval() <= toTime)
            notification->setSent(true);
    }
}

void KZVideoPlayerObserver::executeTrackingEventsForTime(double streamTime)
{
    // The actions that come due run after this tick, in list order, as one turn of the main queue:
    // a seek over a long pod makes many due at once.
    std::vector<std::pair<std::weak_ptr<platform::Object>, KZVideoPlayerNotification::Action>> dueActions;
    for (auto& notification : m_notifications) {
        if (notification->sent() || !(notification->timeInterval() < streamTime))
            continue;
        if (notification->url())
            executeUrlRequestAsync(*notification->url());
        // Marked before its action has run, so another tick arriving ahead of the queued turn
        // cannot fire it twice. The mark is set even when the target is gone.
        notification->setSent(true);
        auto target = notification->targetOfAction();
        if (target && notification->hasAction())
            dueActions.emplace_back(target, notification->actionToTake());
    }
    if (dueActions.empty())
        return;
    // The block owns copies of the actions, so rebuilding the timeline in the meantime does not
    // disturb them. Targets are locked again one by one, as an earlier action or other work may
    // have released them.
    platform::DispatchQueue::main()->async([dueActions = std::move(dueActions)] {
        for (auto& [weakTarget, action] : dueActions) {
            if (auto target = weakTarget.lock())
                action(*target);
        }
    });
}

void KZVideoPlayerObserver::executeUrlRequestAsync(const platform::URL& url)
{
    if (!url.isHTTP())
        return;
    // The queue is shared with the library's other requests: a tracking server that does not
    // answer gives up its place after a short wait.
    platform::HTTPRequest request(url);
    request.setTimeoutInterval(kTrackingRequestTimeout);
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    operation->setQueuePriority(platform::Operation::QueuePriority::VeryLow);
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

void KZVideoPlayerObserver::videoClicked()
{
    // The local reference keeps the ad alive through the delegate call below, even if the playing
    // ad changes meanwhile.
    auto linear = m_currentPlayingLinear;
    if (!linear)
        return;
    // The dropped count runs on over the document's life, so the difference gives this click's
    // share. With 298 click requests spent, an ad naming four addresses sends two and logs two.
    size_t droppedBefore = droppedTrackingRequests(TrackingKind::Click);
    for (auto& address : linear->clickTracking()) {
        if (takeTrackingAllowance(TrackingKind::Click))
            executeUrlRequestAsync(address);
    }
    logDroppedTracking(TrackingKind::Click, droppedTrackingRequests(TrackingKind::Click) - droppedBefore);
    // The delegate hears of the click even when no tracking request was allowed, and the
    // click-through it gets may be empty.
    if (auto delegate = m_delegate.lock())
        delegate->videoAdClicked(linear->clickThrough());
}

// Calls the given delegate method, holding the delegate for the length of the call; once it is
// gone the event is dropped.
template <typename Event> void KZVideoPlayerObserver::forward(Event event)
{
    if (auto delegate = m_delegate.lock())
        ((*delegate).*event)();
}

void KZVideoPlayerObserver::videoStarted() { forward(&KZVideoPlayerDelegate::videoStarted); }
void KZVideoPlayerObserver::videoPaused() { forward(&KZVideoPlayerDelegate::videoPaused); }
void KZVideoPlayerObserver::videoPlayed() { forward(&KZVideoPlayerDelegate::videoPlayed); }
void KZVideoPlayerObserver::videoStopped() { forward(&KZVideoPlayerDelegate::videoStopped); }
void KZVideoPlayerObserver::videoFinished() { forward(&KZVideoPlayerDelegate::videoFinished); }
// The timeline's actions call this and adCompleted from the main queue, after the tick that passed
// the ad's start or end.
void KZVideoPlayerObserver::adStarted() { forward(&KZVideoPlayerDelegate::adStarted); }
void KZVideoPlayerObserver::adCompleted() { forward(&KZVideoPlayerDelegate::adCompleted); }
