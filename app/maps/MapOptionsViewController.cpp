/*
 * Runs the map options screen: a table of choices whose picks are kept in members and passed to a
 * delegate, with a beacon emitted for most of them. viewDidLoad fills the choices from the
 * settings service and starts listening to the map cache, which delivers the weather layers
 * through mapConfigurationChanged. After that, reloadTable redraws the rows from the members, so a
 * handler has to update the member before it reloads. Everything that ends the screen goes through
 * stopListening, which may be called repeatedly. Of the choices, only the GPS ones are written to
 * the settings here; the others go to the delegate alone.
 */
#include "app/maps/MapOptionsViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/maps/MapOptionsViewControllerDelegate.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVWeakListeners.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using NRVMainBundle::localizedStringForKey;

// One row of the points-of-interest section. The type is the value compared with the setting and
// given to the delegate, and it is unrelated to the row's position: the third row, for instance,
// has type 17.
struct POIOption {
    int32_t type;
    const char* labelKey;
    const char* beacon;
};

// Array order is row order. The first entry also serves as the fallback in beaconNameForPOIType,
// so the "none" entry has to stay at the front.
const POIOption kPOIOptions[] = {
    { 0, "map.options.poiType.none", "map:layers:no-poi-selected" },
    { 1, "map.options.poiType.cities", "map:layers:cities-poi-selected" },
    { 17, "map.options.poiType.schools", "map:layers:schools-poi-selected" },
    { 9, "map.options.poiType.airports", "map:layers:airports-poi-selected" },
    { 19, "map.options.poiType.parks", "map:layers:parks-poi-selected" },
    { 5, "map.options.poiType.golfCourses", "map:layers:golf-poi-selected" },
    { 21, "map.options.poiType.lakes", "map:layers:lakes-poi-selected" },
};

// Holds no type value because the row index itself is the map type: it is compared with the stored
// base tile type and sent to the delegate. Reordering the entries below would therefore change
// what an already saved setting means.
struct MapTypeOption {
    const char* labelKey;
    const char* beacon;
};

const MapTypeOption kMapTypeOptions[] = {
    { "map.options.mapType.road", "map:layers:road-view-selected" },
    { "map.options.mapType.satellite", "map:layers:satellite-view-selected" },
    { "map.options.mapType.hybrid", "map:layers:hybrid-view-selected" },
};

// Indexed directly by section number, so the order here must follow the section values, and every
// section below kSectionCount needs an entry.
const char* const kSectionHeaderKeys[]
    = { "map.options.headers.mapLayers", "map.options.headers.poi", "map.options.headers.mapType",
          "map.options.headers.transparency", "map.options.headers.animationSpeed", "map.options.headers.gps" };

const platform::Color kRowTextColor = platform::Color::fromBytes(41, 65, 91);

} // namespace

const std::vector<std::string>& MapOptionsViewController::orderedLayerKeys()
{
    // The position in this list is the row number in the layer section. "radar" must stay first,
    // because the cell code uses front() to put the checkmark on that row when the selected layer
    // is "eurorad".
    static const std::vector<std::string> keys { "radar", "sat", "satrad", "temp", "feelslike", "rain", "snow", "uv" };
    return keys;
}

const std::vector<int32_t>& MapOptionsViewController::orderedPOIKeys()
{
    // Built once, on the first call, from kPOIOptions, so the rows and the option table cannot
    // drift apart. The result is 0, 1, 17, 9, 19, 5, 21; tapping row 3 thus selects type 9.
    static const std::vector<int32_t> keys = [] {
        std::vector<int32_t> types;
        for (auto& option : kPOIOptions)
            types.push_back(option.type);
        return types;
    }();
    return keys;
}

