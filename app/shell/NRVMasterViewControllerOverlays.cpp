// The root's popup stack, full-screen mode, severe marquee, banner area and tutorial overlay.

#include "app/shell/NRVMasterViewController.h"

#include "app/ads/NRVAdBannerArea.h"
#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVContentViewController.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/intl/Screen.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

bool areAdsEnabled() { return NRVSettingsService::sharedInstance()->areAdsEnabled(); }

constexpr double kStatusBarHeight = 20;
constexpr double kScreenWidth = 320;
// Popups of any other mode grow from and shrink into this point.
constexpr platform::Point kPopupGrowPoint { 160, 240 };

// The bottom of the screen in the root's coordinates, where a popup of mode 0 starts and ends.
double screenBottom() { return platform::Screen::bounds().height; }

} // namespace

// MARK: Popups

platform::Rect NRVMasterViewController::popupStartFrame(int popupMode, double height) const
{
    switch (popupMode) {
    case 0:
        return { 0, screenBottom(), kScreenWidth, height };
    case 3:
        return { 0, -height, kScreenWidth, height };
    case 2:
        return { -kScreenWidth, 0, kScreenWidth, height };
    case 1:
        return { kScreenWidth, 0, kScreenWidth, height };
    default:
        return { kPopupGrowPoint.x, kPopupGrowPoint.y, 0, 0 };
    }
}

void NRVMasterViewController::displayPopupWithAds(const std::shared_ptr<NRVViewController>& popup, bool withAds)
{
    if (!popup)
        return;
    if (!areAdsEnabled())
        withAds = false;
    m_popupViewControllers.push_back(popup);
    popup->setWithAds(withAds);
    double height = platform::Screen::bounds().height - kStatusBarHeight - (withAds ? 50 : 0);

    auto popupView = popup->view();
    popupView->setClipsToBounds(true);
    popupView->setFrame(popupStartFrame(popup->popupMode(), height));
    view()->addSubview(popupView);

    bool first = m_popupViewControllers.size() == 1;
    if (first) {
        if (!withAds)
            viewWillDisappear(true);
        if (m_viewController)
            m_viewController->viewWillDisappear(true);
    }
    popup->viewWillAppear(true);

    auto weakSelf = weakAs<NRVMasterViewController>();
    platform::View::animateWithDurationAnimationsCompletion(
        kPopupSlideDuration,
        [&] {
            popupView->setFrame({ 0, 0, kScreenWidth, height });
        },
        [weakSelf, weakPopup = std::weak_ptr(popup)](bool) {
            auto self = weakSelf.lock();
            auto popup = weakPopup.lock();
            if (!self || !popup)
                return;
            if (self->m_popupViewControllers.size() == 1 && self->m_viewController)
                self->m_viewController->viewDidDisappear(true);
            popup->viewDidAppear(true);
        });
}

void NRVMasterViewController::dismissPopup()
{
    if (m_bannerArea)
        m_bannerArea->popupDismissed();
    if (m_popupViewControllers.size() <= m_numberOfDismissedPopupViews) {
        // Nothing left that is not already on its way out.
        return;
    }
    size_t index = m_popupViewControllers.size() - m_numberOfDismissedPopupViews - 1;
    ++m_numberOfDismissedPopupViews;
    auto popup = m_popupViewControllers[index];
    popup->viewWillDisappear(true);

    auto popupView = popup->view();
    auto frame = popupView->frame();
    platform::Rect end;
    switch (popup->popupMode()) {
    case 0:
        end = { 0, screenBottom(), kScreenWidth, frame.size.height };
        break;
    case 3:
        end = { 0, -frame.size.height, kScreenWidth, frame.size.height };
        break;
    case 2:
        end = { -kScreenWidth, frame.origin.y, kScreenWidth, frame.size.height };
        break;
    case 1:
        end = { kScreenWidth, frame.origin.y, kScreenWidth, frame.size.height };
        break;
    default:
        end = { kPopupGrowPoint.x, kPopupGrowPoint.y, 0, 0 };
        break;
    }

    if (m_popupViewControllers.size() == m_numberOfDismissedPopupViews) {
        if (m_viewController)
            m_viewController->viewWillAppear(true);
        if (!popup->withAds())
            viewWillAppear(true);
    }

    auto weakSelf = weakAs<NRVMasterViewController>();
    platform::View::animateWithDurationAnimationsCompletion(
        kPopupSlideDuration, [&] { popupView->setFrame(end); },
        [weakSelf, weakPopup = std::weak_ptr(popup)](bool) {
            auto self = weakSelf.lock();
            auto popup = weakPopup.lock();
            if (!self || !popup)
                return;
            popup->view()->removeFromSuperview();
            auto& stack = self->m_popupViewControllers;
            // The popup's place may have moved if one below it finished closing first.
            if (auto found = std::find(stack.begin(), stack.end(), popup); found != stack.end())
                stack.erase(found);
            if (stack.empty() && self->m_viewController)
                self->m_viewController->viewDidAppear(true);
            if (self->m_numberOfDismissedPopupViews > 0)
                --self->m_numberOfDismissedPopupViews;
            popup->viewDidDisappear(true);
        });
    m_hasPopupOnScreen = false;
}

