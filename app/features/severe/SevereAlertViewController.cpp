/*
 * Shows a place's alerts in a popup by putting one of two child views into contentView.
 * updateViewWithCurrentLocation picks the detail or the list from the number of alerts, on load
 * and again when locationDataChanged brings a place. Selecting a row fills the detail and slides
 * it in; closing from there slides the list back. m_atRootLevel tells closeButton whether to go
 * back or to dismiss, and the share button's alpha follows the view being shown.
 */
#include "app/features/severe/SevereAlertViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertDetailView.h"
#include "app/features/severe/SevereAlertScrollBeacons.h"
#include "app/features/severe/SevereAlertTableDataSource.h"
#include "app/features/severe/SevereAlertTableView.h"
#include "app/features/storms/NRVShareSheet.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"

namespace {

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

} // namespace

// Both child views and the data source are created up front and kept for the controller's life, so
// switching between list and detail reuses them. The actions capture a bare this and must not run
// after the controller is gone.
SevereAlertViewController::SevereAlertViewController()
    : m_severeAlertTableView(NRVView::viewFromNIB<SevereAlertTableView>())
    , m_severeAlertTableDataSource(std::make_shared<SevereAlertTableDataSource>())
    , m_severeAlertDetailView(NRVView::viewFromNIB<SevereAlertDetailView>())
{
    registerOutlet("contentView", contentView);
    registerOutlet("shareButton", shareButton);
    registerAction("closeButton:", [this](const auto& sender) { closeButton(sender); });
    registerAction("shareButtonPressed:", [this](const auto& sender) { shareButtonPressed(sender); });
    registerAction("norvanewebButtonPressed:", [this](const auto& sender) { norvanewebButtonPressed(sender); });
}

SevereAlertViewController::~SevereAlertViewController() { deregisterForLocationUpdates(); }

std::optional<platform::Color> SevereAlertViewController::backgroundColorForAlerts(
    const std::vector<std::shared_ptr<NRVSevereWeather>>& alerts)
{
    // Starting at 3 means an empty list, null entries and severities above 3 all end in the colour
    // for 3. Severities 4, 2, 3 give 2 and so the orange.
    int32_t lowest = 3;
    for (auto& alert : alerts) {
        if (!alert)
            continue;
        if (alert->severity() < lowest)
            lowest = alert->severity();
        // Stopping here makes the order matter: 1 followed by 0 stays at 1 and gives red, while 0
        // followed by 1 stays at 0 and gives no colour.
        if (alert->severity() == 1)
            break;
    }
    if (lowest < 1)
        return std::nullopt;
    if (lowest == 1)
        return platform::Color::fromBytes(169, 3, 3);
    if (lowest == 2)
        return platform::Color::fromBytes(224, 86, 0);
    return platform::Color::fromBytes(209, 151, 4);
}

std::optional<std::string> SevereAlertViewController::stormReadinessAddress(const std::shared_ptr<NRVLocation>& location)
{
    auto site = NRVMainBundle::stringForInfoDictionaryKey(kMobileWebSiteKey);
    if (!site)
        return std::nullopt;
    std::string page = *site + kStormReadinessPath;
    // The check is made on site and path joined together, before the query is added.
    if (!ORMMAWebBrowserViewController::isWebAddress(page))
        return std::nullopt;
    if (!location)
        return page;
    platform::logFormat("loc String: %@", location->postalCode().value_or(std::string()));
    // An empty postal code counts as absent, so the address does not end in a bare "?locid=".
    if (!location->postalCode() || location->postalCode()->empty())
        return page;
    return page + "?locid=" + platform::percentEscapeURIComponent(*location->postalCode());
}

void SevereAlertViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // The popup starts at the root whichever view is chosen next, so the first close dismisses it.
    m_atRootLevel = true;
    updateViewWithCurrentLocation();
}

void SevereAlertViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    attemptToSetSlotNameRefreshAd(std::string(kSlotName), false);
    std::vector<std::shared_ptr<NRVSevereWeather>> alerts;
    // Without a location the list stays empty, which still yields the colour for severity 3.
    if (m_currentLocation)
        alerts = m_currentLocation->severeWeatherAlerts();
    if (auto color = backgroundColorForAlerts(alerts))
        view()->setBackgroundColor(*color);
}