// Several layers can share one beacon: "rain" and "future_rain_ff" both give the 24-hour rain
// name. A layer without an entry yields nullopt, and the selection code then emits nothing.
std::optional<std::string> MapOptionsViewController::beaconNameForLayer(const std::string& layer)
{
    static const std::map<std::string, std::string> beacons {
        { "radar", "map:layers:radar-overlay-selected" },
        { "eurorad", "map:layers:radar-overlay-selected" },
        { "future_radar_ff", "map:layers:radar-overlay-selected" },
        { "satrad", "map:layers:clouds-overlay-selected" },
        { "future_satrad_ff", "map:layers:radar-clouds-overlay-selected" },
        { "temp", "map:layers:temperature-overlay-selected" },
        { "feelslike", "map:layers:feels-like-overlay-selected" },
        { "rain", "map:layers:24hr-rain-overlay-selected" },
        { "future_rain_ff", "map:layers:24hr-rain-overlay-selected" },
        { "snow", "map:layers:24hr-snow-overlay-selected" },
        { "future_snow_ff", "map:layers:24hr-snow-overlay-selected" },
        { "uv", "map:layers:uv-index-overlay-selected" },
    };
    auto found = beacons.find(layer);
    if (found == beacons.end())
        return std::nullopt;
    return found->second;
}

// Searches by type rather than by row. Type 9 gives the airports beacon, while a type that is not
// listed, such as 2, falls back to the beacon of the first entry.
std::string MapOptionsViewController::beaconNameForPOIType(int32_t type)
{
    for (auto& option : kPOIOptions) {
        if (option.type == type)
            return option.beacon;
    }
    return kPOIOptions[0].beacon;
}

MapOptionsViewController::MapOptionsViewController()
{
    registerOutlet("optionsTable", optionsTable);
    registerAction("dismiss:", [this](const std::shared_ptr<platform::Object>&) { dismiss(); });
}

MapOptionsViewController::~MapOptionsViewController() { stopListening(); }

void MapOptionsViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // The row count of this section is the size of m_poiLabels, so the labels must be filled
    // before the table is reloaded at the end of this method.
    for (auto& option : kPOIOptions)
        m_poiLabels[option.type] = localizedStringForKey(option.labelKey);
    if (optionsTable) {
        // sharedAs and weakAs need the controller to be owned by a shared pointer already, which
        // is why this wiring happens here and not in the constructor.
        optionsTable->setDataSource(sharedAs<MapOptionsViewController>());
        optionsTable->setDelegate(sharedAs<MapOptionsViewController>());
    }
    // The null check keeps a second load from registering another listener while one is still
    // active. The listener gets a weak pointer, since the controller owns it through
    // m_configurationListener and a strong one would form a cycle.
    if (!m_configurationListener) {
        m_configurationListener = std::make_shared<NRVWeakMapConfigurationListener<MapOptionsViewController>>(
            weakAs<MapOptionsViewController>());
        // Without a fresh configuration the cache asks for the series list, and the layer section
        // stays empty until it comes: the rows are content on their way, and that request their work.
        if (m_layers.empty())
            m_layersOnTheirWay = platform::PendingContent::begin(optionsTable, "the map options' weather layers");
        auto cache = NRVMapCache::sharedInstance();
        cache->startListeningForMapConfigWithDelegate(m_configurationListener);
        // Tested again because a configuration delivered during the start call above would already
        // have ended the pending state in mapConfigurationChanged.
        if (m_layersOnTheirWay)
            m_layersOnTheirWay.hearWorkOf(cache->configurationWorkActivity());
    }
    auto settings = NRVSettingsService::sharedInstance();
    // The members are working copies of the settings. The cells read these copies and never the
    // settings service, so they must be set before the reload below.
    m_gpsDotOn = settings->gpsDotEnabled();
    m_selectedLayerName = settings->mapLayer();
    m_selectedMapType = static_cast<uint32_t>(settings->mapBaseTileType());
    m_selectedPOIType = static_cast<int32_t>(settings->mapPOIType());
    m_currentMapTransparency = settings->mapLayerTransparency();
    m_currentMapAnimationSpeed = settings->mapAnimationSpeed();
    reloadTable();
}

void MapOptionsViewController::viewDidUnload()
{
    // Once the outlet is cleared, reloadTable does nothing, so a late update cannot reach the old
    // table.
    optionsTable = nullptr;
    stopListening();
    NRVViewController::viewDidUnload();
}

void MapOptionsViewController::viewDidDisappear(bool animated)
{
    NRVViewController::viewDidDisappear(animated);
    stopListening();
}

