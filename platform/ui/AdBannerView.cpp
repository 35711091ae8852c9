/*
 * Records banner loads and plays back answers prepared for their ad units. loadRequest logs the
 * load, takes a waiting answer and posts it to the main queue, where answer either reports a
 * failure or creates a custom event. That event reports through a relay to the banner, which tells
 * its delegate. The log, answers and allowed classes are shared by all banners under one lock,
 * while each banner guards its own changing fields with m_lock.
 */
#include "platform/ui/AdBannerView.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/AdCustomEventBanner.h"
#include "platform/ui/AdCustomEventBannerDelegate.h"

#include <map>
#include "platform/ui/AdBannerViewDelegate.h"
#include "platform/ui/AdRequest.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

    // One record serves the whole process; its lock guards all the other fields.
    struct LoadRecord {
        std::mutex lock;
        std::vector<AdBannerView::RecordedLoad> loads;
        std::map<std::string, AdBannerView::ServerAnswer> answers;
        std::map<std::string, AdBannerView::CustomEventFactory> allowedCustomEvents;
        size_t customEventClicks { 0 };
    };

    // Hands what a custom event reports on to the banner it answered for.
    class CustomEventRelay : public AdCustomEventBannerDelegate {
    public:
        // The banner owns the relay, so the relay refers back weakly to avoid a cycle. Reports
        // that come after the banner is gone are dropped.
        explicit CustomEventRelay(std::weak_ptr<AdBannerView> banner)
            : m_banner(std::move(banner))
        {
        }
        void customEventBannerDidReceiveAd(AdCustomEventBanner&, const std::shared_ptr<View>&) override
        {
            if (auto banner = m_banner.lock())
                banner->receiveAd();
        }
        void customEventBannerDidFailAd(AdCustomEventBanner&, const Error& error) override
        {
            if (auto banner = m_banner.lock())
                banner->failToReceiveAd(error);
        }
        void customEventBannerClickDidOccurInAd(AdCustomEventBanner&, const std::shared_ptr<View>&) override;

    private:
        std::weak_ptr<AdBannerView> m_banner;
    };

    LoadRecord& loadRecord()
    {
        // The record is made on first use and not deleted, so the pointer kept by the reset hook
        // stays valid.
        static auto* record = [] {
            auto* made = new LoadRecord;
            SingletonRegistry::shared().addResetHook([made] {
                // A reset keeps the allowed custom-event classes: they are program setup, not the
                // result of a run, and need no second registration.
                std::lock_guard lock(made->lock);
                made->loads.clear();
                made->answers.clear();
                made->customEventClicks = 0;
            });
            return made;
        }();
        return *record;
    }

    void CustomEventRelay::customEventBannerClickDidOccurInAd(AdCustomEventBanner&, const std::shared_ptr<View>&)
    {
        auto& record = loadRecord();
        std::lock_guard lock(record.lock);
        // A click is only counted here; the banner's delegate is not told.
        ++record.customEventClicks;
    }

} // namespace

AdBannerView::ServerAnswer AdBannerView::ServerAnswer::customEvent(
    std::string className, std::optional<std::string> serverParameter, std::optional<std::string> label)
{
    ServerAnswer answer;
    answer.kind = Kind::CustomEvent;
    answer.className = std::move(className);
    answer.serverParameter = std::move(serverParameter);
    answer.label = std::move(label);
    return answer;
}

AdBannerView::ServerAnswer AdBannerView::ServerAnswer::failure(Error error)
{
    ServerAnswer answer;
    answer.kind = Kind::Failure;
    answer.error = std::move(error);
    return answer;
}

void AdBannerView::setAnswerForNextLoadOfAdUnit(const std::string& adUnitID, ServerAnswer answer)
{
    auto& record = loadRecord();
    std::lock_guard lock(record.lock);
    // An ad unit has room for one waiting answer, so setting another before the load replaces the
    // first.
    record.answers[adUnitID] = std::move(answer);
}

void AdBannerView::allowCustomEventClass(const std::string& className, CustomEventFactory factory)
{
    auto& record = loadRecord();
    std::lock_guard lock(record.lock);
    record.allowedCustomEvents[className] = std::move(factory);
}

size_t AdBannerView::customEventClickCount()
{
    auto& record = loadRecord();
    std::lock_guard lock(record.lock);
    return record.customEventClicks;
}

std::shared_ptr<AdCustomEventBanner> AdBannerView::customEvent() const
{
    std::lock_guard lock(m_lock);
    return m_customEvent;
}

