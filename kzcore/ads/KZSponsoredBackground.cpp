/*
 * Chooses and shows the picture behind the content: a default for an icon code and time of day, a
 * campaign picture named by an ad banner, or the user's own photo. A request shows a picture from
 * the data service at once and, when sponsorship is allowed, loads a banner tagged with a new
 * request id; the answer counts only while that id is current. One lock covers the request state
 * and a second the switch of pictures, taken in that order. Calls that come back in while either
 * is held are moved to the next main-queue turn.
 */
#include "kzcore/ads/KZSponsoredBackground.h"

#include "kzcore/ads/KZClickthroughAdViewController.h"
#include "kzcore/ads/KZSponsoredBackgroundAdMobEventBanner.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/services/network/KZHTTPFireAndForgetOperation.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/foundation/NSUUIDKZ.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/net/SecretMasking.h"
#include "platform/net/URL.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AdCustomEventExtras.h"
#include "platform/ui/AdRequest.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace {

// Holds one of the view's two locks for a scope, and marks it held so a re-entering call can tell.
class HeldLock {
public:
    // The flag is set only after the wait succeeds and cleared before the signal, so it is true
    // just while the lock is held. Callers test it first, because a second wait on the same thread
    // would block forever.
    HeldLock(platform::Semaphore& lock, bool& isHeld)
        : m_lock(lock)
        , m_isHeld(isHeld)
    {
        m_lock.wait();
        m_isHeld = true;
    }
    ~HeldLock() { release(); }
    // Lets go before the end of the scope (once).
    void release()
    {
        // After an early release the destructor comes here again; the cleared flag keeps it from
        // signalling twice, which would let two holders in.
        if (!m_isHeld)
            return;
        m_isHeld = false;
        m_lock.signal();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    platform::Semaphore& m_lock;
    bool& m_isHeld;
};

void requireTimeOfDay(int32_t timeOfDay)
{
    PLATFORM_PARAMETER_ASSERT(timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay
        || timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight);
}

} // namespace

KZSponsoredBackground::KZSponsoredBackground()
{
    initializeSponsoredBackground();
}

KZSponsoredBackground::KZSponsoredBackground(const platform::Rect& frame)
    : KZClickableBackground(frame)
{
    initializeSponsoredBackground();
}

void KZSponsoredBackground::initializeSponsoredBackground()
{
    m_dataSet = KZSponsoredBackgroundService::sharedInstance();
    m_currentWeatherIcon = 0;
    m_useAnimation = true;
}

// The old label is removed before the new one is added, so the view isn't left registered under a
// name it no longer uses. An unchanged name skips the removal.
void KZSponsoredBackground::setSlotName(const std::optional<std::string>& slotName)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_ASSERT(slotName.has_value(), "Slot Name cannot be nil.");
    if (m_slotName && m_slotName != slotName)
        KZSponsoredBackgroundAdMobEventBanner::deregisterSponsoredBackgroundForLabel(m_slotName);
    m_slotName = slotName;
    // Registered again also under an unchanged name. The registry keeps the view alive until its
    // label is removed or replaced.
    if (auto self = weakSelf().lock())
        KZSponsoredBackgroundAdMobEventBanner::registerSponsoredBackgroundForLabel(self, m_slotName);
}

void KZSponsoredBackground::loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& defaultBackgrounds)
{
    if (!defaultBackgrounds)
        throw platform::AssertionFailure("Invalid parameter not satisfying: defaultBackgrounds != nil");
    m_dataSet->loadDefaultBackgrounds(defaultBackgrounds);
}

// Empty when no shared pointer owns the view, as during construction, so users of the result have
// to check it.
std::weak_ptr<KZSponsoredBackground> KZSponsoredBackground::weakSelf()
{
    return std::static_pointer_cast<KZSponsoredBackground>(weak_from_this().lock());
}

// The view is held weakly: a call still queued when the view goes away is dropped, and the queue
// doesn't prolong its life. Anything the call needs must be captured by value.
void KZSponsoredBackground::postToNextTurn(std::function<void(KZSponsoredBackground&)> call)
{
    platform::DispatchQueue::main()->async([weakSelf = weakSelf(), call = std::move(call)] {
        if (auto self = weakSelf.lock())
            call(*self);
    });
}