// Rebuilds the content from m_currentLocation. setCurrentLocation only stores the place, so after
// the view has loaded this must be called for a new place to show.
void SevereAlertViewController::updateViewWithCurrentLocation()
{
    std::vector<std::shared_ptr<NRVSevereWeather>> alerts;
    if (m_currentLocation)
        alerts = m_currentLocation->severeWeatherAlerts();
    if (alerts.size() < 2) {
        if (auto& detail = m_severeAlertDetailView) {
            // With fewer than two alerts, back() is the sole one. Passing null when there is none
            // clears the previous alert, which also makes shareButtonPressed do nothing.
            detail->setCurrentAlert(alerts.empty() ? nullptr : alerts.back());
            detail->setCurrentLocation(m_currentLocation);
            detail->populateAlertLabels();
            if (contentView) {
                // The popup sizes the content view after this; the detail fills it at every size.
                detail->setFrame(contentView->bounds());
                detail->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
                contentView->addSubview(detail);
            }
        }
        // With no alert there is nothing to share.
        if (shareButton)
            shareButton->setAlpha(alerts.empty() ? 0 : 1);
        // Leaves before "severe:displayed" is sent; on this path populateAlertLabels has sent
        // "severe:alert:displayed" instead.
        return;
    }
    // The rows must be in place before reloadData below, which makes the table ask for them again.
    m_severeAlertTableDataSource->setLocalAlerts(alerts);
    platform::logFormat("self current location alerts: %d", int(alerts.size()));
    if (auto& list = m_severeAlertTableView) {
        list->setLocation(m_currentLocation);
        if (list->severeTable) {
            // The table holds its data source and delegate weakly; the controller's own shared
            // pointer keeps the data source alive.
            list->severeTable->setDataSource(
                std::weak_ptr<platform::TableViewDataSource>(m_severeAlertTableDataSource));
            list->severeTable->setDelegate(
                std::weak_ptr<platform::TableViewDelegate>(weakAs<SevereAlertViewController>()));
            // An empty footer ends the list at its last alert: no filler lines across the red ground.
            if (!list->severeTable->tableFooterView())
                list->severeTable->setTableFooterView(std::make_shared<platform::View>());
            list->severeTable->reloadData();
        }
        if (contentView) {
            list->setFrame(contentView->bounds());
            list->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
            contentView->addSubview(list);
        }
    }
    // Sharing works on one alert, so the button stays invisible over the list until a row's detail
    // has slid in.
    if (shareButton)
        shareButton->setAlpha(0);
    emitBeacon("severe:displayed");
}

void SevereAlertViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // The row is looked up in the data source's list, the one the table was filled from, so it
    // matches what was tapped.
    const auto& alerts = m_severeAlertTableDataSource->localAlerts();
    if (indexPath.row < 0 || size_t(indexPath.row) >= alerts.size())
        return;
    if (auto& detail = m_severeAlertDetailView) {
        // The detail is filled before the slide starts, so it comes in with the selected alert's
        // text already set.
        detail->setCurrentAlert(alerts[size_t(indexPath.row)]);
        detail->setCurrentLocation(m_currentLocation);
        detail->populateAlertLabels();
    }
    if (m_severeAlertTableView)
        m_severeAlertTableView->removeFromSuperview();
    transitionViewDirection(m_severeAlertDetailView, 1);
    // From here closeButton goes back to the list instead of dismissing the popup.
    m_atRootLevel = false;
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    emitBeacon("severe:alert-selected");
}

std::optional<double> SevereAlertViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&)
{
    return kRowHeight;
}

// Works on two levels: at the root it dismisses the popup, and from a selected alert it empties
// the content view and brings the list back.
void SevereAlertViewController::closeButton(const std::shared_ptr<platform::Object>&)
{
    if (m_atRootLevel) {
        bool listHidden = m_severeAlertTableView && m_severeAlertTableView->isHidden();
        emitBeacon(listHidden ? "severe:alert:close-pressed" : "severe:close-pressed");
        dismissPopupView();
        return;
    }
    if (contentView) {
        // Iterates over a copy, since removing a subview changes the content view's own list.
        auto subviews = contentView->subviews();
        for (auto& subview : subviews)
            subview->removeFromSuperview();
    }
    transitionViewDirection(m_severeAlertTableView, 2);
    m_atRootLevel = true;
    emitBeacon("severe:alert:close-pressed");
}

void SevereAlertViewController::shareButtonPressed(const std::shared_ptr<platform::Object>&)
{
    // Shares whatever alert the detail view holds; with none, neither a beacon nor a sheet
    // follows.
    auto alert = m_severeAlertDetailView ? m_severeAlertDetailView->currentAlert() : nullptr;
    if (!alert)
        return;
    emitBeacon("weather:now:camera-pressed");
    std::vector<platform::ActivityViewController::Item> items;
    items.emplace_back(SevereAlertTableDataSource::titleForAlert(*alert));
    // The picture is optional: when the view has no area, the title is shared alone.
    if (auto picture = renderToImage())
        items.emplace_back(std::move(picture));
    NRVShareSheet::present(*this, std::move(items), "severe");
}