void MapOptionsViewController::stopListening()
{
    // The pending marker is dropped before the early return, so it ends even when no listener is
    // registered. Clearing m_configurationListener at the end makes repeated calls harmless and
    // lets a later viewDidLoad register again.
    m_layersOnTheirWay.reset();
    if (!m_configurationListener)
        return;
    NRVMapCache::sharedInstance()->stopListeningForMapConfigWithDelegate(m_configurationListener);
    m_configurationListener = nullptr;
}

void MapOptionsViewController::mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>& config)
{
    // A null configuration changes nothing: the layers already known stay, and content still on
    // its way remains marked as pending.
    if (!config)
        return;
    m_layers = config->displayableLayers();
    reloadTable();
    // Ended only after the reload, so the layers are already handed to the table when the content
    // stops counting as pending.
    m_layersOnTheirWay.reset();
}

void MapOptionsViewController::dismiss()
{
    stopListening();
    dismissPopupView();
}

void MapOptionsViewController::reloadTable()
{
    if (optionsTable)
        optionsTable->reloadData();
}

// The table.

int MapOptionsViewController::tableViewNumberOfRowsInSection(platform::TableView&, int section)
{
    switch (section) {
    case LayerSection:
        // Zero until a configuration has arrived, and never more than the ordered keys, however
        // many layers the configuration offers: with 12 layers the section still has 8 rows.
        return static_cast<int>(std::min(m_layers.size(), orderedLayerKeys().size()));
    case POISection:
        return static_cast<int>(m_poiLabels.size());
    case MapTypeSection:
        return static_cast<int>(std::size(kMapTypeOptions));
    case TransparencySection:
    case SpeedSection:
    case GPSSection:
        return 1;
    default:
        return 0;
    }
}

std::shared_ptr<platform::View> MapOptionsViewController::tableViewViewForHeaderInSection(
    platform::TableView&, int section)
{
    // Guards the array lookup of the header key further down; a section outside the range gets no
    // header view.
    if (section < 0 || section >= kSectionCount)
        return nullptr;
    // Falls back to a width of 320 while no view is loaded to measure.
    double width = isViewLoaded() ? view()->bounds().width() : 320;
    platform::Rect frame { 10, 0, width, kHeaderHeight };
    auto header = std::make_shared<platform::View>(frame);
    header->setBackgroundColor(platform::Color::clearColor());
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 19));
    label->setTextColor(platform::Color::whiteColor());
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setBackgroundColor(platform::Color::clearColor());
    label->setText(localizedStringForKey(kSectionHeaderKeys[section]));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> MapOptionsViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    // All sections share one reuse identifier, so a recycled cell may come from a different kind
    // of row, for example a slider row now needed for text. It is therefore cleared before
    // anything is configured.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = platform::TableViewCell::create(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
    clearCell(*cell);
    // A negative row turns into a huge unsigned number and fails the upper bound checks below, so
    // one comparison covers both ends. A row out of range leaves the cell blank.
    auto row = static_cast<size_t>(indexPath.row);
    switch (indexPath.section) {
    case LayerSection: {
        // The European radar is offered as the radar row.
        std::string selected = m_selectedLayerName == "eurorad" ? orderedLayerKeys().front() : m_selectedLayerName;
        if (row < orderedLayerKeys().size()) {
            auto& key = orderedLayerKeys()[row];
            auto text = m_layers.find(key);
            // A layer that has no text in the configuration shows its raw key instead.
            configureTextCell(*cell, text == m_layers.end() ? key : text->second, key == selected);
        }
        break;
    }
    case POISection:
        if (row < orderedPOIKeys().size()) {
            int32_t type = orderedPOIKeys()[row];
            configureTextCell(*cell, m_poiLabels[type], type == m_selectedPOIType);
        }
        break;
    case MapTypeSection:
        if (row < std::size(kMapTypeOptions))
            configureTextCell(*cell, localizedStringForKey(kMapTypeOptions[row].labelKey), row == m_selectedMapType);
        break;
    case TransparencySection:
    case SpeedSection:
        configureSliderCell(*cell, static_cast<Section>(indexPath.section));
        break;
    case GPSSection:
        configureGPSCell(*cell);
        break;
    }
    return cell;
}