// MARK: Full screen

void NRVMasterViewController::setAvailableFrameHeight(double height)
{
    auto frame = availableFrame->frame();
    frame.size.height = height;
    availableFrame->setFrame(frame);
}

void NRVMasterViewController::setFullScreen(bool full)
{
    if (full == m_fullScreen || !contentView() || !availableFrame)
        return;
    auto content = contentView()->frame();
    double adHeight = areAdsEnabled() && adView ? adView->frame().size.height : 0;
    double top = 0;
    double available = 0;
    if (full) {
        available = platform::Application::sharedApplication()->applicationFrame().size.height;
    } else {
        top = headerBottom();
        available = platform::Screen::bounds().height - kStatusBarHeight - top - adHeight;
    }

    // The content area is placed below by hand; resizing its holder must not move it as well.
    availableFrame->setAutoresizesSubviews(false);
    availableFrame->setFrame({ 0, 0, content.size.width, top + available });
    availableFrame->setAutoresizesSubviews(true);

    double alpha = full ? 0 : 1;
    platform::View::animateWithDurationAnimations(kFullScreenDuration, [&] {
        for (const auto& button : { settingsButton, refreshButton, searchButton, backButton }) {
            if (button)
                button->setAlpha(alpha);
        }
        if (adView)
            adView->setAlpha(alpha);
        if (m_replacementHeaderView)
            m_replacementHeaderView->setAlpha(alpha);
        contentView()->setFrame({ content.origin.x, top, content.size.width, available });
    });
    m_fullScreen = full;
    if (full)
        NRVAdManager::sharedNRVAdManager()->stopAutoRefresh();
    else
        NRVAdManager::sharedNRVAdManager()->startAutoRefresh();
}

// MARK: Severe marquee

void NRVMasterViewController::handleSevereBanner()
{
    if (!severeAlertLabel)
        return;
    severeAlertLabel->layer()->removeAllAnimations();
    if (m_replacementHeaderView || !m_currentControllerShowsSevere || !m_currentLocation
        || m_currentLocation->severeWeatherAlerts().empty())
        return;

    m_alertText.clear();
    int count = 0;
    // Kept in 16 bits, as the pass's length always was.
    uint16_t duration = kMarqueeBaseSeconds;
    auto title = NRVMainBundle::localizedStringForKey(kSevereTitleKey);
    for (const auto& alert : m_currentLocation->severeWeatherAlerts()) {
        if (!alert || alert->severity() != 1)
            continue;
        ++count;
        auto headline = alert->headline().value_or(std::string());
        if (count == 1) {
            m_alertText = platform::format("%@  %@ #%d: %@", m_alertText, title, count, headline);
        } else {
            m_alertText = platform::format("%@ ... %@ #%d: %@", m_alertText, title, count, headline);
            duration += kMarqueeSecondsPerFurtherAlert;
        }
        NRVBeaconService::sharedInstance()->emitBeacon("header-action:severe-one-weather-displayed");
        severeAlertLabel->setText(m_alertText);
    }
    if (count == 0 && !m_returningFromBackground) {
        m_animatingSevere = false;
        return;
    }

    auto measured = platform::sizeWithFont(m_alertText, platform::Font::systemFontOfSize(kMarqueeFontSize));
    auto frame = severeAlertLabel->frame();
    frame.size = measured;
    severeAlertLabel->setFrame(frame);
    auto center = severeAlertLabel->center();
    severeAlertLabel->setCenter({ measured.width / 2 + 180, center.y });
    m_animatingSevere = true;
    auto label = severeAlertLabel;
    platform::View::animateWithDurationDelayOptionsAnimationsCompletion(
        duration, 0,
        platform::ViewAnimationOptionCurveLinear | platform::ViewAnimationOptionRepeat
            | platform::ViewAnimationOptionAllowUserInteraction,
        [&] {
            label->setCenter({ -measured.width / 2, center.y });
        },
        nullptr);

    m_returningFromBackground = false;
    if (count == 0)
        m_animatingSevere = false;
}

