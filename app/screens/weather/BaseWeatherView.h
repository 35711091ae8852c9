#pragma once

#include "app/shell/NRVView.h"

#include <memory>

class NRVContentViewController;
class NRVLocation;

namespace platform {
class Date;
class RefreshControl;
class ScrollView;
class Timer;
}

// The base of the four section views of a weather page: the operations the weather tab calls on
// each, and pull-to-refresh for the list sections: a pull asks the tab to fetch the place again and
// the spinner stops after 5 s at the latest.
class BaseWeatherView : public NRVView {
    PLATFORM_OBJECT(BaseWeatherView, NRVView)
public:
    static constexpr const char* kForceUpdateNotification = "kForceUpdateNotification";
    static constexpr double kRefreshDuration = 5;
    // A reload that finds the spinner turning ends it this long after.
    static constexpr double kRefreshEndDelay = 1;

    BaseWeatherView();
    ~BaseWeatherView() override;

    // Abstract. `isFavorite` is false only for the GPS page.
    virtual void reloadForLocationForFavoritateLocation(
        const std::shared_ptr<NRVLocation>&, bool isFavorite); // reloadForLocation:forFavoritateLocation:
    // Abstract; nothing calls it.
    virtual void updateTimestamp(const platform::Date&); // updateTimestamp:
    virtual void collapseRows() { }

    virtual void dropViewDidBeginRefreshing(
        const std::shared_ptr<platform::RefreshControl>&); // dropViewDidBeginRefreshing:
    void endPullDownAnimation();

    std::shared_ptr<platform::Object> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<platform::Object> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NRVContentViewController> weatherViewController() const { return m_weatherViewController.lock(); }
    void setWeatherViewController(std::weak_ptr<NRVContentViewController> controller)
    {
        m_weatherViewController = std::move(controller);
    }
    const std::shared_ptr<platform::RefreshControl>& refreshControl() const { return m_refreshControl; }
    void setRefreshControl(std::shared_ptr<platform::RefreshControl> control) { m_refreshControl = std::move(control); }
    const std::shared_ptr<platform::Timer>& refreshTimer() const { return m_refreshTimer; }
    // Ends the 5 s timer of a pull without ending the spinner.
    void stopRefreshTimer();

protected:
    // The list sections' pull-to-refresh: a control in the list whose pull is sent to
    // dropViewDidBeginRefreshing:.
    void addRefreshControlToList(const std::shared_ptr<platform::ScrollView>&);
    // Called by a reload: a spinner still turning stops a second later.
    void endRefreshingAfterReload();

private:
    std::weak_ptr<platform::Object> m_delegate;
    std::weak_ptr<NRVContentViewController> m_weatherViewController;
    std::shared_ptr<platform::RefreshControl> m_refreshControl;
    std::shared_ptr<platform::Timer> m_refreshTimer;
};