// Undoes what the configure methods add. The sliders and their sign labels are subviews found by
// tag, so a new control placed in the content view needs its tag in this list, or it would show
// through in recycled cells.
void MapOptionsViewController::clearCell(platform::TableViewCell& cell)
{
    cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell.textLabel()->setText("");
    cell.imageView()->setImage(nullptr);
    for (int64_t tag : { kGPSSwitchTag, kSliderTag, kPlusLabelTag, kMinusLabelTag }) {
        // Loops until the lookup fails, so several views with the same tag are all removed.
        while (auto view = cell.contentView()->viewWithTag(tag))
            view->removeFromSuperview();
    }
    cell.setAccessoryView(nullptr);
}

void MapOptionsViewController::configureTextCell(platform::TableViewCell& cell, const std::string& text, bool checked)
{
    cell.textLabel()->setText(text);
    cell.textLabel()->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 17));
    cell.textLabel()->setTextColor(kRowTextColor);
    cell.setAccessoryType(
        checked ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
}

// Serves both slider sections. The section decides which member supplies the starting value and
// which handler hears about a change.
void MapOptionsViewController::configureSliderCell(platform::TableViewCell& cell, Section section)
{
    auto sign = [](const char* text, platform::Rect frame, int64_t tag) {
        auto label = std::make_shared<platform::Label>(frame);
        label->setText(text);
        label->setFont(platform::Font::systemFontOfSize(24));
        label->setBackgroundColor(platform::Color::clearColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTag(tag);
        return label;
    };
    // The three views sit side by side: the minus sign covers 10 to 30, the slider 30 to 270 and
    // the plus sign 277 to 297.
    auto slider = std::make_shared<platform::Slider>(platform::Rect { 30, 11, 240, 20 });
    slider->setContinuous(false);
    slider->setTag(kSliderTag);
    bool isTransparency = section == TransparencySection;
    slider->setValue(isTransparency ? m_currentMapTransparency.load() : m_currentMapAnimationSpeed.load());
    // The callback holds the controller weakly, so a slider inside a cell does not keep it alive;
    // once the controller is gone, the event is ignored.
    std::weak_ptr<MapOptionsViewController> weakThis = weakAs<MapOptionsViewController>();
    slider->addTargetActionForControlEvents(
        weakThis,
        [weakThis, isTransparency](const std::shared_ptr<platform::Control>& sender) {
            auto self = weakThis.lock();
            auto moved = std::dynamic_pointer_cast<platform::Slider>(sender);
            if (!self || !moved)
                return;
            if (isTransparency)
                self->transparencySliderValueChanged(*moved);
            else
                self->animationSpeedSliderValueChanged(*moved);
        },
        platform::ControlEventValueChanged);
    cell.contentView()->addSubview(sign("\u2013", { 10, 11, 20, 20 }, kMinusLabelTag));
    cell.contentView()->addSubview(slider);
    cell.contentView()->addSubview(sign("+", { 277, 11, 20, 20 }, kPlusLabelTag));
}

void MapOptionsViewController::configureGPSCell(platform::TableViewCell& cell)
{
    cell.textLabel()->setText(localizedStringForKey("map.options.gpsTracking.cellText"));
    auto control = platform::SegmentedControl::createWithItems(
        { localizedStringForKey("common.label.on"), localizedStringForKey("common.label.off") });
    // Segment 0 is on and segment 1 is off. gpsDotSwitchValueChanged reads the index the same way,
    // so the two must change together.
    control->setSelectedSegmentIndex(m_gpsDotOn ? 0 : 1);
    control->setTag(kGPSSwitchTag);
    // Only the fitted width is used, which leaves room for translated labels; the height is fixed
    // at 30.
    auto size = control->sizeThatFits({});
    control->setFrame({ 0, 0, size.width, 30 });
    std::weak_ptr<MapOptionsViewController> weakThis = weakAs<MapOptionsViewController>();
    control->addTargetActionForControlEvents(
        weakThis,
        [weakThis](const std::shared_ptr<platform::Control>& sender) {
            auto self = weakThis.lock();
            if (auto segments = std::dynamic_pointer_cast<platform::SegmentedControl>(sender); self && segments)
                self->gpsDotSwitchValueChanged(*segments);
        },
        platform::ControlEventValueChanged);
    cell.setAccessoryView(control);
}

// Stores the choice, tells the delegate if there is one, and emits the beacon. Slider and GPS rows
// fall to the default case, as their controls report changes themselves.
void MapOptionsViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    auto delegate = this->delegate();
    switch (indexPath.section) {
    case LayerSection:
        if (row < orderedLayerKeys().size()) {
            m_selectedLayerName = orderedLayerKeys()[row];
            if (delegate)
                delegate->layerSelectedWithName(m_selectedLayerName);
            if (auto beacon = beaconNameForLayer(m_selectedLayerName))
                NRVBeaconService::sharedInstance()->emitBeacon(*beacon);
        }
        break;
    case POISection:
        if (row < orderedPOIKeys().size()) {
            m_selectedPOIType = orderedPOIKeys()[row];
            NRVBeaconService::sharedInstance()->emitBeacon(beaconNameForPOIType(m_selectedPOIType));
            if (delegate)
                delegate->poiSelectedWithType(m_selectedPOIType);
        }
        break;
    case MapTypeSection:
        if (row < std::size(kMapTypeOptions)) {
            m_selectedMapType = static_cast<uint32_t>(row);
            NRVBeaconService::sharedInstance()->emitBeacon(kMapTypeOptions[row].beacon);
            if (delegate)
                delegate->mapTypeSelected(m_selectedMapType);
        }
        break;
    default:
        break;
    }
    // Redraws the rows so the checkmark moves from the old choice to the new one.
    reloadTable();
}