// Keeps the suppression flag as it stands; the longer form takes a new value and stores it.
void KZSponsoredBackground::setBackgroundForIconCodeWithTimeOfDayDateForLocation(
    int32_t iconCode, int32_t timeOfDay, const std::optional<platform::Date>& date)
{
    setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
        iconCode, timeOfDay, date, m_suppressSponsoredBackground);
}

void KZSponsoredBackground::setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
    int32_t iconCode, int32_t timeOfDay, const std::optional<platform::Date>& date, bool suppress)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_ASSERT(m_slotName.has_value(), "Must set the DFP Ad Slot before trying to refresh the background");
    PLATFORM_PARAMETER_ASSERT(iconCode >= 0 && iconCode <= 47);
    requireTimeOfDay(timeOfDay);

    // Asked from inside a request or a picture switch (the delegate answering a change): waiting
    // here would never end, so the request runs at the next turn.
    if (m_isHoldingAdmobLock || m_isHoldingImageSwitchLock) {
        postToNextTurn([iconCode, timeOfDay, date, suppress](KZSponsoredBackground& self) {
            self.setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
                iconCode, timeOfDay, date, suppress);
        });
        return;
    }

    HeldLock requestLock(m_admobLock, m_isHoldingAdmobLock);
    // A new id for each request makes answers to earlier ones stale, even when the code and time
    // of day are the same.
    m_currentInFlightRequestUUID = NSUUIDKZ::UUIDAsString();
    m_currentWeatherIcon = iconCode;
    m_currentTimeOfDay = timeOfDay;
    m_locationDate = date;
    // The previous banner goes before the new picture is chosen, so it can't report into this
    // request.
    dropBanner();
    m_suppressSponsoredBackground = suppress;

    bool isThrottledOn = KZThrottleService::sharedInstance()->shouldTakeActionWithName(
        std::string(kEnableSponsoredBackgroundsThrottle));
    // Any one of three reasons is enough: the throttle is off, the caller suppresses sponsorship,
    // or a custom photo is set. With the throttle on and no suppression, a custom photo alone
    // still means a default picture and no banner.
    bool isDefaultOnly = !isThrottledOn || suppress || m_customBackgroundName.has_value();

    auto image = m_dataSet->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        iconCode, timeOfDay, isDefaultOnly, date);
    // The picture goes up before the banner is asked for, so the view doesn't wait for the
    // network.
    updateUIWithImage(image);
    if (!isDefaultOnly)
        loadBannerRequest();
}

// Runs inside a request that holds the request lock and has already set the slot name and the
// request id, both of which are read here without a check.
void KZSponsoredBackground::loadBannerRequest()
{
    auto delegate = m_delegate.lock();
    PLATFORM_ASSERT(delegate, "Delegate cannot be nil if DFP is invovled.");
    m_admobView = std::make_shared<platform::AdBannerView>(platform::kAdSizeBanner);
    if (auto self = weakSelf().lock())
        m_admobView->setDelegate(std::static_pointer_cast<platform::AdBannerViewDelegate>(self));
    m_admobView->setRootViewController(viewController());
    m_admobView->setAdUnitID(delegate->getAdUnitIdForBackgroundWithSlotName(*m_slotName));
    // The delegate may supply its own request, with targeting for example; a plain one is used
    // when it returns none.
    auto request = delegate->getAdRequestForBackgroundWithSlotNameSize(*m_slotName, m_admobView->adSize());
    if (!request)
        request = platform::AdRequest::request();
    // The request id travels with the ad request under the slot's normalized label, so an answer
    // can be matched with the request that caused it.
    auto extras = std::make_shared<platform::AdCustomEventExtras>();
    extras->setExtrasForLabel(platform::Value::makeDictionary({ { KZSponsoredBackgroundAdMobEventBanner::kInFlightRequestUUIDKey,
                                  *m_currentInFlightRequestUUID } }),
        KZSponsoredBackgroundAdMobEventBanner::normalizeLabel(m_slotName));
    request->registerAdNetworkExtras(extras);
    m_admobView->loadRequest(request);
}

