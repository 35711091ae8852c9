/*
 * Runs the map tab around a map view controller that holds the layer and the loop: play button,
 * legend, progress bar, options popup and ad parameters. Saved settings and the popup's choices go
 * through the same delegate methods, which hand a value to the map and store it in the settings.
 * Playing is tracked by one flag, set in startAnimations and cleared in stopAnimations; neither
 * touches the play button, so its look is up to the caller. Loading hands the views over first,
 * then applies the settings; unloading lets go of them and ends the location listening.
 */
#include "app/maps/MapSectionViewController.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/maps/MapOptionsViewController.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapViewController.h"
#include "app/maps/NRVWeakListeners.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Format.h"
#include "platform/graphics/Image.h"
#include "platform/map/MapView.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace {

using NRVMainBundle::localizedStringForKey;

void setAdMapLayer(const std::string& code) { NRVAdManager::sharedNRVAdManager()->setAdParameterServiceMapLayer(code); }

} // namespace

MapSectionViewController::MapSectionViewController()
    : m_mapViewController(NRVMapViewController::create())
{
    registerOutlet("mapView", mapView);
    registerOutlet("mapsAreaView", mapsAreaView);
    registerOutlet("commandBar", commandBar);
    registerOutlet("playButton", playButton);
    registerOutlet("showOptionsButton", showOptionsButton);
    registerOutlet("expandButton", expandButton);
    registerOutlet("animationLabel", animationLabel);
    registerOutlet("animationProgressView", animationProgressView);
    registerOutlet("legendContainer", legendContainer);
    registerOutlet("legendRadarUS", legendRadarUS);
    registerOutlet("legendRadarNonUS", legendRadarNonUS);
    registerOutlet("legendClouds", legendClouds);
    registerOutlet("legendTemperature", legendTemperature);
    registerOutlet("legendFeelsLike", legendFeelsLike);
    registerOutlet("legend24HourRain", legend24HourRain);
    registerOutlet("legend24HourSnow", legend24HourSnow);
    registerOutlet("legendUV", legendUV);
    registerOutlet("legendTemperatureUnitLabel", legendTemperatureUnitLabel);
    registerOutlet("legendFeelsLikeUnitLabel", legendFeelsLikeUnitLabel);
    registerOutlet("legend24HourRainUnitLabel", legend24HourRainUnitLabel);
    registerOutlet("legend24HourSnowUnitLabel", legend24HourSnowUnitLabel);
    // Outlet names count from 1 while the arrays count from 0, so index 0 becomes
    // legendTemperatureValueLabel1. The array's own length decides how many names are registered,
    // which lets the rain labels have a sixth.
    auto registerLabels = [this](const std::string& prefix, auto& labels) {
        for (size_t index = 0; index < labels.size(); ++index)
            registerOutlet(prefix + std::to_string(index + 1), labels[index]);
    };
    registerLabels("legendTemperatureValueLabel", legendTemperatureValueLabels);
    registerLabels("legendFeelsLikeValueLabel", legendFeelsLikeValueLabels);
    registerLabels("legend24HourRainValueLabel", legend24HourRainValueLabels);
    registerLabels("legend24HourSnowValueLabel", legend24HourSnowValueLabels);
    registerAction("togglePlayState:", [this](const std::shared_ptr<platform::Object>&) { togglePlayState(); });
    registerAction("showMapOptions:", [this](const std::shared_ptr<platform::Object>&) { showMapOptions(); });
    registerAction("expand:", [this](const std::shared_ptr<platform::Object>&) { expand(); });
    // The observation is ended by the destructor, so the handler never outlives the tab.
    platform::NotificationCenter::defaultCenter()->addObserver(this,
        platform::UIApplicationWillResignActiveNotification,
        [this](const platform::Notification&) { handleBackgroundingNotification(); });
}

MapSectionViewController::~MapSectionViewController()
{
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    stopListeningForLocation();
}

// Life cycle.

