/*
 * Shows a pollen report in three pages, tree, weed and grass, each with its own map, above or
 * beside a set of bars for the forecast days. Loading the view fetches the missing maps and builds
 * the bars; appearing starts location updates and disappearing ends them. An update is kept in
 * `m_currentLocation` and redraws labels and bars, while a finished swipe changes
 * `m_currentPollenType` and redraws from the kept location. An error label tells when the current
 * page has no map. Outlets may be null, so most steps test them first.
 */
#include "app/features/inseason/PollenViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVPollenEntry.h"
#include "app/data/NRVPollenInformation.h"
#include "app/features/inseason/AnimateBarView.h"
#include "app/services/NRVFormattingService.h"
#include "platform/base/Log.h"
#include "platform/graphics/Color.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

namespace {

constexpr double kReportHeight = 620;
// The width covers three maps of 300 each. The page number comes from dividing the offset by the
// pager's own frame width, so the two have to agree.
constexpr platform::Size kMapContentSize { 900, 328 };

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

} // namespace

// The position in this table is the page number, and `mapViewOfPage` uses the same order; a change
// to one needs the same change in the other.
const std::array<PollenViewController::PollenType, PollenViewController::kPageCount>& PollenViewController::pollenTypes()
{
    static const std::array<PollenType, kPageCount> types { {
        { "TREEPOLLEN", "inseason.pollenforecastlevel.tree", "inseason:pollen:tree:displayed",
            "/images/maps/pt_BR/health/tree_pol_440x297.jpg" },
        { "WEEDPOLLEN", "inseason.pollenforecastlevel.weed", "inseason:pollen:weed:displayed",
            "/images/maps/pt_BR/health/rag_pol_440x297.jpg" },
        { "GRASSPOLLEN", "inseason.pollenforecastlevel.grass", "inseason:pollen:grass:displayed",
            "/images/maps/pt_BR/health/grass_pol_440x297.jpg" },
    } };
    return types;
}

// Turns a level from 0 to 4 into the filled share of a bar, so 3 gives 0.75. Anything else, such
// as 5 or -1, is logged and drawn like level 0.
double PollenViewController::fractionForLevel(int64_t level)
{
    if (level >= 0 && level <= 4)
        return double(level) / 4;
    platform::log("Unexpected Value for Pollen Activity");
    return 0;
}

PollenViewController::PollenViewController()
{
    // The strings are the names by which the nib's views reach these members, so renaming one here
    // breaks its connection to the nib.
    registerOutlet("scrollView", scrollView);
    registerOutlet("graphView", graphView);
    registerOutlet("pollenView", pollenView);
    registerOutlet("noReportView", noReportView);
    registerOutlet("nationalLabel", nationalLabel);
    registerOutlet("locationLabel", locationLabel);
    registerOutlet("levelLabel", levelLabel);
    registerOutlet("reportScrollView", reportScrollView);
    registerOutlet("treeImageView", treeImageView);
    registerOutlet("weedImageView", weedImageView);
    registerOutlet("grassImageView", grassImageView);
    registerOutlet("pageControl", pageControl);
    registerOutlet("activityIndicator", activityIndicator);
    registerOutlet("errorLabel", errorLabel);
}

// Covers a controller destroyed while it is still listening.
PollenViewController::~PollenViewController() { deregisterForLocationUpdates(); }

void PollenViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // Weak, so that the scroll views do not keep their own controller alive. Both share this
    // delegate, which is why the scroll callbacks first check which view is calling.
    auto self = weakAs<PollenViewController>();
    if (scrollView) {
        scrollView->setContentSize(platform::Size { platform::Screen::bounds().width, kReportHeight });
        scrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    }
    if (reportScrollView) {
        reportScrollView->setContentSize(kMapContentSize);
        reportScrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    }
    // Comes before the check for the graph, so the maps load even when there is no place for the
    // bars.
    loadImages();
    if (!graphView)
        return;
    for (size_t i = 0; i < kBarCount; ++i) {
        // Bars are spaced evenly downwards: the third one, i = 2, sits two steps below the first.
        m_barImageView[i] = barViewAtY(SeasonalPageSupport::kFirstBarY + SeasonalPageSupport::kBarStep * double(i));
        graphView->addSubview(m_barImageView[i]);
    }
}

void PollenViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    registerForLocationUpdates();
    emitBeacon("inseason:pollen:displayed");
}

void PollenViewController::viewWillDisappear(bool animated)
{
    NRVViewController::viewWillDisappear(animated);
    deregisterForLocationUpdates();
}

