#include "platform/ui/AdBannerView.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/ui/AdBannerViewDelegate.h"
#include "platform/ui/AdRequest.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

    struct LoadRecord {
        std::mutex lock;
        std::vector<AdBannerView::RecordedLoad> loads;
    };

    LoadRecord& loadRecord()
    {
        static auto* record = [] {
            auto* made = new LoadRecord;
            SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard lock(made->lock);
                made->loads.clear();
            });
            return made;
        }();
        return *record;
    }

} // namespace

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
        std::lock_guard lock(m_lock);
        m_lastRequest = request;
        adUnitID = m_adUnitID;
    }
    auto& record = loadRecord();
    std::lock_guard lock(record.lock);
    record.loads.push_back({ sharedAs<AdBannerView>(), std::move(adUnitID), std::move(request) });
}

std::shared_ptr<AdRequest> AdBannerView::lastRequest() const
{
    std::lock_guard lock(m_lock);
    return m_lastRequest;
}

void AdBannerView::receiveAd()
{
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
    return record.loads;
}

} // namespace platform