void MapSectionViewController::viewDidLoad()
{
    NRVContentViewController::viewDidLoad();
    m_mapViewController->setDelegate(weakAs<MapSectionViewController>());
    // Built here because the entries copy the outlets' pointers, which must be filled in first,
    // and before layerSelectedWithName below, which looks up its legend in this table. Several
    // layers share one legend, and an outlet that is null stays as a null entry, which
    // updateMapLegend skips.
    m_layerNameToLegendMap = {
        { "radar", legendRadarUS },
        { "eurorad", legendRadarUS },
        { "future_radar_ff", legendRadarUS },
        { "satrad", legendRadarUS },
        { "future_satrad_ff", legendRadarUS },
        { "sat", legendClouds },
        { "temp", legendTemperature },
        { "feelslike", legendFeelsLike },
        { "rain", legend24HourRain },
        { "future_rain_ff", legend24HourRain },
        { "snow", legend24HourSnow },
        { "future_snow_ff", legend24HourSnow },
        { "uv", legendUV },
    };

    m_mapViewController->setMapView(mapView);
    m_mapViewController->setMapContainerView(mapsAreaView);
    setReplacementHeaderView(legendContainer);
    m_mapViewController->mapDidLoad();

    auto settings = NRVSettingsService::sharedInstance();
    // The saved choices are replayed through the methods the popup calls. Each writes the value it
    // was given back to the settings, and the first two also stop the loop, so the tab starts with
    // nothing playing.
    layerSelectedWithName(settings->mapLayer());
    poiSelectedWithType(static_cast<int32_t>(settings->mapPOIType()));
    mapAnimationSpeedSelected(settings->mapAnimationSpeed());
    mapTransparencySelected(settings->mapLayerTransparency());
    gpsDotEnabledStateSelected(settings->gpsDotEnabled());
    mapTypeSelected(static_cast<uint32_t>(settings->mapBaseTileType()));

    if (settings->isFutureRadarEnabled() && animationProgressView) {
        auto frame = animationProgressView->frame();
        animationProgressView->setFrame({ frame.x(), frame.y(), 68, frame.height() });
    }
    if (animationProgressView)
        animationProgressView->setProgress(0);
    updateLegendLabels();
    // The check keeps one registration at a time. The listener is given a weak reference to the
    // tab, so being registered with the cache does not keep the tab alive.
    if (!m_locationListener) {
        m_locationListener
            = std::make_shared<NRVWeakLocationListener<MapSectionViewController>>(weakAs<MapSectionViewController>());
        ApplicationCacheFactory::sharedInstance()->cache()->startListeningForCurrentLocationWithDelegate(
            m_locationListener);
    }
}

void MapSectionViewController::viewWillAppear(bool animated)
{
    NRVContentViewController::viewWillAppear(animated);
    NRVBeaconService::sharedInstance()->emitBeacon("map:displayed");
    attemptToSetSlotNameRefreshAd(kSlotName, false);
    setDarkGlass(true);
    if (showOptionsButton)
        showOptionsButton->setEnabled(true);
    // With the location service off the dot is switched off in the settings too, so it stays off
    // after the service returns until it is chosen again.
    if (!NRVSettingsService::sharedInstance()->isAppLocationServiceEnabled())
        gpsDotEnabledStateSelected(false);
    m_mapViewController->mapWillAppear();
    updateLegendLabels();
    setAdMapLayer(adCodeForLayer(NRVSettingsService::sharedInstance()->mapLayer()));
}

void MapSectionViewController::viewWillDisappear(bool animated)
{
    NRVContentViewController::viewWillDisappear(animated);
    m_mapViewController->mapWillDisappear();
    stopAnimations();
    deselectPlayButton();
    setAdMapLayer("nl");
}