void PollenViewController::viewDidUnload()
{
    // Listening ends before the outlets go, so no update arrives for a page that is being taken
    // apart. The page number is kept, but the location has to be delivered again.
    deregisterForLocationUpdates();
    m_currentLocation = nullptr;
    dropOutlets();
    NRVViewController::viewDidUnload();
}

void PollenViewController::dropOutlets()
{
    scrollView = nullptr;
    graphView = nullptr;
    pollenView = nullptr;
    noReportView = nullptr;
    nationalLabel = nullptr;
    locationLabel = nullptr;
    levelLabel = nullptr;
    reportScrollView = nullptr;
    treeImageView = nullptr;
    weedImageView = nullptr;
    grassImageView = nullptr;
    pageControl = nullptr;
    activityIndicator = nullptr;
    errorLabel = nullptr;
    // The bars belong to the graph view that was just released; `viewDidLoad` builds new ones.
    m_barImageView = {};
}

// A page outside 0 to 2 gives null, which `checkForError` treats as nothing to report.
std::shared_ptr<platform::ImageView> PollenViewController::mapViewOfPage(int64_t page) const
{
    switch (page) {
    case 0:
        return treeImageView;
    case 1:
        return weedImageView;
    case 2:
        return grassImageView;
    default:
        return nullptr;
    }
}

void PollenViewController::loadImages()
{
    // The indicator runs while a map is on its way, so a page whose maps are all there shows none.
    for (int64_t page = 0; page < kPageCount; ++page) {
        auto imageView = mapViewOfPage(page);
        // Maps already there are skipped, so a repeated call fetches just the missing ones.
        if (!imageView || imageView->image())
            continue;
        if (activityIndicator)
            activityIndicator->startAnimating();
        loadPollenImageMapWithURL(imageView, pollenTypes()[size_t(page)].mapPath);
    }
}

void PollenViewController::loadPollenImageMapWithURL(
    const std::shared_ptr<platform::ImageView>& imageView, const std::string& path)
{
    // Neither the page nor its image view is kept alive by a running download. If the page is
    // gone, the result is dropped.
    std::weak_ptr<PollenViewController> weakSelf = weakAs<PollenViewController>();
    std::weak_ptr<platform::ImageView> weakView = imageView;
    SeasonalPageSupport::loadMapImage(imageView, path, [weakSelf, weakView](std::shared_ptr<platform::Image> picture) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        SeasonalPageSupport::stopActivity(self->activityIndicator);
        auto view = weakView.lock();
        if (picture && view)
            view->setImage(std::move(picture));
        else
            self->checkForError();
    });
}

// Stores the location before drawing, because the name label reads the stored one and a later
// swipe redraws from it.
void PollenViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    m_currentLocation = location;
    updatePageForLocationAnimated(location, true);
}

void PollenViewController::updatePageForLocationAnimated(const std::shared_ptr<NRVLocation>& location, bool)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (locationLabel)
        locationLabel->setText(m_currentLocation ? m_currentLocation->displayName() : std::string());
    // The null test has to come first, as the later terms use the location. A place outside the
    // United States gets the no-report view even if it carries pollen data.
    bool hasReport = location && location->isUnitedStates() && location->pollenData() && location->hasPollenData();
    if (pollenView)
        pollenView->setHidden(!hasReport);
    if (noReportView)
        noReportView->setHidden(hasReport);
    if (pageControl)
        pageControl->setHidden(!hasReport);
    // The bars keep their old values here, hidden together with the report.
    if (!hasReport)
        return;

    const auto& pollen = *location->pollenData();
    const auto& dates = pollen.dates();
    // With a page number out of range the days still get captions, but the bars stay empty and
    // neither title nor beacon is set.
    const PollenType* type = m_currentPollenType >= 0 && m_currentPollenType < kPageCount
        ? &pollenTypes()[size_t(m_currentPollenType)]
        : nullptr;
    for (size_t i = 0; i < kBarCount; ++i) {
        auto& bar = m_barImageView[i];
        // A day the forecast does not hold stays empty and without caption.
        if (i >= dates.size()) {
            if (bar) {
                bar->setText({});
                bar->animateGradientViewToPercent(0);
            }
            continue;
        }
        std::string caption;
        // The first date stands for the current day and gets a word; later ones are formatted in
        // the place's own time zone, not the device's.
        if (i == 0)
            caption = SeasonalPageSupport::localizedText(location->isEvening() ? "Tonight" : "Today");
        else
            caption = NRVFormattingService::formatTimeDateMonthWithTimeZone(dates[i], location->localTimeZone());
        // Stays 0 when the day, the pollen kind or its entry is missing, so a missing reading
        // looks the same as level 0.
        double fraction = 0;
        if (type) {
            auto day = pollen.forecasts().find(dates[i]);
            if (day != pollen.forecasts().end()) {
                auto entry = day->second.find(type->entryKey);
                if (entry != day->second.end() && entry->second)
                    fraction = fractionForLevel(entry->second->value());
            }
            if (nationalLabel)
                nationalLabel->setText(SeasonalPageSupport::localizedText(type->titleKey));
            emitBeacon(type->beacon);
        }
        if (bar) {
            bar->setText(caption);
            bar->animateGradientViewToPercent(fraction);
        }
    }
}

