#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/features/inseason/SeasonalPageSupport.h"
#include "app/screens/browser/ORMMAWebBrowserViewControllerDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVLocation;
class NRVSevereWeather;
class SevereAlertDetailView;
class SevereAlertTableDataSource;
class SevereAlertTableView;

namespace platform {
class Button;
class Image;
}

// The severe-weather alerts of one place over the root screen: one alert (or none) in detail at
// once, two or more as a list whose rows slide their detail in. The background takes the colour of
// the most severe alert; the alert can be shared and the storm-readiness page opened.
class SevereAlertViewController : public NRVViewController,
                                  public platform::TableViewDelegate,
                                  public ApplicationCacheLocationChangedDelegate,
                                  public ORMMAWebBrowserViewControllerDelegate {
    PLATFORM_OBJECT(SevereAlertViewController, NRVViewController)
public:
    static constexpr const char* kSlotName = "weather.severe";
    static constexpr double kRowHeight = 60;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kSlideWidth = 320;
    // The Info.plist setting naming the mobile web site, and the page on it.
    static constexpr const char* kMobileWebSiteKey = "NRVMobileWebSite";
    static constexpr const char* kStormReadinessPath = "/safety/kzready-storm";

    SevereAlertViewController();
    ~SevereAlertViewController() override;

    // Starting from 3, the lowest severity up to the first alert of severity 1: its colour, or
    // nothing (the background stays) for a severity below 1.
    static std::optional<platform::Color> backgroundColorForAlerts(const std::vector<std::shared_ptr<NRVSevereWeather>>&);
    // The page for the place ("<page>?locid=<postal code>", the code escaped); the bare page
    // without a postal code; nothing without a web address of the site.
    static std::optional<std::string> stormReadinessAddress(const std::shared_ptr<NRVLocation>&);

    int popupMode() const override { return 3; }
    std::string pageName() override { return {}; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateViewWithCurrentLocation();
    void closeButton(const std::shared_ptr<platform::Object>& sender); // closeButton:
    void shareButtonPressed(const std::shared_ptr<platform::Object>& sender); // shareButtonPressed:
    void norvanewebButtonPressed(const std::shared_ptr<platform::Object>& sender); // norvanewebButtonPressed:
    std::shared_ptr<platform::Image> renderToImage();
    // Direction 1 from the right, 2 from the left.
    void transitionViewDirection(const std::shared_ptr<platform::View>&, int direction); // transitionView:direction:

    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    void doneWithBrowser() override;
    void registerForLocationUpdates();
    void deregisterForLocationUpdates();

    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(std::shared_ptr<NRVLocation> location) { m_currentLocation = std::move(location); } // setCurrentLocation:
    const std::shared_ptr<SevereAlertTableView>& severeAlertTableView() const { return m_severeAlertTableView; }
    const std::shared_ptr<SevereAlertTableDataSource>& severeAlertTableDataSource() const
    {
        return m_severeAlertTableDataSource;
    }
    const std::shared_ptr<SevereAlertDetailView>& severeAlertDetailView() const { return m_severeAlertDetailView; }
    bool atRootLevel() const { return m_atRootLevel; }
    double contentOffset() const { return m_contentOffset; }

    // Outlets.
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::Button> shareButton;

private:
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::shared_ptr<SevereAlertTableView> m_severeAlertTableView;
    std::shared_ptr<SevereAlertTableDataSource> m_severeAlertTableDataSource;
    std::shared_ptr<SevereAlertDetailView> m_severeAlertDetailView;
    bool m_atRootLevel { false };
    double m_contentOffset { 0 };
    std::shared_ptr<SeasonalPageSupport::LocationForwarder> m_forwarder;
};