void AdBannerView::answer(const ServerAnswer& answer)
{
    if (answer.kind == ServerAnswer::Kind::Failure) {
        failToReceiveAd(answer.error);
        return;
    }
    CustomEventFactory factory;
    {
        auto& record = loadRecord();
        std::lock_guard lock(record.lock);
        // The factory is copied out and called after the lock is released. It may then use the
        // static methods of this class, which take the same non-recursive mutex.
        if (auto allowed = record.allowedCustomEvents.find(answer.className); allowed != record.allowedCustomEvents.end())
            factory = allowed->second;
    }
    auto event = factory ? factory() : nullptr;
    // Three cases end here: an unlisted class name, an empty factory, and a factory that returned
    // null.
    if (!event) {
        failToReceiveAd(Error::make("AdKitCustomEvent", 1, "Custom event class not allowed: " + answer.className));
        return;
    }
    auto relay = std::make_shared<CustomEventRelay>(sharedAs<AdBannerView>());
    std::shared_ptr<AdRequest> request;
    {
        // Event and relay are stored before the request goes out, so both outlive this call. The
        // lock is released first because an event may report at once, and the relay's path to the
        // delegate takes m_lock again.
        std::lock_guard lock(m_lock);
        m_customEvent = event;
        m_customEventRelay = relay;
        // This is the newest request, not necessarily the one that drew the answer: if a second
        // load came before this turn of the queue, the event gets the second request.
        request = m_lastRequest;
    }
    event->setDelegate(relay);
    event->requestBannerAdParameterLabelRequest(m_adSize, answer.serverParameter, answer.label, request);
}

AdBannerView::AdBannerView()
    : AdBannerView(kAdSizeBanner)
{
}

AdBannerView::AdBannerView(AdSize size)
    : View(Rect { { 0, 0 }, sizeFromAdSize(size) })
    , m_adSize(size)
{
}

std::string AdBannerView::adUnitID() const
{
    std::lock_guard lock(m_lock);
    return m_adUnitID;
}

void AdBannerView::setAdUnitID(std::string identifier)
{
    std::lock_guard lock(m_lock);
    m_adUnitID = std::move(identifier);
}

std::shared_ptr<AdBannerViewDelegate> AdBannerView::delegate() const
{
    std::lock_guard lock(m_lock);
    // The caller gets a strong pointer, so the delegate cannot vanish between this call and its
    // use, even once m_lock is released.
    return m_delegate.lock();
}

void AdBannerView::setDelegate(std::weak_ptr<AdBannerViewDelegate> delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = std::move(delegate);
}

std::shared_ptr<ViewController> AdBannerView::rootViewController() const
{
    std::lock_guard lock(m_lock);
    return m_rootViewController.lock();
}

void AdBannerView::setRootViewController(std::weak_ptr<ViewController> controller)
{
    std::lock_guard lock(m_lock);
    m_rootViewController = std::move(controller);
}

void AdBannerView::loadRequest(std::shared_ptr<AdRequest> request)
{
    std::string adUnitID;
    {
        // The banner's lock is released before the record's is taken. The two are not nested
        // anywhere in this code, so they cannot deadlock through lock order; keep it that way.
        std::lock_guard lock(m_lock);
        m_lastRequest = request;
        adUnitID = m_adUnitID;
    }
    std::optional<ServerAnswer> answer;
    {
        auto& record = loadRecord();
        std::lock_guard lock(record.lock);
        // The log holds the banner weakly but the request strongly: an entry can outlive its
        // banner and still show what was asked for. The banner must already be owned by a
        // shared_ptr.
        record.loads.push_back({ sharedAs<AdBannerView>(), adUnitID, std::move(request) });
        if (auto found = record.answers.find(adUnitID); found != record.answers.end()) {
            answer = std::move(found->second);
            // An answer serves one load. After a single setAnswerForNextLoadOfAdUnit, the first
            // load of that unit hears it and a second is logged without a reply.
            record.answers.erase(found);
        }
    }
    if (!answer)
        return;
    // The queued block does not keep the banner alive; if it is destroyed before the block runs,
    // the answer is dropped.
    std::weak_ptr<AdBannerView> weakSelf = sharedAs<AdBannerView>();
    DispatchQueue::main()->async([weakSelf, answer = std::move(*answer)] {
        if (auto self = weakSelf.lock())
            self->answer(answer);
    });
}

std::shared_ptr<AdRequest> AdBannerView::lastRequest() const
{
    std::lock_guard lock(m_lock);
    return m_lastRequest;
}

void AdBannerView::receiveAd()
{
    // delegate() has released m_lock by the time the callback runs, so the delegate may start
    // another load or replace itself from inside it.
    if (auto delegate = this->delegate())
        delegate->adViewDidReceiveAd(*this);
}

void AdBannerView::failToReceiveAd(const Error& error)
{
    if (auto delegate = this->delegate())
        delegate->adViewDidFailToReceiveAdWithError(*this, error);
}

std::vector<AdBannerView::RecordedLoad> AdBannerView::recordedLoads()
{
    auto& record = loadRecord();
    std::lock_guard lock(record.lock);
    // The copy is made under the lock, so the caller can walk it while other loads are being
    // added.
    return record.loads;
}

} // namespace platform