// Ends in one of three ways: the request has changed, the named picture is on display or in the
// store, or it isn't cached. Exactly one of the two closures is called, and in each case with the
// request lock free.
void KZSponsoredBackground::updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(const std::string& imageId,
    const std::string& requestId, SponsorshipSuccess success, SponsorshipFailure failure)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_ASSERT(success != nullptr, "Success block cannot be nil.");
    PLATFORM_ASSERT(failure != nullptr, "Failure Block cannot be nil.");
    // An ad kit answering from inside the banner's load call would wait here for good.
    if (m_isHoldingAdmobLock || m_isHoldingImageSwitchLock) {
        postToNextTurn([imageId, requestId, success, failure](KZSponsoredBackground& self) {
            self.updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(imageId, requestId, success, failure);
        });
        return;
    }
    bool isHandled = false;
    {
        HeldLock requestLock(m_admobLock, m_isHoldingAdmobLock);
        if (requestId != m_currentInFlightRequestUUID) {
            // Let go before the callback, so a handler that starts a new request can run it
            // directly.
            requestLock.release();
            failure(*this, imageId,
                KZSponsoredBackgroundAdMobEventBanner::errorWithCodeMessage(
                    KZSponsoredBackgroundAdMobEventBanner::RequestChanged, "Sponsored Background request has changed."));
            return;
        }
        // The id comes from the ad server: an empty one names no picture, shown or stored.
        bool isNamed = !imageId.empty();
        // The picture is already on the screen, so it isn't switched or faded again; only its
        // beacon is sent.
        if (isNamed && m_currentBackgroundImage && m_currentBackgroundImage->imageName() == imageId) {
            isHandled = true;
            if (auto beacon = m_currentBackgroundImage->beaconURL())
                fireBeacon(*beacon);
        } else if (auto image = isNamed ? m_dataSet->imageForName(imageId) : nullptr) {
            isHandled = true;
            updateUIWithImage(image);
        }
    }
    // The lock's scope has closed by now, for the same reason as in the early return above.
    if (isHandled)
        success(*this, imageId);
    else
        failure(*this, imageId,
            KZSponsoredBackgroundAdMobEventBanner::errorWithCodeMessage(KZSponsoredBackgroundAdMobEventBanner::NotCached,
                platform::format("Sponsored Background '%@' not cached.", imageId)));
}

void KZSponsoredBackground::fireBeacon(const std::string& beaconURL)
{
    // The delegate may replace the address, so the check below is made on the final one. It is
    // masked before logging because it can carry secrets.
    auto address = beaconURL;
    if (auto delegate = m_delegate.lock()) {
        if (auto rewritten = delegate->getAdDetailsForBeacon(beaconURL))
            address = *rewritten;
    }
    auto url = platform::URL::create(address);
    if (!url || !url->isHTTP()) {
        platform::logFormat("Campaign beacon is not an http or https address; not sent: %@", platform::maskSecretsInAddress(address));
        return;
    }
    // The answer and any error are dropped.
    if (auto operation = KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString(address))
        KZNetworkService::enqueueOperationOnSharedService(operation);
}

void KZSponsoredBackground::adViewDidFailToReceiveAdWithError(platform::AdBannerView&, const platform::Error& error)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    platform::logFormat("Sponsored background banner failed: %@", platform::adErrorDescription(error));
    bannerFailed();
}

void KZSponsoredBackground::bannerFailed()
{
    // A banner can fail from inside its own load call, while the request still holds the lock.
    if (m_isHoldingAdmobLock || m_isHoldingImageSwitchLock) {
        postToNextTurn([](KZSponsoredBackground& self) { self.bannerFailed(); });
        return;
    }
    HeldLock requestLock(m_admobLock, m_isHoldingAdmobLock);
    // A campaign result carries -1, so a campaign picture always goes; the default of the
    // requested code stays.
    if (m_currentBackgroundImage && m_currentBackgroundImage->weatherIcon() == m_currentWeatherIcon)
        return;
    // The true asks for a default picture only. If code 12 was requested and a campaign picture
    // with -1 is showing, the default for 12 replaces it; if the picture showing has code 12, the
    // return above keeps it.
    updateUIWithImage(m_dataSet->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        m_currentWeatherIcon, m_currentTimeOfDay, true, m_locationDate));
}

// Replaces the base class's action: a tap counts only on an enabled area over a campaign picture.
// The ad bridge is told first and then the page opens; if the bridge is gone, the page opens all
// the same.
void KZSponsoredBackground::areaTapped()
{
    if (!clickAreaEnabled() || !m_currentBackgroundImage || m_currentBackgroundImage->isDefault())
        return;
    if (auto bridge = m_eventBanner.lock())
        bridge->fireFirstPartyClickThrough(weakSelf().lock());
    showAdClickThroughWebViewAtURL(m_currentBackgroundImage->clickURL());
}

