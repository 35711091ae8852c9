/*
 * Turns the flu forecast of the current place into bar captions and levels, and loads the national
 * map beside it. Loading the view builds the bars and only then starts listening, so a place that
 * arrives finds them ready. It passes through locationDataChanged to
 * updatePageForLocationAnimated, which fills the bars or switches to the no-report view. The map
 * has its own path through loadFluReport and doesn't depend on the place. Unloading stops the
 * listening before it drops the outlets.
 */
#include "app/features/inseason/FluActivityViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVLocation.h"
#include "app/features/inseason/AnimateBarView.h"
#include "app/services/NRVFormattingService.h"
#include "platform/base/Log.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <utility>

// Matches the whole text, case included: "Regional" gives 0.75, while "regional" is logged and
// gives 0, the same level as "No Activity".
double FluActivityViewController::fractionForActivity(const std::string& description)
{
    static const std::pair<const char*, double> levels[] = {
        { "No Activity", 0 },
        { "Sporadic", 0.25 },
        { "Local Activity", 0.5 },
        { "Regional", 0.75 },
        { "Widespread", 1.0 },
    };
    for (auto& [text, fraction] : levels) {
        if (description == text)
            return fraction;
    }
    platform::log("Unexpected Value for Flu Activity");
    return 0;
}

FluActivityViewController::FluActivityViewController()
{
    registerOutlet("scrollView", scrollView);
    registerOutlet("graphGroupView", graphGroupView);
    registerOutlet("fluView", fluView);
    registerOutlet("noReportView", noReportView);
    registerOutlet("locationLabel", locationLabel);
    registerOutlet("weekendLabel", weekendLabel);
    registerOutlet("fluReportImageView", fluReportImageView);
    registerOutlet("activityIndicator", activityIndicator);
    registerOutlet("errorLabel", errorLabel);
}

FluActivityViewController::~FluActivityViewController() { deregisterForLocationUpdates(); }

void FluActivityViewController::setContentHeight(double height)
{
    if (scrollView)
        scrollView->setContentSize(platform::Size { platform::Screen::bounds().width, height });
}

void FluActivityViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    setContentHeight(kReportHeight);
    if (scrollView)
        scrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(weakAs<FluActivityViewController>()));
    loadFluReport();
    if (graphGroupView) {
        for (size_t i = 0; i < kBarCount; ++i) {
            // Bar 0 sits at kFirstBarY and bar 5, the last, five steps further on; entry i of the
            // forecast later goes to bar i.
            m_barImageView[i]
                = barViewAtY(SeasonalPageSupport::kFirstBarY + SeasonalPageSupport::kBarStep * double(i));
            graphGroupView->addSubview(m_barImageView[i]);
        }
    }
    registerForLocationUpdates();
    NRVBeaconService::sharedInstance()->emitBeacon("inseason:flu:displayed");
}

void FluActivityViewController::viewDidUnload()
{
    deregisterForLocationUpdates();
    scrollView = nullptr;
    graphGroupView = nullptr;
    fluView = nullptr;
    noReportView = nullptr;
    locationLabel = nullptr;
    weekendLabel = nullptr;
    fluReportImageView = nullptr;
    activityIndicator = nullptr;
    errorLabel = nullptr;
    // The bars go with their view, since viewDidLoad makes new ones; m_currentLocation is kept.
    m_barImageView = {};
    NRVViewController::viewDidUnload();
}

void FluActivityViewController::loadFluReport()
{
    // An image already in place ends the call, so it can be repeated whenever the tab appears;
    // after a failed load the image is still null and the next call tries again.
    if (!fluReportImageView || fluReportImageView->image())
        return;
    std::weak_ptr<FluActivityViewController> weakSelf = weakAs<FluActivityViewController>();
    SeasonalPageSupport::loadMapImage(
        fluReportImageView, kMapPath, [weakSelf](std::shared_ptr<platform::Image> picture) {
            // The picture can arrive after the page is gone, so the callback holds only a weak
            // reference.
            auto self = weakSelf.lock();
            if (!self)
                return;
            SeasonalPageSupport::stopActivity(self->activityIndicator);
            auto& imageView = self->fluReportImageView;
            // Without a picture the error text fades in only if the view still has no image; a map
            // set meanwhile stays.
            if (picture && imageView)
                imageView->setImage(std::move(picture));
            else if (imageView && !imageView->image())
                SeasonalPageSupport::fadeLabel(self->errorLabel, 1);
        });
}

void FluActivityViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    // Stored before the update, because the place label reads m_currentLocation while the rest of
    // the update reads the argument.
    m_currentLocation = location;
    updatePageForLocationAnimated(location, true);
}

void FluActivityViewController::updatePageForLocationAnimated(const std::shared_ptr<NRVLocation>& location, bool)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (locationLabel)
        locationLabel->setText(m_currentLocation ? m_currentLocation->displayName() : std::string());
    // A null place, one outside the United States and one without a forecast all count as no
    // report; this test also guards the use of fluForecast() below.
    bool hasReport = location && location->isUnitedStates() && location->fluForecast();
    if (fluView)
        fluView->setHidden(!hasReport);
    if (noReportView)
        noReportView->setHidden(hasReport);
    if (!hasReport) {
        setContentHeight(kNoReportHeight);
        return;
    }
    setContentHeight(kReportHeight);
    const auto& entries = location->fluForecast()->fluForecasts();
    for (size_t i = 0; i < kBarCount; ++i) {
        auto& bar = m_barImageView[i];
        // Bars without an entry stay empty and without caption.
        if (i >= entries.size() || !entries[i]) {
            // The bars are reused from place to place, so old levels must be cleared: with four
            // entries after a place that had six, bars 4 and 5 are reset here.
            if (bar) {
                bar->setText({});
                bar->animateGradientViewToPercent(0);
            }
            continue;
        }
        const auto& entry = *entries[i];
        // The date is given in the place's own time zone; an entry without a date still shows its
        // level, under an empty caption.
        std::string caption = entry.date()
            ? NRVFormattingService::formatTimeDateMonthWithTimeZone(*entry.date(), location->localTimeZone())
            : std::string();
        platform::logFormat("flu forecast: %@, %@", caption, entry.description());
        double fraction = fractionForActivity(entry.description());
        if (bar) {
            bar->setText(caption);
            bar->animateGradientViewToPercent(fraction);
        }
    }
}

platform::Rect FluActivityViewController::barFrameAtY(double y) const
{
    return SeasonalPageSupport::barFrameAtY(*graphGroupView, y);
}

std::shared_ptr<AnimateBarView> FluActivityViewController::barViewAtY(double y) const
{
    return SeasonalPageSupport::barViewAtY(*graphGroupView, y);
}

void FluActivityViewController::scrollViewDidEndDecelerating(platform::ScrollView& scroller)
{
    if (&scroller == scrollView.get())
        NRVBeaconService::sharedInstance()->emitBeacon("inseason:flu:scrolled");
}

void FluActivityViewController::registerForLocationUpdates()
{
    SeasonalPageSupport::startListening(m_forwarder, weakAs<FluActivityViewController>());
}

void FluActivityViewController::deregisterForLocationUpdates() { SeasonalPageSupport::stopListening(m_forwarder); }
