/*
 * Turns one alert and its place into the title, end time and body text on screen. The owner sets
 * the alert and the location first and then calls populateAlertLabels, since the setters alone
 * change nothing visible. That call also makes the view the text view's scroll delegate, so later
 * scrolls are reported as beacons against the stored offset.
 */
#include "app/features/severe/SevereAlertDetailView.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertScrollBeacons.h"
#include "app/features/severe/SevereAlertTableDataSource.h"
#include "app/services/NRVFormattingService.h"
#include "platform/graphics/Text.h"
#include "platform/intl/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

SevereAlertDetailView::SevereAlertDetailView()
{
    registerOutlet("alertDescriptionLocationLabel", alertDescriptionLocationLabel);
    registerOutlet("timeLabel", timeLabel);
    registerOutlet("alertTextView", alertTextView);
}

platform::Font SevereAlertDetailView::titleFontForText(const std::string& text)
{
    // Sizes are tried from large to small and the first that fits wins. The height limit of 1.0e9
    // lets the text wrap freely, so the measured height shows the lines really needed. A title
    // measuring 34 high at 14 points exceeds 30 and moves on to 12, which is kept even if it is
    // still too tall.
    platform::Font font = platform::Font::fontWithNameSize(kTitleFontName, 14);
    for (double size : { 14.0, 12.0 }) {
        font = platform::Font::fontWithNameSize(kTitleFontName, size);
        auto measured = platform::sizeWithFontConstrainedToSize(
            text, font, platform::Size { kTitleWidth, 1.0e9 }, platform::LineBreakMode::WordWrap);
        if (measured.height <= kTitleMaximumHeight)
            break;
    }
    return font;
}

void SevereAlertDetailView::populateAlertLabels()
{
    // Without an alert the texts stay empty rather than showing " for ".
    std::string title = m_currentAlert ? SevereAlertTableDataSource::titleForAlert(*m_currentAlert) : std::string();
    if (alertDescriptionLocationLabel) {
        alertDescriptionLocationLabel->setText(title);
        alertDescriptionLocationLabel->setFont(titleFontForText(title));
    }
    if (m_currentAlert && timeLabel) {
        // An absent end time becomes Date(0), so it and a stored zero both count as no known end
        // and no "Until" text is written. Without a location the device's time zone is used.
        auto endTime = m_currentAlert->endTime().value_or(platform::Date(0));
        if (endTime.timeIntervalSince1970() != 0) {
            auto zone = m_currentLocation ? m_currentLocation->localTimeZone() : platform::TimeZone::device();
            timeLabel->setText("Until " + NRVFormattingService::formatTimeStampForLocalTimeWithTimeZone(endTime, zone));
        }
    }
    if (alertTextView) {
        alertTextView->setText(m_currentAlert ? m_currentAlert->formattedText() : std::string());
        // The text view gets a weak reference, so it does not keep its own parent view alive.
        alertTextView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(weakAs<SevereAlertDetailView>()));
    }
    NRVBeaconService::sharedInstance()->emitBeacon("severe:alert:displayed");
}

void SevereAlertDetailView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    SevereAlertScrollBeacons::emitForScroll(
        m_contentOffset, scrollView, "severe:alert:scrolled-up", "severe:alert:scrolled-down");
}