void MapSectionViewController::viewDidUnload()
{
    // The table and the current legend hold shared pointers to the same views as the outlets, so
    // clearing the outlets alone would keep those views alive.
    m_layerNameToLegendMap.clear();
    m_currentLegendView = nullptr;
    for (auto* legend : { &legendRadarUS, &legendRadarNonUS, &legendClouds, &legendTemperature, &legendFeelsLike,
             &legend24HourRain, &legend24HourSnow, &legendUV })
        *legend = nullptr;
    for (auto* label : { &legendTemperatureUnitLabel, &legendFeelsLikeUnitLabel, &legend24HourRainUnitLabel,
             &legend24HourSnowUnitLabel })
        *label = nullptr;
    legendTemperatureValueLabels = {};
    legendFeelsLikeValueLabels = {};
    legend24HourRainValueLabels = {};
    legend24HourSnowValueLabels = {};
    // mapDidUnload comes before the views are taken away, so the controller can still reach them
    // while it winds down.
    m_mapViewController->mapDidUnload();
    m_mapViewController->setMapView(nullptr);
    m_mapViewController->setMapContainerView(nullptr);
    setReplacementHeaderView(nullptr);
    legendContainer = nullptr;
    mapView = nullptr;
    mapsAreaView = nullptr;
    commandBar = nullptr;
    playButton = nullptr;
    showOptionsButton = nullptr;
    expandButton = nullptr;
    animationLabel = nullptr;
    animationProgressView = nullptr;
    NRVContentViewController::viewDidUnload();
    stopListeningForLocation();
}

void MapSectionViewController::stopListeningForLocation()
{
    // Both the destructor and viewDidUnload come here, and the null check makes the second call
    // harmless. The cache is given the same listener object that was registered; dropping it
    // afterwards lets a later viewDidLoad register a new one.
    if (!m_locationListener)
        return;
    ApplicationCacheFactory::sharedInstance()->cache()->stopListeningForCurrentLocationWithDelegate(m_locationListener);
    m_locationListener = nullptr;
}

// Options.

std::string MapSectionViewController::adCodeForLayer(const std::string& layer)
{
    static const std::map<std::string, std::string> codes { { "radar", "radr" }, { "sat", "clds" },
        { "satrad", "racl" }, { "temp", "temp" }, { "feelslike", "felk" }, { "uv", "uvnx" }, { "rain", "24hr" },
        { "snow", "24hs" } };
    auto found = codes.find(layer);
    return found == codes.end() ? std::string() : found->second;
}

void MapSectionViewController::layerSelectedWithName(const std::string& name)
{
    stopAnimations();
    // The name has to be stored before updateMapLegend runs, since the legend is looked up by this
    // member and not by an argument.
    m_currentMapLayerName = name;
    m_mapViewController->updateMapLayerWithName(name);
    updateMapLegend();
    NRVSettingsService::sharedInstance()->setMapLayer(name);
    setAdMapLayer(name);
}

void MapSectionViewController::poiSelectedWithType(int32_t type)
{
    stopAnimations();
    // The old marks go before the new kind is requested, otherwise both kinds could be on the map
    // together. The type is kept even without a map view, because showMapOptions passes it to the
    // popup.
    if (mapView)
        mapView->removeAllAnnotations();
    m_poiType = type;
    NRVSettingsService::sharedInstance()->setMapPOIType(type);
    m_mapViewController->requestPOIsForType(type);
}

void MapSectionViewController::mapTypeSelected(uint32_t type)
{
    // Types above 2 are shown as 2, the last of the three kinds, while the settings keep the value
    // as it came: a 5 is displayed as hybrid and stored as 5.
    if (mapView)
        mapView->setMapType(static_cast<platform::MapType>(std::min<uint32_t>(type, 2)));
    NRVSettingsService::sharedInstance()->setMapBaseTileType(type);
}

void MapSectionViewController::mapTransparencySelected(float alpha)
{
    // The value is used directly as the overlay's alpha and is not inverted, so 1 means an opaque
    // layer, not an invisible one.
    m_mapViewController->setOverlayAlpha(alpha);
    NRVSettingsService::sharedInstance()->setMapLayerTransparency(alpha);
}

void MapSectionViewController::mapAnimationSpeedSelected(float speed)
{
    m_mapViewController->setAnimationSpeed(speed);
    NRVSettingsService::sharedInstance()->setMapAnimationSpeed(speed);
}

void MapSectionViewController::gpsDotEnabledStateSelected(bool enabled)
{
    if (mapView)
        mapView->setShowsUserLocation(enabled);
    NRVSettingsService::sharedInstance()->setGpsDotEnabled(enabled);
}

