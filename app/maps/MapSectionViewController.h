#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/maps/MapOptionsViewControllerDelegate.h"
#include "app/maps/NRVMapViewControllerDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "platform/ui/ActionSheet.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class NRVLocation;
class NRVMapViewController;

namespace platform {
class Button;
class Label;
class MapView;
class ProgressView;
}

// The maps tab: the map with the weather layer, its legend in the root's header, the radar loop
// with its frame time and progress, the options popup and full screen. The user's map choices are
// restored from the settings when the tab loads and stored again as they change.
class MapSectionViewController : public NRVContentViewController,
                                 public platform::ActionSheetDelegate,
                                 public MapOptionsViewControllerDelegate,
                                 public NRVMapViewControllerDelegate {
    PLATFORM_OBJECT(MapSectionViewController, NRVContentViewController)
public:
    static constexpr const char* kSlotName = "weather.map";
    static constexpr const char* kFutureSlotName = "weather.map.future";
    static constexpr platform::TimeInterval kLabelAnimationDuration = 0.25;
    // The legend lies in the header between the buttons the root shows over this tab: the back
    // button ends at x 88 and the refresh button starts at x 232 (the legends are 140 wide).
    static constexpr double kLegendX = 90;

    MapSectionViewController();
    ~MapSectionViewController() override;

    std::string tabName() const override { return "maps"; }
    std::string checkpointName() const override { return "Map Tab"; }
    std::string pageName() override { return "Maps"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    // The ad-targeting code of a settings layer ("" for one without a code).
    static std::string adCodeForLayer(const std::string&);
    // The unit word ("imperial" or "metric") of a class of quantities (0 temperatures, 1
    // precipitation amounts, 2 and up the rest) in the chosen unit system.
    static std::string unitLocalizationStringForQuantity(int quantityClass); // unitLocalizationStringForQuantity:
    std::string legendTemperatureUnit() const;
    std::string legend24HourRainUnit() const;
    std::string legend24HourSnowUnit() const;
    std::string temperatureStringForLabelPosition(int) const; // temperatureStringForLabelPosition:
    std::string rainAmountStringForLabelPosition(int) const; // rainAmountStringForLabelPosition:
    std::string snowAmountStringForLabelPosition(int) const; // snowAmountStringForLabelPosition:
    std::string feelsLikeStringForLabelPosition(int) const; // feelsLikeStringForLabelPosition:

    // Options, from the popup and from the settings.
    void layerSelectedWithName(const std::string&) override;
    void poiSelectedWithType(int32_t) override;
    void mapTypeSelected(uint32_t) override;
    void mapTransparencySelected(float) override;
    void mapAnimationSpeedSelected(float) override;
    void gpsDotEnabledStateSelected(bool) override;

    // The map controller.
    void updateTimeStamp(const std::optional<std::string>&) override;
    void updateTotalFrames(unsigned) override;
    void updateFrameNumber(unsigned) override;

    void locationDataChanged(const std::shared_ptr<NRVLocation>&); // locationDataChanged:
    void handleBackgroundingNotification(); // handleBackgroundingNotification:
    void actionSheetClickedButtonAtIndex(platform::ActionSheet&, int buttonIndex) override;

    // Button actions.
    void togglePlayState(); // togglePlayState:
    void showMapOptions(); // showMapOptions:
    void expand(); // expand:

    void startAnimations();
    void stopAnimations();
    void updateMapLegend();
    void updateLegendLabels();

    const std::shared_ptr<NRVMapViewController>& mapViewController() const { return m_mapViewController; }
    const std::string& currentMapLayerName() const { return m_currentMapLayerName; }
    const std::shared_ptr<platform::View>& currentLegendView() const { return m_currentLegendView; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    bool animationsOn() const { return m_animationsOn; }
    int32_t poiType() const { return m_poiType; }
    unsigned totalAnimationFrames() const { return m_totalAnimationFrames; }

    // Outlets: the map area.
    std::shared_ptr<platform::MapView> mapView;
    std::shared_ptr<platform::View> mapsAreaView;
    std::shared_ptr<platform::View> commandBar;
    std::shared_ptr<platform::Button> playButton;
    std::shared_ptr<platform::Button> showOptionsButton;
    std::shared_ptr<platform::Button> expandButton;
    std::shared_ptr<platform::Label> animationLabel;
    std::shared_ptr<platform::ProgressView> animationProgressView;
    // The legend.
    std::shared_ptr<platform::View> legendContainer;
    std::shared_ptr<platform::View> legendRadarUS;
    std::shared_ptr<platform::View> legendRadarNonUS;
    std::shared_ptr<platform::View> legendClouds;
    std::shared_ptr<platform::View> legendTemperature;
    std::shared_ptr<platform::View> legendFeelsLike;
    std::shared_ptr<platform::View> legend24HourRain;
    std::shared_ptr<platform::View> legend24HourSnow;
    std::shared_ptr<platform::View> legendUV;
    std::shared_ptr<platform::Label> legendTemperatureUnitLabel;
    std::array<std::shared_ptr<platform::Label>, 5> legendTemperatureValueLabels;
    std::shared_ptr<platform::Label> legendFeelsLikeUnitLabel;
    std::array<std::shared_ptr<platform::Label>, 5> legendFeelsLikeValueLabels;
    std::shared_ptr<platform::Label> legend24HourRainUnitLabel;
    std::array<std::shared_ptr<platform::Label>, 6> legend24HourRainValueLabels;
    std::shared_ptr<platform::Label> legend24HourSnowUnitLabel;
    std::array<std::shared_ptr<platform::Label>, 5> legend24HourSnowValueLabels;

private:
    void askUserForLayerTimeFrame();
    void deselectPlayButton();
    // Moves the time label to its row and fades the progress bar, over the label animation time.
    void animateCommandBar(double labelY, double progressAlpha);
    void togglePlayButton();
    void stopListeningForLocation();
    static std::string legendValueString(const std::string& quantity, int position, int quantityClass);

    std::shared_ptr<NRVMapViewController> m_mapViewController;
    std::string m_currentMapLayerName;
    std::shared_ptr<platform::View> m_currentLegendView;
    std::map<std::string, std::shared_ptr<platform::View>> m_layerNameToLegendMap;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::atomic<bool> m_animationsOn { false };
    std::atomic<int32_t> m_poiType { 0 };
    std::atomic<unsigned> m_totalAnimationFrames { 0 };
    std::shared_ptr<ApplicationCacheLocationChangedDelegate> m_locationListener;
};
