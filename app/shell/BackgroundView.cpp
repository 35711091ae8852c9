/*
 * Builds a full-screen view out of two stacked subviews: a sponsored background that draws the
 * picture, and a black view whose alpha darkens it. A place comes in through locationUpdated, is
 * reduced to an icon code and a day or night value, and reaches the sponsored background in
 * updateWeatherBackground; changes to the photograph or the dark glass end in the same redraw. The
 * photograph and overlay choice live in one shared state, and its setter updates that state before
 * it posts the notification that makes the instances reread it. The view is also the sponsored
 * background's delegate: it answers for ad units, ad requests and beacon texts and passes display
 * changes to the root screen.
 */
#include "app/shell/BackgroundView.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundDefaultImage.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/intl/RandomSource.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/LayoutCoder.h"

#include <cmath>

namespace {

constexpr int32_t kClickAreaCorner = 10;
constexpr const char* kCacheBusterToken = "%%cachebuster%%";
constexpr const char* kBrandedBackgroundBeacon = "background-view:branded-background-displayed";

// The user's photograph and the overlay choice, shared by every instance. Read from the user
// defaults at first use; the weather screens' text scheme follows the photograph from then on.
struct CustomBackground {
    // The bare file name; passCustomBackgroundToSponsoredBackground joins it to the Documents
    // folder at each use. Empty means no photograph.
    std::optional<std::string> fileName;
    // Present means the weather mask is laid over the photograph.
    std::optional<platform::Value> overlay;
};

// Whichever method asks first triggers the load from the user defaults; later calls get the same
// state by reference, so a write through it is seen by every instance.
CustomBackground& customBackground()
{
    struct Holder : platform::Object {
        CustomBackground state;
    };
    auto holder = platform::singletonMadeOnce<Holder>([] {
        auto made = std::make_shared<Holder>();
        auto defaults = platform::UserDefaults::standardUserDefaults();
        made->state.fileName = defaults->stringForKey(BackgroundView::kCustomBackgroundImageNameKey);
        auto overlay = defaults->objectForKey(BackgroundView::kCustomBackgroundUseOverlayKey);
        // A missing key reads as a null value. It must not be stored, because the mere presence of
        // an overlay value counts as a choice on redraws.
        if (!overlay.isNull())
            made->state.overlay = overlay;
        // The load itself informs the theme service, so a photograph stored in an earlier run sets
        // the text scheme without the setter being called.
        NRVWeatherThemeServiceIOS::sharedInstance()->setUsingCustomBackground(made->state.fileName.has_value());
        return made;
    });
    // The singleton lives until the tests reset it; the reference stays valid while it does.
    return holder->state;
}

// Used only while a view is being built. It goes by the number: a stored 1 turns the overlay on,
// while a stored 0 or a value that gives no number leaves it off.
bool overlayIsOnAtConstruction(const CustomBackground& state)
{
    if (!state.overlay)
        return false;
    auto number = state.overlay->doubleValue();
    return number && *number > 0;
}

// One row of the table: the icon codes that share a picture, with its files for day, night and
// overlay. Code 12 at night, for example, takes 7_night.jpg, and empty_mask.png over a photograph.
struct DefaultSet {
    std::vector<int64_t> codes;
    const char* day;
    const char* night;
    const char* mask;
};

// The default pictures by icon code; together the sets cover the codes 0 to 47 once each.
const std::vector<DefaultSet>& defaultSets()
{
    // Filled on the first call and then shared. One row names 8_nightday.jpg twice, so for its
    // codes, such as 17, the time of day does not change the picture.
    static const std::vector<DefaultSet> sets = {
        { { 31, 32, 33, 34, 36 }, "1_day.jpg", "1_night.jpg", "1_mask.png" },
        { { 25, 26, 45 }, "3_day.jpg", "3_night.jpg", "empty_mask.png" },
        { { 27, 28, 29, 30, 44 }, "4_day.jpg", "4_night.jpg", "4_mask.png" },
        { { 9, 11, 39 }, "6_day.jpg", "6_night.jpg", "6_mask.png" },
        { { 12, 40 }, "7_day.jpg", "7_night.jpg", "empty_mask.png" },
        { { 0, 1, 2, 3, 4, 17, 35, 37, 38, 47 }, "8_nightday.jpg", "8_nightday.jpg", "8_mask.png" },
        { { 5 }, "9_day.jpg", "9_night.jpg", "empty_mask.png" },
        { { 8, 10 }, "11_day.jpg", "11_night.jpg", "empty_mask.png" },
        { { 6, 7, 18 }, "12_day.jpg", "12_night.jpg", "12_mask.png" },
        { { 13, 14, 41, 46 }, "14_day.jpg", "14_night.jpg", "14_mask.png" },
        { { 15, 16, 42, 43 }, "15_day.jpg", "15_night.jpg", "empty_mask.png" },
        { { 19, 20, 21, 22, 23, 24 }, "16_day.jpg", "16_night.jpg", "empty_mask.png" },
    };
    return sets;
}

} // namespace