// The loop's time and progress.

void MapSectionViewController::updateTimeStamp(const std::optional<std::string>& time)
{
    if (animationLabel)
        animationLabel->setText(localizedStringForKey("maps.progressMonitor.label") + " " + time.value_or("--"));
}

void MapSectionViewController::updateTotalFrames(unsigned total)
{
    if (animationProgressView)
        animationProgressView->setProgress(0);
    m_totalAnimationFrames = total;
}

void MapSectionViewController::updateFrameNumber(unsigned position)
{
    if (!animationProgressView)
        return;
    // A loop of fewer than two frames has nowhere to go: its one frame fills the bar.
    unsigned total = m_totalAnimationFrames;
    // Positions count from 0, so the last of 25 frames is 24 and 24 / 24 fills the bar, while
    // position 12 gives 0.5. The casts avoid integer division, and the test on total also keeps
    // total - 1 from wrapping around when there are no frames.
    float progress = total < 2 ? 1.0f : static_cast<float>(position) / static_cast<float>(total - 1);
    animationProgressView->setProgress(progress);
}

// Playing.

void MapSectionViewController::togglePlayButton()
{
    if (playButton)
        playButton->setSelected(!playButton->isSelected());
}

void MapSectionViewController::deselectPlayButton()
{
    if (playButton)
        playButton->setSelected(false);
}

void MapSectionViewController::togglePlayState()
{
    if (m_animationsOn) {
        togglePlayButton();
        NRVBeaconService::sharedInstance()->emitBeacon("map:stop-animating");
        stopAnimations();
        return;
    }
    // The question about past or future is put for a place in the US with future radar enabled.
    // With no location yet, or one without a country code, play starts at once. The button is not
    // flipped before the question, because the answer may be to cancel.
    if (NRVSettingsService::sharedInstance()->isFutureRadarEnabled() && m_currentLocation
        && m_currentLocation->countryCode() == std::optional<std::string>("US")) {
        askUserForLayerTimeFrame();
        return;
    }
    NRVBeaconService::sharedInstance()->emitBeacon("map:start-animating");
    togglePlayButton();
    startAnimations();
}

void MapSectionViewController::askUserForLayerTimeFrame()
{
    // The two options are numbered in the order given here, 0 for past and 1 for future, and
    // actionSheetClickedButtonAtIndex relies on that order.
    auto sheet = platform::ActionSheet::create(localizedStringForKey("maps.futureAnimationDialog.title"),
        weakAs<MapSectionViewController>(), localizedStringForKey("common.button.cancel"), std::nullopt,
        { localizedStringForKey("maps.futureAnimationDialog.pastOption"),
            localizedStringForKey("maps.futureAnimationDialog.futureOption") });
    showActionSheet(sheet);
}

void MapSectionViewController::actionSheetClickedButtonAtIndex(platform::ActionSheet&, int buttonIndex)
{
    // The layer may be null, and then the loop is still started, without a choice of series.
    // Otherwise the flag is set before startAnimations, so that the choice is in place when the
    // loop begins. An index other than 0 or 1 starts no loop and leaves the button as it was.
    auto layer = m_mapViewController->mapLayer();
    if (buttonIndex == 0) {
        if (layer)
            layer->setFutureSeriesAnimation(false);
        attemptToSetSlotNameRefreshAd(kSlotName, false);
        startAnimations();
        NRVBeaconService::sharedInstance()->emitBeacon("map:start-animating");
        togglePlayButton();
    } else if (buttonIndex == 1) {
        if (layer)
            layer->setFutureSeriesAnimation(true);
        attemptToSetSlotNameRefreshAd(kFutureSlotName, false);
        startAnimations();
        togglePlayButton();
        // The plain radar layer has an ad code of its own for the future loop; with another layer
        // the code already set stays.
        if (NRVSettingsService::sharedInstance()->mapLayer() == "radar")
            setAdMapLayer("fura");
    }
    setDarkGlass(true);
    NRVBeaconService::sharedInstance()->emitBeacon("map:start-animating");
}

