/*
 * Runs a table page of swipeable picture galleries, with the storms of the selected basin in one
 * section and three fixed galleries in the other. The page asks a cache for pictures, the storm
 * list and news, and the answers come back later through its delegate overrides, so every request
 * and its delivery are separate calls. A delivered storm list becomes galleries only while the
 * request index is 1, which cacheStormDataByRegions sets; at other times it just refreshes the
 * page. Each storm gallery carries a tag built from its basin and position, and a swipe uses that
 * tag to find which storm's maps to ask for.
 */
#pragma once

#include "app/features/storms/HurricaneImageCacheDelegate.h"
#include "app/features/storms/NRVImageGalleryDelegate.h"
#include "app/features/storms/SDModalControllerDelegate.h"
#include "app/screens/browser/ORMMAWebBrowserViewControllerDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Forward declarations are enough here because the header touches these types only through
// shared_ptr and references. A source file that calls into them needs their own headers.
class NRVCachedImage;
class NRVCachedImageIOS;
class NRVImageGallery;
class NRVTropicalNews;
class NRVTropicalStorm;
class SDImageGallery;
class SDModalImageViewController;
class SDStormDeskCache;
class SDTropicalUpdateViewController;

namespace platform {
class Button;
class Label;
class SegmentedControl;
class TableView;
class Toolbar;
class View;
class ViewController;
}

// The owner the page would tell about its popups; nothing sets one.
class SDViewToolControllerDelegate {
public:
    virtual ~SDViewToolControllerDelegate() = default;
    // The bodies are empty rather than pure virtual, so an owner overrides just the calls it cares
    // about.
    virtual void launchModalViewControllerView(const std::shared_ptr<NRVViewController>&) { } // launchModalViewControllerView:
    virtual void dismissControllerView(NRVViewController&) { } // dismissControllerView:
    virtual void shouldSDViewRemain(bool) { } // shouldSDViewRemain:
};