BackgroundView::BackgroundView() = default;

BackgroundView::~BackgroundView() = default;

std::shared_ptr<BackgroundView> BackgroundView::createWithFrame(const platform::Rect& frame)
{
    // build takes shared and weak pointers to the view through sharedAs, so it runs after
    // make_shared and not in the constructor.
    auto view = std::make_shared<BackgroundView>();
    view->setFrame(frame);
    view->build(frame);
    return view;
}

void BackgroundView::initWithCoder(const platform::LayoutCoder& coder)
{
    // The base class goes first because build takes its size from frame().
    platform::View::initWithCoder(coder);
    build(frame());
}

// Assembles the view but requests no weather picture; that waits for the first place. The
// sponsored background is added before the opacity view, which puts the black layer above the
// picture.
void BackgroundView::build(const platform::Rect& frame)
{
    // Subviews are placed in this view's own coordinates, so the origin is dropped: a frame at 20,
    // 40 of 320 by 480 gives bounds at 0, 0 of 320 by 480.
    platform::Rect bounds { 0, 0, frame.width(), frame.height() };
    // The handler holds the view weakly. A strong pointer would keep the view alive while the
    // handler is registered, and the token of that registration belongs to the view itself.
    std::weak_ptr<BackgroundView> weakSelf = sharedAs<BackgroundView>();
    m_customBackgroundObservation = platform::NotificationCenter::defaultCenter()->addObserverForName(
        CustomBackgroundUpdated, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->backgroundUpdated();
        });

    auto& state = customBackground();
    m_sponsoredBackground = std::make_shared<KZSponsoredBackground>(bounds);
    m_sponsoredBackground->setDelegate(
        std::static_pointer_cast<KZSponsoredBackgroundDelegate>(sharedAs<BackgroundView>()));
    // This is the starting value only; updateWeatherBackground decides on suppression again at
    // each redraw.
    m_sponsoredBackground->setSuppressSponsoredBackground(!NRVSettingsService::sharedInstance()->areAdsEnabled());
    m_sponsoredBackground->setClickAreaCorner(kClickAreaCorner);
    m_sponsoredBackground->setClickAreaSize({ 120, 60 });
    m_sponsoredBackground->setClickAreaOffset({ 0, 120 });
    m_sponsoredBackground->setClickAreaVisible(false);
    m_sponsoredBackground->setClickAreaCallback([] { platform::log("***Background Clicked***"); });
    m_sponsoredBackground->setAutoresizingMask(
        platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_sponsoredBackground->setUseOverlay(overlayIsOnAtConstruction(state));
    m_sponsoredBackground->setSlotName(std::string(kSlotName));
    m_sponsoredBackground->setAccessibilityIdentifier("sponsoredBackground");
    passCustomBackgroundToSponsoredBackground();
    addSubview(m_sponsoredBackground);

    m_opacityView = std::make_shared<platform::View>(bounds);
    m_opacityView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_opacityView->setBackgroundColor(platform::Color::blackColor());
    // The alpha is the whole state of the dark glass: 0 is off, and darkGlass() reads it back
    // instead of keeping a flag.
    m_opacityView->setAlpha(0);
    m_opacityView->setAccessibilityIdentifier("opacityView");
    addSubview(m_opacityView);

    KZSponsoredBackgroundDefaultImageList sets;
    for (const auto& set : defaultSets())
        sets.push_back(std::make_shared<KZSponsoredBackgroundDefaultImage>(
            set.codes, std::string(set.day), std::string(set.night), std::string(set.mask)));
    m_sponsoredBackground->loadDefaultBackgrounds(sets);
}

