/*
 * Declares the controller of a screen that joins a place's pollen forecast to national maps. A
 * location delivered by the cache sets the labels and the three bars, while the position of the
 * map pager sets which pollen type those bars read. The current location and the current type are
 * therefore kept as state, so that either can change while the other stays. Map pictures arrive
 * later and separately from the location, with an error label for a map that did not load.
 */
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
class PageControl;
class ScrollView;
}

// The pollen page of the seasonal tab: for a place in the United States with pollen data, three
// days of one pollen type's levels, and below them the national maps of tree, weed and grass
// pollen in a paged scroller; paging to a map chooses the type the bars show.
class PollenViewController : public NRVViewController,
                             public platform::ScrollViewDelegate,
                             public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(PollenViewController, NRVViewController)
public:
    // One bar for each day shown. It equals kPageCount by coincidence: that one counts pollen
    // types, so the two must not be swapped.
    static constexpr size_t kBarCount = 3;
    static constexpr int kPageCount = 3;
    static constexpr const char* kSlotName = "inseason.pollen";

    // What differs from one pollen type to the next. The table has kPageCount rows, so a page
    // index from 0 to 2 is also a valid row index.
    struct PollenType {
        const char* entryKey;
        const char* titleKey;
        const char* beacon;
        const char* mapPath;
    };
    static const std::array<PollenType, kPageCount>& pollenTypes();
    // 0 to 4 give 0 to 1 in quarters; any other level is logged and gives 0.
    static double fractionForLevel(int64_t level);

    PollenViewController();
    ~PollenViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    std::string pageName() override { return {}; }

    // Can be called repeatedly: a map view that already has its picture is not requested again,
    // and with none missing the spinner does not start.
    void loadImages();
    void loadPollenImageMapWithURL(
        const std::shared_ptr<platform::ImageView>&, const std::string& path); // loadPollenImageMap:withURL:
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    void updatePageForLocationAnimated(const std::shared_ptr<NRVLocation>&, bool animated); // updatePageForLocation:animated:
    platform::Rect barFrameAtY(double y) const; // barFrameAtY:
    std::shared_ptr<AnimateBarView> barViewAtY(double y) const; // barViewAtY:
    void checkForError();
    void showNetworkErrorMessage();
    void hideNetworkErrorMessage();
    void scrollViewDidScroll(platform::ScrollView&) override;
    // The page the pager rests on becomes the current pollen type. A pager of zero width counts as
    // resting on page 0.
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;
    void registerForLocationUpdates();
    void deregisterForLocationUpdates();

    int64_t currentPollenType() const { return m_currentPollenType; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    const std::array<std::shared_ptr<AnimateBarView>, kBarCount>& barImageView() const { return m_barImageView; }

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::View> graphView;
    std::shared_ptr<platform::View> pollenView;
    std::shared_ptr<platform::View> noReportView;
    std::shared_ptr<platform::Label> nationalLabel;
    std::shared_ptr<platform::Label> locationLabel;
    std::shared_ptr<platform::Label> levelLabel;
    // The map pager inside the page, unlike scrollView, which scrolls the page itself. Its content
    // is 900 wide for three maps, so a page is 300 wide.
    std::shared_ptr<platform::ScrollView> reportScrollView;
    std::shared_ptr<platform::ImageView> treeImageView;
    std::shared_ptr<platform::ImageView> weedImageView;
    std::shared_ptr<platform::ImageView> grassImageView;
    std::shared_ptr<platform::PageControl> pageControl;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::Label> errorLabel;

private:
    std::shared_ptr<platform::ImageView> mapViewOfPage(int64_t page) const;
    void dropOutlets();

    std::array<std::shared_ptr<AnimateBarView>, kBarCount> m_barImageView;
    // A page index, 0 to kPageCount - 1, and not a level; 0 is tree pollen.
    int64_t m_currentPollenType { 0 };
    std::shared_ptr<NRVLocation> m_currentLocation;
    // The object registered with the cache in the page's place. It refers to the page weakly, so
    // being registered does not keep the page alive.
    std::shared_ptr<SeasonalPageSupport::LocationForwarder> m_forwarder;
};