void MapSectionViewController::animateCommandBar(double labelY, double progressAlpha)
{
    // The block may run after the tab is gone, so it holds a weak reference and gives up if that
    // no longer locks. The outlets are tested inside the block because viewDidUnload may have
    // emptied them in the meantime.
    std::weak_ptr<MapSectionViewController> weakThis = weakAs<MapSectionViewController>();
    platform::View::animateWithDurationAnimations(kLabelAnimationDuration, [weakThis, labelY, progressAlpha] {
        auto self = weakThis.lock();
        if (!self)
            return;
        if (self->animationLabel)
            self->animationLabel->setFrame({ 50, labelY, 155, 12 });
        if (self->animationProgressView)
            self->animationProgressView->setAlpha(progressAlpha);
    });
}

void MapSectionViewController::startAnimations()
{
    m_mapViewController->startAnimations();
    m_animationsOn = true;
    // The bar is placed and made invisible before the animation, so it fades in from 0 to 1. Its
    // top is at 20; the label moves to 6 and is 12 high, so it ends at 18, just above the bar.
    if (animationProgressView) {
        animationProgressView->setFrame({ 48, 20, 155, 9 });
        animationProgressView->setAlpha(0);
    }
    animateCommandBar(6, 1);
}

void MapSectionViewController::stopAnimations()
{
    // Runs without asking whether a loop is playing, so callers need not check first. The label
    // slides down to 15 as the bar fades out, into the room the bar leaves.
    m_mapViewController->stopAnimations();
    m_animationsOn = false;
    animateCommandBar(15, 0);
}

// Options popup and full screen.

void MapSectionViewController::showMapOptions()
{
    stopAnimations();
    deselectPlayButton();
    if (showOptionsButton)
        showOptionsButton->setEnabled(false);
    NRVBeaconService::sharedInstance()->emitBeacon("map:layers-button-pressed");
    auto options = NRVBaseViewController::viewControllerFromNib<MapOptionsViewController>();
    if (!options)
        return;
    // The popup's fields are filled before it is shown, from the state of this tab and its map and
    // not from the settings. A missing layer, or one without a type, is passed as an empty name.
    options->setDelegate(weakAs<MapSectionViewController>());
    auto layer = m_mapViewController->mapLayer();
    options->setSelectedLayerName(layer && layer->layerType() ? *layer->layerType() : std::string());
    if (mapView)
        options->setSelectedMapType(static_cast<uint32_t>(mapView->mapType()));
    options->setSelectedPOIType(m_poiType);
    options->setCurrentMapTransparency(m_mapViewController->overlayAlpha());
    options->setCurrentMapAnimationSpeed(m_mapViewController->animationSpeed());
    showPopupViewWithAds(options, false);
}

void MapSectionViewController::expand()
{
    bool isFullScreen = fullScreen();
    if (expandButton) {
        expandButton->setImageForState(
            platform::Image::imageNamed(isFullScreen ? "Maps Expand Button" : "Maps Collapse Button"),
            platform::ControlStateNormal);
    }
    NRVBeaconService::sharedInstance()->emitBeacon(
        isFullScreen ? "map:expand-button-pressed" : "map:shrink-button-pressed");
    setFullScreen(!isFullScreen);
    if (mapView) {
        auto frame = mapView->frame();
        // fullScreen() is asked again because the state has just changed. The height loses 0.5 on
        // entering and gains 0.5 on leaving, so the nudges of two presses add up to zero.
        double nudge = fullScreen() ? -0.5 : 0.5;
        mapView->setFrame({ frame.x(), frame.y(), frame.width(), frame.height() + nudge });
    }
}

// The legend.

void MapSectionViewController::updateMapLegend()
{
    // The old legend goes first, so a layer without a legend, or a missing container, leaves the
    // place empty instead of showing the last layer's scale.
    if (m_currentLegendView)
        m_currentLegendView->removeFromSuperview();
    m_currentLegendView = nullptr;
    auto found = m_layerNameToLegendMap.find(m_currentMapLayerName);
    if (found == m_layerNameToLegendMap.end() || !found->second || !legendContainer)
        return;
    auto legend = found->second;
    auto frame = legend->frame();
    legend->setFrame({ kLegendX, frame.y(), frame.width(), frame.height() });
    legendContainer->addSubview(legend);
    m_currentLegendView = legend;
}