// Hands over the full path, so "mine.png" becomes the path of mine.png in the Documents folder, or
// clears the name when there is no photograph.
void BackgroundView::passCustomBackgroundToSponsoredBackground()
{
    auto& state = customBackground();
    if (state.fileName) {
        m_sponsoredBackground->setCustomBackgroundName((platform::Sandbox::documents() / *state.fileName).string());
        return;
    }
    // The mask is meant for a photograph, so without one the shared overlay value goes too. The
    // user defaults are not written here.
    state.overlay.reset();
    m_sponsoredBackground->setCustomBackgroundName(std::nullopt);
}

void BackgroundView::locationUpdated(const std::shared_ptr<NRVLocation>& location)
{
    if (location) {
        // The old place has to be saved before it is overwritten. When backgroundUpdated passes
        // the current place again, both members end up holding that same place.
        m_oldLocation = m_currentLocation;
        m_currentLocation = location;
    }
    updateWeatherBackground(location);
}

int32_t BackgroundView::timeOfDayForLocation(const std::shared_ptr<NRVLocation>& location)
{
    auto sun = location ? location->sunriseSunsetForToday() : nullptr;
    if (!sun || !sun->sunrise() || !sun->sunset())
        return KZSponsoredBackgroundDefaultImageTimeOfDayDay;
    double now = platform::Date::now().timeIntervalSince1970();
    // Both sides are seconds since 1970, so the place's time zone plays no part. The comparisons
    // are strict: the exact moment of sunrise or sunset still counts as day.
    bool isNight = now < sun->sunrise()->timeIntervalSince1970() || now > sun->sunset()->timeIntervalSince1970();
    return isNight ? KZSponsoredBackgroundDefaultImageTimeOfDayNight : KZSponsoredBackgroundDefaultImageTimeOfDayDay;
}

int32_t BackgroundView::iconCodeForLocation(const std::shared_ptr<NRVLocation>& location)
{
    auto conditions = location ? location->currentConditions() : nullptr;
    if (!conditions)
        return kFallbackIconCode;
    int32_t code = conditions->weatherIconNumber();
    // 0 and 47 pass through unchanged; -1 and 60 both become 44.
    return code < 0 || code > 47 ? kFallbackIconCode : code;
}

void BackgroundView::updateWeatherBackground(const std::shared_ptr<NRVLocation>& location)
{
    // Without a place the picture on screen stays as it is.
    if (!location || !m_sponsoredBackground)
        return;
    int32_t timeOfDay = timeOfDayForLocation(location);
    // Set ahead of the request below, so the new picture is made with the current choice. Presence
    // of a value is enough here.
    m_sponsoredBackground->setUseOverlay(customBackground().overlay.has_value());
    // With advertising off, sponsored pictures are suppressed outright; with it on, they are
    // suppressed only under the dark glass.
    bool suppress = NRVSettingsService::sharedInstance()->areAdsEnabled() ? darkGlass() : true;
    m_sponsoredBackground->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
        iconCodeForLocation(location), timeOfDay, std::nullopt, suppress);
}

void BackgroundView::backgroundUpdated()
{
    if (!m_sponsoredBackground)
        return;
    // Comes before the redraw because it may drop the overlay value that updateWeatherBackground
    // reads. If no place has arrived yet, this is all that happens.
    passCustomBackgroundToSponsoredBackground();
    locationUpdated(m_currentLocation);
}

void BackgroundView::setCustomBackgroundWithNameUsingOverlay(const std::optional<std::string>& name, bool usingOverlay)
{
    auto& state = customBackground();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    state.fileName = name;
    if (name)
        defaults->setObjectForKey(platform::Value(*name), kCustomBackgroundImageNameKey);
    else
        defaults->removeObjectForKey(kCustomBackgroundImageNameKey);
    if (usingOverlay) {
        // A value already present is kept, so a stored 1 stays 1 and is not replaced by true.
        if (!state.overlay)
            state.overlay = platform::Value(true);
        defaults->setObjectForKey(*state.overlay, kCustomBackgroundUseOverlayKey);
    } else {
        state.overlay.reset();
        defaults->removeObjectForKey(kCustomBackgroundUseOverlayKey);
    }
    defaults->synchronize();
    NRVWeatherThemeServiceIOS::sharedInstance()->setUsingCustomBackground(name.has_value());
    // Posted last, since the observers read the shared state while handling it.
    platform::NotificationCenter::defaultCenter()->postNotificationName(CustomBackgroundUpdated);
}