// The Storm Desk: the active storms of the chosen basin with a map gallery each, the satellite,
// sea-surface and more-information galleries, the tropical news preview and the safety links.
class SDViewToolController : public NRVViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public HurricaneImageCacheDelegate,
                             public NRVImageGalleryDelegate,
                             public SDModalControllerDelegate,
                             public ORMMAWebBrowserViewControllerDelegate {
    PLATFORM_OBJECT(SDViewToolController, NRVViewController)
public:
    using Storms = std::vector<std::shared_ptr<NRVTropicalStorm>>;
    using Galleries = std::vector<std::shared_ptr<SDImageGallery>>;

    // The satellite gallery is laid out 260 high inside this row, which leaves 10 points free
    // below it.
    static constexpr double kGalleryRowHeight = 270;
    // Height of the single row a basin shows before any storm list has been processed.
    static constexpr double kNoStormRowHeight = 90;
    static constexpr float kDesiredImageWidth = 315;
    static constexpr const char* kTableCellIdentifier = "sd-tableview-cell";
    // The storm section's row and the fixed galleries use different identifiers, so table reuse
    // does not hand a cell of one kind to the other.
    static constexpr const char* kActiveCellIdentifier = "sd-active-cell";
    // Keys into the main bundle's Info.plist. The addresses are looked up when a button is
    // pressed, so a bundle folder changed after the page has loaded still counts.
    static constexpr const char* kEmergencyManagementKey = "NRVEmergencyManagementURL";
    static constexpr const char* kReliefOrganizationKey = "NRVReliefOrganizationURL";
    static constexpr const char* kMobileWebSiteKey = "NRVMobileWebSite";
    // Follows the site address to form the full link, so it has to keep its leading slash.
    static constexpr const char* kStormReadinessPath = "/safety/kzready-storm";

    SDViewToolController();
    ~SDViewToolController() override;

    // The cache the page asks; the shared one unless set before the view loads.
    void setCache(std::shared_ptr<SDStormDeskCache> cache) { m_cache = std::move(cache); }

    std::string pageName() override { return "Storm Desk"; }
    // What the page answers of its look; nothing in the system asks.
    platform::Color backgroundColor() const { return platform::Color::clearColor(); }
    bool requiresFullScreen() const { return false; }
    void applyTheme() { }
    void applyThemetoView(platform::View&) { } // applyThemetoView:
    void setupMasterViewController() { }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    // Moves the request index from 0 to 1, which makes the next storm list count. Without this
    // call a delivered list leaves both basins empty.
    void cacheStormDataByRegions();
    // Sends the request for the storm list as work of the progress activity current at the time of
    // the call, so a failure can reach whoever waits on the page's pending item.
    void requestData();
    bool hasAtlanticStorm() const { return !m_activeAtlanticStormData.empty(); }
    bool hasPacificStorm() const { return !m_activePacificStormData.empty(); }
    // Also true after an empty list, so it says that a list was processed and not that there are
    // storms; hasAtlanticStorm and hasPacificStorm answer that.
    bool hasActiveStormIdcachedCompleted() const { return m_hasActiveStormIdcachedCompleted; }
    // Stands at 0 until storms are asked for by region, at 1 while a list is awaited and at 2 once
    // a list with storms has been taken. An empty list leaves it at 1, so a later list is still
    // processed.
    int32_t requestIndex() const { return m_requestIndex; }
    // 0 is the Atlantic and 1 the Pacific, the same numbering as the segments of the control.
    int32_t selectedStormGroupIndex() const { return m_selectedStormGroupIndex; }

    // Cache deliveries.
    void imageRetrieved(const std::shared_ptr<NRVCachedImage>&) override;
    // An optional holding an empty list is a real answer, meaning no active storms, and brings up
    // the message row. A list that arrives when the request index is not 1 changes no storm data.
    void activeStormDataUpdated(const std::optional<Storms>&) override;
    // Belongs with the override of tropicalNewsUpdated below: this answer is true because that
    // method exists.
    bool respondsToTropicalNewsUpdated() const override { return true; }
    // Fills the preview label and keeps the news, since the popup opened by tropicalButtonPressed
    // later shows the same object.
    void tropicalNewsUpdated(const std::shared_ptr<NRVTropicalNews>&) override;

    // Galleries.
    void loadInGalleryAtIndexWithTag(NRVImageGallery&, int64_t index, const std::optional<std::string>& tag) override;
    // A page whose record is still null opens nothing; otherwise the viewer gets the record and
    // the gallery's tag.
    void imageTappedInGalleryWithIndex(NRVImageGallery&, int64_t index) override;
    // For a storm gallery the tag is a basin name followed by a position, so "atlantic10" means
    // the eleventh Atlantic storm. A tag with a position outside the list, or with no number, asks
    // for nothing.
    void requestGalleryImageAtIndexWithTag(
        NRVImageGallery&, int64_t index, const std::optional<std::string>& tag); // requestGalleryImage:atIndex:withTag:
    std::shared_ptr<NRVImageGallery> newGalleryOfNullImages(const std::vector<std::string>& names); // newGalleryOfNullImages:
    std::shared_ptr<NRVImageGallery> newNoActiveStormGallery();
    // The list is const but the galleries it shares are not, so a record can still be placed in
    // the gallery of the matching storm.
    void addCachedImageToStormGalleryArrayWithStormId(const std::shared_ptr<NRVCachedImage>&, const Galleries&,
        const std::string& stormId); // addCachedImage:ToStormGalleryArray:withStormId:
    // The map kind shown on a storm gallery's page, and the page of a map kind: page k shows kind k.
    static int32_t mapKindOfPage(int64_t page) { return int32_t(page); }
    static int64_t indexOfCachedImage(const NRVCachedImage&); // indexOfCachedImage:
    static std::optional<std::string> activityNameOfActivityType(int32_t kind); // activityNameOfActivityType:
    // Joins the spelled-out category and the capitalized name: category "TS" with name "beta"
    // gives "Tropical Storm Beta".
    static std::string labelTextForStorm(const SDImageGallery&); // labelTextForStorm:
    // Elements of a story are parted by a blank line, and stories by a line of dashes with a blank
    // line on either side.
    static std::string infoFromTropicalNews(const std::shared_ptr<NRVTropicalNews>&); // infoFromTropicalNews:
    // Gives an empty optional when no storm in the list has the id.
    static std::optional<std::string> stormNameForIdOfStormData(const std::string& stormId, const Storms&); // stormNameForId:ofStormData:
    // Keeps the first occurrence of each id and drops repeats, in list order.
    static std::vector<std::string> idsFromActiveStormData(const Storms&); // idsFromActiveStormData:
    // The basin lists: Atlantic storms and the rest, each in storm order.
    static std::pair<Storms, Storms> basinListsOfStorms(const Storms&);
    static void setTitleLabelTheme(platform::Label&); // setTitleLabelTheme:

    // Table.
    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    // Section 0 has one row per storm of the selected basin, or a single row when it has none;
    // section 1 has three rows.
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    // Actions.
    void handleSegmentController(const std::shared_ptr<platform::Object>& sender); // handleSegmentController:
    void tropicalButtonPressed();
    void femaButtonPressed();
    void weatherReadyButtonPressed();
    void redCrossButtonPressed();
    void doneWithBrowser() override;

    // Owner forwarding, for an owner nothing sets.
    void dismissController(NRVViewController&) override;
    void visibleOnBack(bool) override;
    void launchTropicalUpdateSummaryView();
    // The page's own viewer with the record, presented; and any controller presented modally.
    void launchImageViewWithCachedImage(const std::shared_ptr<NRVCachedImageIOS>&); // launchImageViewWithCachedImage:
    void launchModalViewController(const std::shared_ptr<platform::ViewController>&); // launchModalViewController:
    // Holds the viewer that launchImageViewWithCachedImage presents on the page itself, whereas a
    // gallery tap shows its viewer through the root screen.
    const std::shared_ptr<SDModalImageViewController>& modalImageViewController() const
    {
        return m_modalImageViewController;
    }
    // Null when no owner is set or the owner is gone, as the page holds it weakly.
    std::shared_ptr<SDViewToolControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SDViewToolControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // These accessors return references to the page's own members, so a caller that must outlast
    // the next delivery should copy what it needs.
    const Storms& activeAtlanticStormData() const { return m_activeAtlanticStormData; }
    const Storms& activePacificStormData() const { return m_activePacificStormData; }
    const Galleries& activeAtlanticStormGalleryArray() const { return m_activeAtlanticStormGalleryArray; }
    const Galleries& activePacificStormGalleryArray() const { return m_activePacificStormGalleryArray; }
    const std::shared_ptr<NRVImageGallery>& sdSatelliteImageGallery() const { return m_sdSatelliteImageGallery; }
    const std::shared_ptr<NRVImageGallery>& sdSeaSurfaceImageGallery() const { return m_sdSeaSurfaceImageGallery; }
    const std::shared_ptr<NRVImageGallery>& sdMoreInfoImageGallery() const { return m_sdMoreInfoImageGallery; }
    const std::shared_ptr<NRVTropicalNews>& tropicalNews() const { return m_tropicalNews; }

    // Outlets.
    std::shared_ptr<platform::TableView> sdTableView;
    std::shared_ptr<platform::View> sdHeaderView;
    std::shared_ptr<platform::View> sdFooterView;
    std::shared_ptr<platform::Toolbar> toolBar;
    std::shared_ptr<platform::Label> activeStormLabel;
    std::shared_ptr<platform::Label> tropicalUpdatePreviewLabel;
    std::shared_ptr<platform::Button> tropicalUpdateSummaryButton;
    std::shared_ptr<platform::Button> femaButton;
    std::shared_ptr<platform::Button> weatherReadButton;
    std::shared_ptr<platform::Button> redCrossButton;
    std::shared_ptr<platform::SegmentedControl> stormGroupSegmentedControl;

private:
    std::shared_ptr<SDStormDeskCache> cache();
    // Sends the beacon whether or not the address can be opened, and opens only http and https
    // addresses.
    void openLink(const char* beacon, std::optional<std::string> address);
    const Galleries& selectedGalleries() const;
    std::shared_ptr<platform::Label> newTitleLabel(const std::string& key) const;
    void emitBeacon(const std::string&) const;

    std::shared_ptr<SDStormDeskCache> m_cache;
    int32_t m_selectedStormGroupIndex { 0 };
    int32_t m_requestIndex { 0 };
    // The page waits for the list of active storms it asked for, whose galleries it shows.
    platform::PendingContent::Token m_stormListPending;
    bool m_hasActiveStormIdcachedCompleted { false };
    Storms m_activeAtlanticStormData;
    Storms m_activePacificStormData;
    // The position of a gallery in its basin's list is the number in its tag, so reordering a list
    // without renewing the tags would send requests for the wrong storm.
    Galleries m_activeAtlanticStormGalleryArray;
    Galleries m_activePacificStormGalleryArray;
    // The position of a name in these lists is the page its picture lands on: "sst2", second among
    // the sea-surface names, fills page 1.
    std::vector<std::string> m_sdAvailableSatelliteImageNames;
    std::vector<std::string> m_sdAvailableSeaSurfaceImageNames;
    std::vector<std::string> m_sdAvailableMoreInfoImageNames;
    std::shared_ptr<NRVImageGallery> m_sdSatelliteImageGallery;
    std::shared_ptr<NRVImageGallery> m_sdSeaSurfaceImageGallery;
    std::shared_ptr<NRVImageGallery> m_sdMoreInfoImageGallery;
    std::shared_ptr<platform::Label> m_satelliteLabel;
    std::shared_ptr<platform::Label> m_seaSurfaceLabel;
    std::shared_ptr<platform::Label> m_infoLabel;
    std::shared_ptr<NRVTropicalNews> m_tropicalNews;
    std::shared_ptr<SDTropicalUpdateViewController> m_tropicalUpdateViewController;
    std::shared_ptr<SDModalImageViewController> m_modalImageViewController;
    double m_contentOffset { 0 };
    // Weak, so the page does not keep its owner alive.
    std::weak_ptr<SDViewToolControllerDelegate> m_delegate;
};
