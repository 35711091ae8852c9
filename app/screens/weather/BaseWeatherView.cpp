/*
 * Gives weather pages a pull-down refresh. A pull posts kForceUpdateNotification and starts a
 * one-shot timer that ends the spinner after kRefreshDuration even if no reload follows;
 * endRefreshingAfterReload is the other way to end it, after kRefreshEndDelay. Reloading and the
 * timestamp are left to subclasses, as the base versions report a missing method.
 */
#include "app/screens/weather/BaseWeatherView.h"

#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/RefreshControl.h"

BaseWeatherView::BaseWeatherView()
{
    // The name must match the one addRefreshControlToList passes. A sender of another type casts
    // to null, and the stored control is then kept.
    registerAction("dropViewDidBeginRefreshing:", [this](const std::shared_ptr<platform::Object>& sender) {
        dropViewDidBeginRefreshing(std::dynamic_pointer_cast<platform::RefreshControl>(sender));
    });
}

BaseWeatherView::~BaseWeatherView()
{
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
}

void BaseWeatherView::reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>&, bool)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "reloadForLocation:forFavoritateLocation:");
}

void BaseWeatherView::updateTimestamp(const platform::Date&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "updateTimestamp:");
}

void BaseWeatherView::dropViewDidBeginRefreshing(const std::shared_ptr<platform::RefreshControl>& control)
{
    if (control)
        m_refreshControl = control;
    platform::NotificationCenter::defaultCenter()->postNotificationName(kForceUpdateNotification);
    // A second pull restarts the wait; otherwise the earlier timer could end the new spinner too
    // soon.
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
    // The timer does not keep the view alive: a page that goes away takes its spinner with it.
    std::weak_ptr<BaseWeatherView> weakSelf = sharedAs<BaseWeatherView>();
    m_refreshTimer = platform::Timer::scheduledTimer(kRefreshDuration, false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->endPullDownAnimation();
    });
}

void BaseWeatherView::endPullDownAnimation()
{
    stopRefreshTimer();
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
}

void BaseWeatherView::stopRefreshTimer()
{
    if (m_refreshTimer) {
        m_refreshTimer->invalidate();
        m_refreshTimer = nullptr;
    }
}

void BaseWeatherView::addRefreshControlToList(const std::shared_ptr<platform::ScrollView>& list)
{
    if (!list)
        return;
    auto control = platform::RefreshControl::createInScrollView(list);
    control->addTargetActionForControlEvents(
        weakAs<platform::Object>(), "dropViewDidBeginRefreshing:", platform::ControlEventValueChanged);
    // A control made for a later list replaces this one, so the ending methods act on the latest
    // stored.
    m_refreshControl = control;
}

void BaseWeatherView::endRefreshingAfterReload()
{
    if (!m_refreshControl || !m_refreshControl->isRefreshing())
        return;
    std::weak_ptr<BaseWeatherView> weakSelf = sharedAs<BaseWeatherView>();
    platform::dispatchAfter(kRefreshEndDelay, platform::DispatchQueue::main(), [weakSelf] {
        // The view may be gone when the delay is over, and the control is read at that moment, not
        // when the block was queued.
        if (auto self = weakSelf.lock(); self && self->m_refreshControl)
            self->m_refreshControl->endRefreshing();
    });
}