std::optional<std::string> BackgroundView::customBackgroundName() { return customBackground().fileName; }

bool BackgroundView::hasOverlayValue() { return customBackground().overlay.has_value(); }

namespace {

// The layer keeps its opacity in single precision.
bool isAlpha(double alpha, double wanted) { return std::abs(alpha - wanted) < 1e-6; }

} // namespace

// The tolerance absorbs single precision: 0.6 comes back as about 0.60000002, well within 1e-6.
bool BackgroundView::darkGlass() const { return m_opacityView && isAlpha(m_opacityView->alpha(), kDarkGlassAlpha); }

void BackgroundView::setDarkGlass(bool darkGlass)
{
    if (!m_opacityView)
        return;
    double target = darkGlass ? kDarkGlassAlpha : 0.0;
    if (!isAlpha(m_opacityView->alpha(), target)) {
        auto glass = m_opacityView;
        // The block holds its own pointer to the glass. Setting the alpha changes the stored value
        // at once, and only the displayed opacity takes time to follow.
        platform::View::animateWithDurationAnimations(kDarkGlassDuration, [glass, target] { glass->setAlpha(target); });
    }
    // Runs even when the glass did not change, and after the alpha is set, because the suppression
    // choice depends on darkGlass().
    updateWeatherBackground(m_currentLocation);
}

void BackgroundView::setAdSlotName(const std::optional<std::string>& name)
{
    // The member starts empty although build gave the sponsored background kSlotName, so passing
    // an empty name first leaves kSlotName in place.
    if (name == m_adSlotName)
        return;
    m_adSlotName = name;
    if (m_sponsoredBackground)
        m_sponsoredBackground->setSlotName(name);
}

void BackgroundView::performClickThrough()
{
    if (m_sponsoredBackground)
        m_sponsoredBackground->areaTapped();
}

std::string BackgroundView::cacheBuster()
{
    std::string digits;
    auto random = platform::RandomSource::shared();
    // Each draw gives its last decimal digit, so 4207 adds a 7. With a seeded source the digits
    // can be repeated.
    for (int i = 0; i < 16; ++i)
        digits += platform::format("%i", static_cast<int>(random->nextUInt32() % 10));
    return digits;
}

std::string BackgroundView::getAdUnitIdForBackgroundWithSlotName(const std::string&)
{
    // The name passed in is not used; the answer is for kSlotName even after setAdSlotName.
    return NRVAdManager::sharedNRVAdManager()->adUnitIDForSlotName(kSlotName);
}

std::shared_ptr<platform::AdRequest> BackgroundView::getAdRequestForBackgroundWithSlotNameSize(
    const std::string&, platform::AdSize size)
{
    return NRVAdManager::sharedNRVAdManager()->buildAdRequestForSlotNameLocationUpdatedOrdUpdatedSize(
        kSlotName, true, true, size);
}

std::optional<std::string> BackgroundView::getAdDetailsForBeacon(const std::string& beacon)
{
    if (beacon.find(kCacheBusterToken) == std::string::npos)
        return beacon;
    // Drawn once per beacon, so each token in the text gets the same digits.
    auto digits = cacheBuster();
    std::string result;
    size_t at = 0;
    // Copies the text before each token, adds the digits and resumes the search behind the token
    // in the source text. For "a%%cachebuster%%b" the token is found at 1, "a" is copied, at moves
    // to 16, and the append after the loop adds "b".
    for (size_t found; (found = beacon.find(kCacheBusterToken, at)) != std::string::npos;
         at = found + std::string_view(kCacheBusterToken).size()) {
        result.append(beacon, at, found - at);
        result += digits;
    }
    result.append(beacon, at);
    return result;
}

void BackgroundView::sponsoredBackgroundDidUpdateBackground(KZSponsoredBackground&, bool isSponsored)
{
    if (isSponsored)
        NRVBeaconService::sharedInstance()->emitBeacon(kBrandedBackgroundBeacon);
    platform::logFormat("Sponsored Background Enabled: %d", isSponsored ? 1 : 0);
    // The root screen hears of both outcomes: a sponsored picture hides the banner ads, and a
    // later default picture brings them back.
    if (auto root = currentRootScreen()) {
        root->setShowBrandedBackground(isSponsored);
        root->hideBannerAds(isSponsored);
    }
}