// The controls.

void MapOptionsViewController::transparencySliderValueChanged(platform::Slider& slider)
{
    m_currentMapTransparency = slider.value();
    NRVBeaconService::sharedInstance()->emitBeacon("map:layers:transparency-changed");
    if (auto delegate = this->delegate())
        delegate->mapTransparencySelected(slider.value());
}

void MapOptionsViewController::animationSpeedSliderValueChanged(platform::Slider& slider)
{
    // Compared before the member is overwritten, otherwise the values would always match.
    // Releasing the slider at its old value emits no beacon, yet the delegate is still told.
    if (slider.value() != m_currentMapAnimationSpeed)
        NRVBeaconService::sharedInstance()->emitBeacon("map:layers:playback-speed-changed");
    m_currentMapAnimationSpeed = slider.value();
    if (auto delegate = this->delegate())
        delegate->mapAnimationSpeedSelected(slider.value());
}

void MapOptionsViewController::gpsDotSwitchValueChanged(platform::SegmentedControl& control)
{
    bool on = control.selectedSegmentIndex() == 0;
    // Switching on while the app's location service is disabled only raises the question. Nothing
    // is stored or announced until alertViewClickedButtonAtIndex receives the answer; switching
    // off needs no question.
    if (on && !NRVSettingsService::sharedInstance()->isAppLocationServiceEnabled()) {
        auto alert = platform::AlertView::create(localizedStringForKey("settings.alert.locationservices"), "",
            weakAs<MapOptionsViewController>(), localizedStringForKey("Cancel"), { localizedStringForKey("Ok") });
        alert->show();
        return;
    }
    gpsValueChanged(on);
}

// The single place where a GPS choice takes effect, reached directly from the switch or after the
// alert is accepted. It keeps the member, the setting, the beacon and the delegate in step.
void MapOptionsViewController::gpsValueChanged(bool on)
{
    m_gpsDotOn = on;
    NRVSettingsService::sharedInstance()->setGpsDotEnabled(on);
    NRVBeaconService::sharedInstance()->emitBeacon(
        on ? "map:layers:gps-tracking-dot-enabled" : "map:layers:gps-tracking-dot-disabled");
    if (auto delegate = this->delegate())
        delegate->gpsDotEnabledStateSelected(on);
}

void MapOptionsViewController::alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex)
{
    // Button 1 is the "Ok" choice, after "Cancel" at 0. The location service is enabled first,
    // then the dot. No reload is needed, since the control already shows on.
    if (buttonIndex == 1) {
        NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(true);
        gpsValueChanged(true);
        return;
    }
    // On refusal the control still shows on, though nothing was saved. Reloading rebuilds it from
    // m_gpsDotOn, which puts it back to off.
    m_gpsDotOn = false;
    reloadTable();
}