std::string MapSectionViewController::unitLocalizationStringForQuantity(int quantityClass)
{
    switch (NRVSettingsService::sharedInstance()->unitOfMeasureSelection()) {
    case 0:
        return "imperial";
    case 1:
        return "metric";
    default:
        // Any other selection is a mix in which classes 0 and 1 are metric and higher ones
        // imperial. The legend asks with 0 for temperatures and 1 for rain and snow, so for it the
        // mix looks the same as metric.
        return quantityClass <= 1 ? "metric" : "imperial";
    }
}

std::string MapSectionViewController::legendValueString(const std::string& quantity, int position, int quantityClass)
{
    // For position 3 of the temperatures under metric the key is
    // legend.temperature.value.3.metric.
    return localizedStringForKey(platform::format(
        "legend.%@.value.%d.%@", quantity, position, unitLocalizationStringForQuantity(quantityClass)));
}

std::string MapSectionViewController::legendTemperatureUnit() const
{
    return localizedStringForKey("legend.temperature.units." + unitLocalizationStringForQuantity(0));
}

std::string MapSectionViewController::legend24HourRainUnit() const
{
    return localizedStringForKey("legend.rain.units." + unitLocalizationStringForQuantity(1));
}

std::string MapSectionViewController::legend24HourSnowUnit() const
{
    return localizedStringForKey("legend.snow.units." + unitLocalizationStringForQuantity(1));
}

std::string MapSectionViewController::temperatureStringForLabelPosition(int position) const
{
    return legendValueString("temperature", position, 0);
}

std::string MapSectionViewController::rainAmountStringForLabelPosition(int position) const
{
    return legendValueString("rain", position, 1);
}

std::string MapSectionViewController::snowAmountStringForLabelPosition(int position) const
{
    return legendValueString("snow", position, 1);
}

std::string MapSectionViewController::feelsLikeStringForLabelPosition(int position) const
{
    return legendValueString("feelsLike", position, 0);
}

void MapSectionViewController::updateLegendLabels()
{
    auto setText = [](const std::shared_ptr<platform::Label>& label, const std::string& text) {
        if (label)
            label->setText(text);
    };
    setText(legendTemperatureUnitLabel, legendTemperatureUnit());
    setText(legendFeelsLikeUnitLabel, legendTemperatureUnit());
    setText(legend24HourRainUnitLabel, legend24HourRainUnit());
    setText(legend24HourSnowUnitLabel, legend24HourSnowUnit());
    for (int position = 1; position <= 5; ++position) {
        auto index = static_cast<size_t>(position - 1);
        setText(legendTemperatureValueLabels[index], temperatureStringForLabelPosition(position));
        setText(legend24HourSnowValueLabels[index], snowAmountStringForLabelPosition(position));
        setText(legend24HourRainValueLabels[index], rainAmountStringForLabelPosition(position));
        setText(legendFeelsLikeValueLabels[index], feelsLikeStringForLabelPosition(position));
    }
    // The rain scale has a sixth value, so it is filled outside the loop of five.
    setText(legend24HourRainValueLabels[5], rainAmountStringForLabelPosition(6));
}

// Place and foreground.

void MapSectionViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    if (m_animationsOn) {
        stopAnimations();
        deselectPlayButton();
    }
    // Stored even when it is null; togglePlayState then starts the loop without its question, and
    // the map stays where it was.
    m_currentLocation = location;
    if (location && mapView)
        mapView->setCenterCoordinate({ location->coordinate().latitude, location->coordinate().longitude }, true);
}

void MapSectionViewController::handleBackgroundingNotification()
{
    // The loop does not start again by itself when the application comes back; the deselected
    // button shows that play has to be pressed.
    stopAnimations();
    deselectPlayButton();
}