void KZSponsoredBackground::performClickThrough() { areaTapped(); }

void KZSponsoredBackground::showAdClickThroughWebViewAtURL(const std::optional<std::string>& url)
{
    if (!url) {
        platform::log("Sponsored background has no click-through address");
        return;
    }
    // Created on the first click and then kept, so later clicks share one browser and its history.
    if (!m_adViewController)
        m_adViewController = KZClickthroughAdViewController::create();
    m_adViewController->showClickThroughAdWithAnimation(*url, m_useAnimation);
}

void KZSponsoredBackground::dropBanner()
{
    if (!m_admobView)
        return;
    // The links back to this view are cut before the banner is let go, so a banner that something
    // else still holds can't call in.
    m_admobView->setDelegate({});
    m_admobView->setRootViewController({});
    m_admobView = nullptr;
}

// A null picture changes nothing, which lets the setters below pass the current picture before
// there is one. A call from inside a switch, such as from the delegate, waits for the next turn.
void KZSponsoredBackground::updateUIWithImage(const std::shared_ptr<KZSponsoredBackgroundImage>& image)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!image)
        return;
    if (m_isHoldingImageSwitchLock) {
        postToNextTurn([image](KZSponsoredBackground& self) { self.updateUIWithImage(image); });
        return;
    }
    HeldLock switchLock(m_imageSwitchLock, m_isHoldingImageSwitchLock);
    switchImage(image);
}

// Expects the picture lock to be held. In the picture branches the new image is decoded before any
// state changes, so one that can't be loaded leaves the old background, its overlay and its tap
// area in place.
void KZSponsoredBackground::switchImage(const std::shared_ptr<KZSponsoredBackgroundImage>& image)
{
    if (m_customBackgroundName) {
        // The photo stays on the screen; the chosen image is only remembered, for its mask now and
        // for display once the photo is removed.
        m_currentBackgroundImage = image;
        if (m_useOverlay && image->maskPath())
            showOverlay(*image->maskPath());
        else
            fadeOverlay();
        notifyDelegate(false);
        return;
    }

    if (image->isDefault()) {
        auto picture = image->imagePath() ? platform::Image::imageNamed(*image->imagePath()) : nullptr;
        if (!picture) {
            platform::logFormat("Default background %@ could not be loaded", image->imagePath().value_or("(null)"));
            return;
        }
        // Set before the delegate is told, so a delegate that looks at the view finds the new
        // image.
        m_currentBackgroundImage = image;
        fadeOverlay();
        changeBackgroundWithAnimation(std::move(picture), m_useAnimation);
        // A default has no campaign behind it, so its tap area is off; the campaign branch turns
        // it on.
        setClickAreaEnabled(false);
        notifyDelegate(false);
        return;
    }

    std::shared_ptr<platform::Image> picture;
    if (image->imageData()) {
        // A background fills the screen: a picture past three times its size in points is refused
        // by its header rather than decoded.
        auto screen = platform::Screen::bounds();
        // On a screen of 320 by 480 points the limit is 960 by 1440. The clamp keeps it between 1
        // and 4096: a width of 1500 points would give 4500 and becomes 4096.
        platform::ImageSizeLimit limit { static_cast<uint32_t>(std::clamp(screen.width * 3, 1.0, 4096.0)),
            static_cast<uint32_t>(std::clamp(screen.height * 3, 1.0, 4096.0)) };
        picture = platform::Image::imageWithDataWithinLimit(
            *image->imageData(), limit, "the sponsored background " + image->imageName().value_or("(null)"));
    }
    // Covers missing data as well as data that was refused or could not be decoded.
    if (!picture) {
        platform::logFormat("Sponsored background %@ is not a picture", image->imageName().value_or("(null)"));
        return;
    }
    m_currentBackgroundImage = image;
    fadeOverlay();
    changeBackgroundWithAnimation(std::move(picture), m_useAnimation);
    setClickAreaEnabled(true);
    notifyDelegate(true);
}

// Within a switch this runs with the picture lock held, so background requests made by the
// delegate are queued instead of running at once.
void KZSponsoredBackground::notifyDelegate(bool isSponsored)
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->respondsToSponsoredBackgroundDidUpdateBackground())
        delegate->sponsoredBackgroundDidUpdateBackground(*this, isSponsored);
}