void SevereAlertViewController::norvanewebButtonPressed(const std::shared_ptr<platform::Object>&)
{
    auto address = stormReadinessAddress(m_currentLocation);
    if (address) {
        auto browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
        if (browser) {
            // Being the browser's delegate is what lets doneWithBrowser close it later. The
            // reference is weak, so the browser does not keep this controller alive.
            browser->setBrowserDelegate(
                std::weak_ptr<ORMMAWebBrowserViewControllerDelegate>(weakAs<SevereAlertViewController>()));
            browser->setURL(*address);
            showPopupViewWithAds(browser, false);
        }
    } else {
        platform::log("The storm-readiness page has no web address");
    }
    // Sent for the press itself, whether or not a page could be opened.
    emitBeacon("severe:alert:weather-ready-pressed");
}

void SevereAlertViewController::doneWithBrowser() { NRVViewController::dismissPopup(); }

std::shared_ptr<platform::Image> SevereAlertViewController::renderToImage()
{
    auto size = view()->frame().size;
    // An empty view has nothing to draw, so callers must expect null. When the screen's scale is
    // unknown, 1 is used.
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    platform::BitmapContext context(size, platform::Screen::scale().value_or(1));
    view()->layer()->renderInContext(context);
    return context.makeImage();
}

// Places the view beside the visible area, adds it, then animates it to x = 0. With a height of
// 400, direction 1 starts at x = 320 and direction 2 at x = -320, both ending at (0, 0, 320, 400).
// Another direction starts from an empty rectangle. The outgoing view is not touched here, so
// callers remove it first.
void SevereAlertViewController::transitionViewDirection(const std::shared_ptr<platform::View>& slid, int direction)
{
    if (!slid || !contentView)
        return;
    double height = contentView->frame().size.height;
    slid->setClipsToBounds(true);
    slid->setFrame(direction == 1 ? platform::Rect(kSlideWidth, 0, kSlideWidth, height)
            : direction == 2      ? platform::Rect(-kSlideWidth, 0, kSlideWidth, height)
                                  : platform::Rect());
    contentView->addSubview(slid);
    // The animation blocks hold weak references, so a popup closed in mid-slide is not kept alive
    // and each block checks what is left.
    std::weak_ptr<SevereAlertViewController> weakSelf = weakAs<SevereAlertViewController>();
    std::weak_ptr<platform::View> weakSlid = slid;
    platform::View::animateWithDurationAnimationsCompletion(
        kSlideDuration,
        [weakSelf, weakSlid, height, direction] {
            auto self = weakSelf.lock();
            auto view = weakSlid.lock();
            if (view)
                view->setFrame(platform::Rect(0, 0, kSlideWidth, height));
            // Going back to the list fades the share button out during the slide, as its alpha
            // changes inside the animation.
            if (self && self->shareButton && direction == 2)
                self->shareButton->setAlpha(0);
        },
        [weakSelf, direction](bool) {
            // Going to a detail, the button fades in only once the slide has ended, so the two
            // animations take about 0.6 seconds together. The finished flag is ignored.
            auto self = weakSelf.lock();
            if (!self || direction != 1 || !self->shareButton)
                return;
            std::weak_ptr<platform::Button> button = self->shareButton;
            platform::View::animateWithDurationAnimations(kSlideDuration, [button] {
                if (auto shown = button.lock())
                    shown->setAlpha(1);
            });
        });
}

void SevereAlertViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    // Uses the controller's own stored offset for the list; the detail view keeps a separate one
    // for its text.
    SevereAlertScrollBeacons::emitForScroll(m_contentOffset, scrollView, "severe:scrolled-up", "severe:scrolled-down");
}

void SevereAlertViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    // The place must be stored first, because the update reads it from the member.
    m_currentLocation = location;
    updateViewWithCurrentLocation();
}

// Needs a controller already owned by a shared pointer, since a weak reference to it is handed
// over; the constructor is too early. The forwarder kept in m_forwarder is what
// deregisterForLocationUpdates later passes back to stop listening.
void SevereAlertViewController::registerForLocationUpdates()
{
    SeasonalPageSupport::startListening(
        m_forwarder, std::weak_ptr<ApplicationCacheLocationChangedDelegate>(weakAs<SevereAlertViewController>()));
}

// Also run by the destructor, so an owner that did not deregister still has its listening ended.
void SevereAlertViewController::deregisterForLocationUpdates() { SeasonalPageSupport::stopListening(m_forwarder); }