// MARK: Banner area

void NRVMasterViewController::initDefaultViewStates()
{
    if (!areAdsEnabled()) {
        NRVAdManager::sharedNRVAdManager()->stopAutoRefresh();
        if (adView) {
            adView->setHidden(true);
            if (availableFrame)
                setAvailableFrameHeight(availableFrame->frame().size.height + adView->frame().size.height);
        }
        if (m_bannerArea)
            m_bannerArea->bannerView()->setHidden(true);
    }
    if (severeAlertView) {
        severeAlertView->setHidden(false);
        severeAlertView->setAlpha(0);
    }
}

void NRVMasterViewController::hideBannerAds(bool hide)
{
    if (!areAdsEnabled() || !adView || !availableFrame)
        return;
    if (brandedBackgroundTapView)
        brandedBackgroundTapView->setHidden(!m_showBrandedBackground);
    double areaHeight = adView->frame().size.height;
    std::function<void()> change;
    if (hide && !m_adViewHidden) {
        m_adViewHidden = true;
        NRVAdManager::sharedNRVAdManager()->stopAutoRefresh();
        change = [this, areaHeight] {
            setAvailableFrameHeight(availableFrame->frame().size.height + areaHeight);
            auto frame = adView->frame();
            frame.origin.y += areaHeight;
            adView->setFrame(frame);
        };
    } else if (!hide && m_adViewHidden) {
        m_adViewHidden = false;
        NRVAdManager::sharedNRVAdManager()->startAutoRefresh();
        change = [this, areaHeight] {
            setAvailableFrameHeight(availableFrame->frame().size.height - areaHeight);
            auto frame = adView->frame();
            frame.origin.y -= areaHeight;
            adView->setFrame(frame);
        };
    }
    if (change) {
        if (UIDeviceKZ::relativeGPUPower() >= 6)
            platform::View::animateWithDurationAnimations(kBannerSlideDuration, change);
        else
            change();
    }
    if (!hide)
        refreshAd();
}

void NRVMasterViewController::attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refresh)
{
    if (m_bannerArea)
        m_bannerArea->attemptToSetSlotNameRefreshAd(slotName, refresh);
}

void NRVMasterViewController::refreshAd()
{
    if (m_bannerArea)
        m_bannerArea->attemptToSetSlotNameRefreshAd(m_bannerArea->currentSlotName(), true);
}

const std::optional<std::string>& NRVMasterViewController::currentAdSlot() const
{
    static const std::optional<std::string> none;
    return m_bannerArea ? m_bannerArea->currentSlotName() : none;
}

// MARK: Tutorial overlay

void NRVMasterViewController::setupTutorialScreen()
{
    if (ftlOverlayImage)
        ftlOverlayImage->setImage(
            platform::Image::imageNamed(UIDeviceKZ::has16x9AspectRatio() ? "tutorial-16x9" : "tutorial-default"));
    if (ftlView) {
        ftlView->setHidden(false);
        ftlView->setAlpha(1);
        ftlView->setFrame(view()->bounds());
        view()->addSubview(ftlView);
    }
    m_showTutorial = false;
}

void NRVMasterViewController::ftlClose()
{
    if (!ftlView)
        return;
    ftlView->setHidden(true);
    ftlView->setAlpha(0);
}