void KZSponsoredBackground::showOverlay(const std::string& maskName)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Made on first use and kept, starting hidden and clear so that the first mask can fade in.
    if (!m_overlayView) {
        m_overlayView = std::make_shared<platform::ImageView>(bounds());
        m_overlayView->setHidden(true);
        m_overlayView->setAlpha(0);
        addSubview(m_overlayView);
    }
    m_overlayView->setHidden(false);
    m_overlayView->setBounds(bounds());
    // The same mask is already in place or on its way in, so the fade isn't started again.
    if (m_overlayViewImagePath == maskName)
        return;
    m_overlayViewImagePath = maskName;

    auto overlay = m_overlayView;
    if (!m_useAnimation) {
        overlay->setAlpha(1);
        overlay->setImage(platform::Image::imageNamed(maskName));
        return;
    }
    auto weakSelf = this->weakSelf();
    // The old mask fades out first and the new one is loaded and faded in from the completion. The
    // path is read again there, so if it changed from A to B during the fade, B goes in.
    platform::View::animateWithDurationAnimationsCompletion(
        kOverlayFadeOutDuration, [&overlay] { overlay->setAlpha(0); }, [weakSelf](bool) {
            auto self = weakSelf.lock();
            // The mask named now goes in even when a later change cut this fade short; a mask that
            // was faded out meanwhile stays out.
            if (!self || !self->m_overlayViewImagePath)
                return;
            auto overlay = self->m_overlayView;
            overlay->setImage(platform::Image::imageNamed(*self->m_overlayViewImagePath));
            platform::View::animateWithDurationAnimations(kOverlayFadeInDuration, [&overlay] { overlay->setAlpha(1); });
        });
}

void KZSponsoredBackground::fadeOverlay()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Cleared first, because a mask change still fading out checks the path when it ends and then
    // leaves the mask out.
    m_overlayViewImagePath = std::nullopt;
    if (!m_overlayView)
        return;
    auto overlay = m_overlayView;
    if (!m_useAnimation) {
        overlay->setAlpha(0);
        overlay->setHidden(true);
        return;
    }
    auto weakSelf = this->weakSelf();
    // The layer is hidden only after the fade; hiding it earlier would cut the fade off.
    platform::View::animateWithDurationAnimationsCompletion(
        kOverlayFadeInDuration, [&overlay] { overlay->setAlpha(0); }, [weakSelf](bool) {
            auto self = weakSelf.lock();
            // A mask shown again meanwhile keeps its layer.
            if (self && !self->m_overlayViewImagePath)
                self->m_overlayView->setHidden(true);
        });
}

void KZSponsoredBackground::setCustomBackgroundName(const std::optional<std::string>& path)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (path == m_customBackgroundName)
        return;
    if (path) {
        // The file is read before the name is stored, so an unreadable one leaves the earlier
        // photo or background as it was.
        auto photo = platform::Image::imageWithContentsOfFile(*path);
        if (!photo) {
            platform::logFormat("Custom background %@ is not a picture", *path);
            return;
        }
        m_customBackgroundName = path;
        changeBackgroundWithAnimation(std::move(photo), m_useAnimation);
        setClickAreaEnabled(false);
        notifyDelegate(false);
        return;
    }
    // The name must be cleared before the update below, or the switch would take the custom-photo
    // path and not draw the remembered picture.
    m_customBackgroundName = std::nullopt;
    if (m_currentBackgroundImage) {
        m_useOverlay = false;
        updateUIWithImage(m_currentBackgroundImage);
    }
}

void KZSponsoredBackground::setUseOverlay(bool useOverlay)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (useOverlay == m_useOverlay)
        return;
    m_useOverlay = useOverlay;
    // Runs the whole switch again for the current image. With a custom photo set, that shows or
    // fades its mask and leaves the photo alone.
    updateUIWithImage(m_currentBackgroundImage);
}

void KZSponsoredBackground::setSuppressSponsoredBackground(bool suppress)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (suppress == m_suppressSponsoredBackground)
        return;
    m_suppressSponsoredBackground = suppress;
    // Shows the current image again without choosing another; the new flag is used by the next
    // request that doesn't bring its own.
    updateUIWithImage(m_currentBackgroundImage);
}
