#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/shell/NRVContentViewController.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

class FluActivityViewController;
class InSeasonStormPage;
class MarineView;
class NRVLocation;
class PollenViewController;

namespace platform {
class SegmentedControl;
class View;
}

class ApplicationCacheLocationForwarder;

// The seasonal tab: a segmented control over up to four pages (flu, pollen, tropical storms,
// marine), whose order comes from the configured "inseason" tab. The marine segment stands only
// while the current place has valid marine data.
class InSeasonViewController : public NRVContentViewController, public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(InSeasonViewController, NRVContentViewController)
public:
    static constexpr const char* kUpdateSegmentNotification = "kUpdateSegmentNotification";
    static constexpr double kPageSwitchDuration = 0.3;
    enum DefaultPage { Flu = 0, Pollen = 1, Tropical = 2 };

    InSeasonViewController();
    ~InSeasonViewController() override;

    std::string tabName() const override { return "inseason"; }
    std::string checkpointName() const override { return "InSeason Tab"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    void updateSegments();
    void loadDefaultPage();
    void loadFluActivityPage();
    void loadPollenPage();
    void loadTropicalPage();
    void loadMarinePage();
    void sectionButtonPressed(); // sectionButtonPressed:
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    void updateAdSlot(const std::string&); // updateAdSlot:
    void adjustSubView(platform::View&); // adjustSubView:
    void registerForLocationUpdates();
    void deregisterForLocationUpdates();

    // The first page for the configured icon name.
    static int defaultPageForIconName(const std::optional<std::string>&);

    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::SegmentedControl> sectionButtons;

    int fluPageIndex() const { return m_fluPageIndex; }
    int pollenPageIndex() const { return m_pollenPageIndex; }
    int tropicalPageIndex() const { return m_tropicalPageIndex; }
    int marinePageIndex() const { return m_marinePageIndex; }
    // Where the marine page's segment stands now: -1 until the place's marine forecasts put it in,
    // though the marine page keeps its configured position meanwhile.
    int marineSegmentIndex() const;
    int defaultLoadPageIndex() const { return m_defaultLoadPageIndex; }
    const std::shared_ptr<FluActivityViewController>& fluViewController() const { return m_fluViewController; }
    const std::shared_ptr<PollenViewController>& pollenViewController() const { return m_pollenViewController; }
    const std::shared_ptr<InSeasonStormPage>& stormDesk() const { return m_stormDesk; }
    const std::shared_ptr<MarineView>& marineView() const { return m_marineView; }
    const std::optional<std::string>& lastAdSlot() const { return m_lastAdSlot; }

private:
    using LoadOperation = void (InSeasonViewController::*)();
    // One page: the section that configures it, its segment's title key, how it loads, its ad slot
    // and the field that keeps its segment's position.
    struct Page {
        const char* sectionName;
        const char* titleKey;
        LoadOperation load;
        const char* slot;
        int InSeasonViewController::*index;
    };
    static const std::array<Page, 4>& pages();
    // The position of the segment with that title as the segments stand now, or -1.
    int segmentOfTitle(const std::string&) const;
    // After the marine segment came or went: the other pages' positions as their segments stand.
    void refreshPageIndexes();
    // The slot name of the selected segment's page; for none, the pollen page's or nothing.
    std::optional<std::string> slotNameOfSelection(bool pollenWhenNone) const;
    void performOperationOfSelection();
    void showOnly(const std::shared_ptr<platform::View>&);
    void addPage(platform::View&, double alpha);

    std::map<std::string, LoadOperation> m_inseasonSections;
    int m_fluPageIndex { -1 };
    int m_pollenPageIndex { -1 };
    int m_tropicalPageIndex { -1 };
    int m_marinePageIndex { -1 };
    int m_defaultLoadPageIndex { Tropical };
    std::optional<std::string> m_iconNameString;
    std::shared_ptr<NRVLocation> m_location;
    std::shared_ptr<FluActivityViewController> m_fluViewController;
    std::shared_ptr<PollenViewController> m_pollenViewController;
    std::shared_ptr<InSeasonStormPage> m_stormDesk;
    std::shared_ptr<MarineView> m_marineView;
    bool m_hurricaneLoaded { false };
    bool m_marineLoaded { false };
    std::optional<std::string> m_lastAdSlot;
    std::shared_ptr<ApplicationCacheLocationForwarder> m_forwarder;
};
