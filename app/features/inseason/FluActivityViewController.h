#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/features/inseason/SeasonalPageSupport.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <array>
#include <memory>
#include <string>

class AnimateBarView;
class NRVLocation;

namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
class ScrollView;
}

// The flu page of the seasonal tab: for a place in the United States with a flu report, up to six
// weekly activity levels as bars, newest first, and below them the national flu map. It listens
// for the current place from view load to view unload.
class FluActivityViewController : public NRVViewController,
                                  public platform::ScrollViewDelegate,
                                  public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(FluActivityViewController, NRVViewController)
public:
    static constexpr size_t kBarCount = 6;
    static constexpr const char* kMapPath = "/images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg";
    static constexpr double kReportHeight = 850;
    static constexpr double kNoReportHeight = 317;

    // The five level texts give 0 to 1 in quarters; any other text is logged and gives 0.
    static double fractionForActivity(const std::string& description);

    FluActivityViewController();
    ~FluActivityViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return true; }
    std::string pageName() override { return {}; }

    void loadFluReport();
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    void updatePageForLocationAnimated(const std::shared_ptr<NRVLocation>&, bool animated); // updatePageForLocation:animated:
    platform::Rect barFrameAtY(double y) const; // barFrameAtY:
    std::shared_ptr<AnimateBarView> barViewAtY(double y) const; // barViewAtY:
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;
    void registerForLocationUpdates();
    void deregisterForLocationUpdates();

    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    const std::array<std::shared_ptr<AnimateBarView>, kBarCount>& barImageView() const { return m_barImageView; }

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::View> graphGroupView;
    std::shared_ptr<platform::View> fluView;
    std::shared_ptr<platform::View> noReportView;
    std::shared_ptr<platform::Label> locationLabel;
    std::shared_ptr<platform::Label> weekendLabel;
    std::shared_ptr<platform::ImageView> fluReportImageView;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::Label> errorLabel;

private:
    void setContentHeight(double);

    std::array<std::shared_ptr<AnimateBarView>, kBarCount> m_barImageView;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::shared_ptr<SeasonalPageSupport::LocationForwarder> m_forwarder;
};