// Uses the graph view without a test. `viewDidLoad` returns before building bars when there is
// none, and new callers must check as well.
platform::Rect PollenViewController::barFrameAtY(double y) const
{
    return SeasonalPageSupport::barFrameAtY(*graphView, y);
}

std::shared_ptr<AnimateBarView> PollenViewController::barViewAtY(double y) const
{
    return SeasonalPageSupport::barViewAtY(*graphView, y);
}

// Judges just the page on screen: if the weed map fails while the tree map is showing, the message
// is hidden, not shown.
void PollenViewController::checkForError()
{
    auto imageView = mapViewOfPage(m_currentPollenType);
    if (imageView && !imageView->image())
        showNetworkErrorMessage();
    else
        hideNetworkErrorMessage();
}

void PollenViewController::showNetworkErrorMessage() { SeasonalPageSupport::fadeLabel(errorLabel, 1); }

void PollenViewController::hideNetworkErrorMessage() { SeasonalPageSupport::fadeLabel(errorLabel, 0); }

void PollenViewController::scrollViewDidScroll(platform::ScrollView& scroller)
{
    if (&scroller != scrollView.get())
        return;
    // The lowest quarter of the visible area fades out.
    auto mask = platform::GradientLayer::layer();
    auto size = view()->frame().size;
    // The mask moves with the scrolled content, so its frame starts at the current offset;
    // otherwise the fade would scroll away.
    mask->setFrame(platform::Rect(0, scroller.contentOffset().y, size.width, size.height));
    mask->setColors({ platform::Color::whiteColor(), platform::Color::clearColor() });
    // From 0.75 to 1.0 of the height: in a view 400 high the content fades between 300 and 400.
    mask->setStartPoint(platform::Point { 0.5, 0.75 });
    mask->setEndPoint(platform::Point { 0.5, 1.0 });
    scroller.layer()->setMask(mask);
}

void PollenViewController::scrollViewDidEndDecelerating(platform::ScrollView& scroller)
{
    if (&scroller != reportScrollView.get())
        return;
    double width = scroller.frame().size.width;
    double offset = scroller.contentOffset().x;
    // A pager without width, or an offset outside the pages, stays within the three pages.
    int64_t page = 0;
    // At a width of 300, offset 600 gives page 2, 1200 gives 4 and is held to 2, and -50 gives 0.
    // The finite test keeps a value that has no integer form away from the cast.
    if (width > 0 && std::isfinite(offset / width))
        page = int64_t(std::clamp(std::trunc(offset / width), 0.0, double(kPageCount - 1)));
    // Read before the page control is updated, since the direction comes from comparing old and
    // new page. Settling on the same page counts as a swipe to the right.
    int64_t shown = pageControl ? pageControl->currentPage() : m_currentPollenType;
    emitBeacon(shown < page ? "inseason:pollen:swipe-left" : "inseason:pollen:swipe-right");
    // Set before the redraw, which takes title, bar values and beacon from it.
    m_currentPollenType = page;
    if (pageControl)
        pageControl->setCurrentPage(int(page));
    updatePageForLocationAnimated(m_currentLocation, true);
    checkForError();
    attemptToSetSlotNameRefreshAd(kSlotName, true);
}

void PollenViewController::registerForLocationUpdates()
{
    // The listener gets a weak reference, so being registered does not keep the page alive.
    SeasonalPageSupport::startListening(m_forwarder, weakAs<PollenViewController>());
}

// Runs on disappearing, on unloading and in the destructor, so it can be called again after
// listening has already ended.
void PollenViewController::deregisterForLocationUpdates() { SeasonalPageSupport::stopListening(m_forwarder); }
