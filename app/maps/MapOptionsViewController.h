#pragma once

#include "app/maps/NRVMapConfigurationChangedDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MapOptionsViewControllerDelegate;

namespace platform {
class SegmentedControl;
class Slider;
class TableView;
class TableViewCell;
}

// The map options popup: one grouped table of the weather layer, the kind of points of interest,
// the base map, the layer's transparency, the loop's speed and the GPS dot. Each choice reaches the
// opener at once and sends its beacon. While it is open it hears every new map configuration for
// its list of layers.
class MapOptionsViewController : public NRVViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::AlertViewDelegate {
    PLATFORM_OBJECT(MapOptionsViewController, NRVViewController)
public:
    enum Section : int { LayerSection, POISection, MapTypeSection, TransparencySection, SpeedSection, GPSSection };
    static constexpr int kSectionCount = 6;
    static constexpr double kHeaderHeight = 40;
    static constexpr const char* kCellIdentifier = "StandardCell";
    // Tags of the controls a cell may hold.
    static constexpr int64_t kSliderTag = 60000;
    static constexpr int64_t kGPSSwitchTag = 60001;
    static constexpr int64_t kPlusLabelTag = 60002;
    static constexpr int64_t kMinusLabelTag = 60003;

    static const std::vector<std::string>& orderedLayerKeys();
    static const std::vector<int32_t>& orderedPOIKeys();
    // The beacon of a layer's row, or nothing for a layer without one.
    static std::optional<std::string> beaconNameForLayer(const std::string&);
    static std::string beaconNameForPOIType(int32_t);

    MapOptionsViewController();
    ~MapOptionsViewController() override;

    std::string pageName() override { return "Map Options"; }
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<MapOptionsViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MapOptionsViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& selectedLayerName() const { return m_selectedLayerName; }
    void setSelectedLayerName(std::string name) { m_selectedLayerName = std::move(name); }
    int32_t selectedPOIType() const { return m_selectedPOIType; }
    void setSelectedPOIType(int32_t type) { m_selectedPOIType = type; }
    uint32_t selectedMapType() const { return m_selectedMapType; }
    void setSelectedMapType(uint32_t type) { m_selectedMapType = type; }
    float currentMapTransparency() const { return m_currentMapTransparency; }
    void setCurrentMapTransparency(float value) { m_currentMapTransparency = value; }
    float currentMapAnimationSpeed() const { return m_currentMapAnimationSpeed; }
    void setCurrentMapAnimationSpeed(float value) { m_currentMapAnimationSpeed = value; }
    bool gpsDotOn() const { return m_gpsDotOn; }
    const std::map<std::string, std::string>& layers() const { return m_layers; }

    // A new configuration lists its layers; nothing changes nothing.
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>&); // mapConfigurationChanged:
    // Closes the popup.
    void dismiss(); // dismiss:

    void transparencySliderValueChanged(platform::Slider&); // transparencySliderValueChanged:
    void animationSpeedSliderValueChanged(platform::Slider&); // animationSpeedSliderValueChanged:
    void gpsDotSwitchValueChanged(platform::SegmentedControl&); // gpsDotSwitchValueChanged:
    void gpsValueChanged(bool on); // gpsValueChanged:
    void alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return kSectionCount; }
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView&, int section) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, int) override
    {
        return kHeaderHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    // Outlet.
    std::shared_ptr<platform::TableView> optionsTable;

private:
    void stopListening();
    void configureTextCell(platform::TableViewCell&, const std::string& text, bool checked);
    void configureSliderCell(platform::TableViewCell&, Section); // configureSliderCell:withSliderConfig:
    void configureGPSCell(platform::TableViewCell&);
    static void clearCell(platform::TableViewCell&); // clearCell:
    void reloadTable();

    std::weak_ptr<MapOptionsViewControllerDelegate> m_delegate;
    std::map<std::string, std::string> m_layers;
    std::map<int32_t, std::string> m_poiLabels;
    std::string m_selectedLayerName;
    std::atomic<int32_t> m_selectedPOIType { 0 };
    std::atomic<uint32_t> m_selectedMapType { 0 };
    std::atomic<float> m_currentMapTransparency { 0 };
    std::atomic<float> m_currentMapAnimationSpeed { 0 };
    std::atomic<bool> m_gpsDotOn { false };
    std::shared_ptr<NRVMapConfigurationChangedDelegate> m_configurationListener;
    // The layer rows while no configuration has come: the series list asked for on opening is
    // their work.
    platform::PendingContent::Token m_layersOnTheirWay;
};
