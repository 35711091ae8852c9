/*
 * Drives a real KZSponsoredBackground in a 320 by 480 window under simulated time and checks the
 * pictures, masks, fades, tap area and delegate calls that follow from a request. A Fixture wires
 * the view to two doubles: a delegate that records whether an update was sponsored, and a data
 * provider that records the suppress flag of each lookup. Tests send weather codes through
 * Fixture::request, move the clock with fastForwardBy and then read the state back by picture
 * name. Names work as evidence because default pictures and photos carry one, while campaign
 * pictures are decoded from bytes and have an empty name.
 */
#include "kzcore/ads/KZClickthroughAdViewController.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/base/Exception.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

#include <fstream>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "kzcore/ads/testdata";

namespace {

using KZSponsoredBackgroundTestSupport::drawnPicture;
using platform::Rect;
using platform::TestEnvironment;

constexpr int32_t kDay = KZSponsoredBackgroundDefaultImageTimeOfDayDay;
constexpr int32_t kNight = KZSponsoredBackgroundDefaultImageTimeOfDayNight;

// Notes an update before running the hook, so updates caused from inside the hook are listed after
// the one that triggered them. A false entry stands for a default picture or a user photo, a true
// one for a campaign picture.
class RecordingDelegate : public KZSponsoredBackgroundDelegate {
public:
    std::string getAdUnitIdForBackgroundWithSlotName(const std::string&) override { return "unit"; }
    std::shared_ptr<platform::AdRequest> getAdRequestForBackgroundWithSlotNameSize(const std::string&, platform::AdSize) override
    {
        // Hands out no ad request; the sponsored pictures in these tests come from the data
        // provider's bytes instead.
        return nullptr;
    }
    bool respondsToSponsoredBackgroundDidUpdateBackground() const override { return true; }
    void sponsoredBackgroundDidUpdateBackground(KZSponsoredBackground& view, bool isSponsored) override
    {
        updates.push_back(isSponsored);
        // Calling an empty std::function throws, and only the redraw test sets this hook.
        if (onUpdate)
            onUpdate(view);
    }
    std::vector<bool> updates;
    std::function<void(KZSponsoredBackground&)> onUpdate;
};

// The store's answers stand in for the campaign store: defaults from the real service, and a
// stored campaign picture whenever sponsorship is allowed.
class CampaignStoreDouble : public KZSponsoredBackgroundDataProvider {
public:
    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& list) override
    {
        KZSponsoredBackgroundService::sharedInstance()->loadDefaultBackgrounds(list);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t code, int32_t timeOfDay, bool suppress) override
    {
        // Forwards without a date so that both forms of lookup pass through the one place that
        // records the flag.
        return imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(code, timeOfDay, suppress, std::nullopt);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t code, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& date) override
    {
        // Recorded before the branch, so the list shows what the view decided for each lookup,
        // whether a campaign or a default picture comes back.
        suppressions.push_back(suppress);
        if (!suppress)
            return KZSponsoredBackgroundImage::initCampaignImageWithData(campaignBytes,
                std::string("http://127.0.0.1/click"), std::string("http://127.0.0.1/beacon"), std::string("rain"));
        return KZSponsoredBackgroundService::sharedInstance()
            ->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(code, timeOfDay, suppress, date);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string&) override { return nullptr; }

    std::vector<bool> suppressions;
    // A decodable JPEG unless a test swaps in other bytes to act out a broken campaign picture.
    // The lookup reads this member each time, so a swap takes effect from the next request.
    std::vector<uint8_t> campaignBytes = drawnPicture("campaign")->jpegData(0.8);
};

// Member order matters: env is built first and destroyed last, so the test environment surrounds
// everything else, and driver is built from window and must follow it. The click callback captures
// this, so a Fixture must not be copied or moved.
struct Fixture {
    TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect { { 0, 0 }, { 320, 480 } });
    std::shared_ptr<KZSponsoredBackground> view;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<CampaignStoreDouble> store = std::make_shared<CampaignStoreDouble>();
    platform::ScreenDriver driver { window };
    int taps { 0 };

    Fixture()
    {
        KZServiceTestBundle::install(env.sandbox(), "1.0", true);
        KZSponsoredBackgroundTestSupport::installDrawnPictures();
        // Fills the window from its origin, so points in the view and tap points in the window are
        // the same.
        view = std::make_shared<KZSponsoredBackground>(Rect { { 0, 0 }, { 320, 480 } });
        view->setDataSet(store);
        // As the weather background configures it.
        view->setDelegate(delegate);
        view->setSuppressSponsoredBackground(true);
        // The corner, size and offset together put the area at x 200 to 320 and y 300 to 360: 120
        // wide from the right edge, and 60 high ending 120 above the bottom at 480. The tests tap
        // its centre, (260, 330).
        view->setClickAreaCorner(KZClickAreaCornerBottom | KZClickAreaCornerRight);
        view->setClickAreaSize({ 120, 60 });
        view->setClickAreaOffset({ 0, 120 });
        // Counts taps that reach the plain clickable view. The tests expect 0 both over a default
        // picture, where the area is off, and over a campaign picture, where the tap opens a page
        // instead.
        view->setClickAreaCallback([this] { ++taps; });
        view->setSlotName(std::string("weather.now.bb"));
        view->loadDefaultBackgrounds(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
        window->addSubview(view);
        window->makeKeyAndVisible();
        // Lets work queued by the set-up finish, so that a test's first request starts from a
        // settled screen.
        env.runUntilIdle();
    }
    // The flag given here is what reaches the store once sponsorship is allowed: the view's own
    // suppress property was set to true in the constructor, yet a request with false is looked up
    // with false.
    void request(int32_t code, int32_t timeOfDay, bool suppress = true)
    {
        view->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
            code, timeOfDay, std::nullopt, suppress);
    }
    // Takes chance out of the throttle: the user's value is stored as 50 before the configuration
    // enables 100 percent, so 50 lies inside the enabled share. Call it before the request it is
    // meant to affect.
    void allowSponsorship()
    {
        KZServiceDefaults::setObjectForKey(int64_t(50),
            KZThrottleService::throttleValueKeyForAction(KZSponsoredBackground::kEnableSponsoredBackgroundsThrottle));
        // ASSERT_TRUE returns from the enclosing function, which is why this helper is void; a
        // failure here ends the helper but not the calling test.
        ASSERT_TRUE(KZThrottleService::sharedInstance()->updateServiceWithJSON(*platform::JSON::parse(
            R"({"throttles":[{"name":"enableSponsoredBackgrounds","percentageEnabled":100}]})")));
    }
    // The bottom view holds the current picture even during a cross-fade, when the top view still
    // shows the old one. "(none)" means that there is no picture, an empty text that the picture
    // has no name.
    std::string shownName() const
    {
        auto image = view->imageViewBottom() ? view->imageViewBottom()->image() : nullptr;
        return image ? image->name() : "(none)";
    }
    std::string maskName() const
    {
        auto image = view->overlayView() ? view->overlayView()->image() : nullptr;
        return image ? image->name() : "(none)";
    }
    // Reads the opacity as it stands at this simulated moment, running fades included. Unlike
    // maskName it needs the overlay view to exist, so call it only after the overlay has been
    // switched on.
    float maskOpacity() const { return view->overlayView()->layer()->presentationOpacity(); }
    std::filesystem::path writePhoto(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        auto path = env.sandbox() / "Documents" / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is handed to the view.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
};

// Code 26 at night gives set 3 and code 11 by day gives set 6. The first picture has nothing to
// fade from; the second goes straight into the bottom view while the old one fades away in the top
// view.
TEST(KZSponsoredBackground, SuppressedRequestsShowDefaultPicturesWithACrossFade)
{
    Fixture f;
    f.allowSponsorship();
    // Clearing the log and removing the stored value makes the later "Set User Value" line proof
    // that the request itself had a new value drawn.
    f.env.log().clear();
    KZServiceDefaults::removeObjectForKey(
        KZThrottleService::throttleValueKeyForAction(KZSponsoredBackground::kEnableSponsoredBackgroundsThrottle));

    f.request(26, kNight);
    EXPECT_EQ("3_night.jpg", f.shownName());
    EXPECT_FALSE(f.view->imageViewTop()->layer()->hasAnimations()); // the first picture never fades
    EXPECT_FALSE(f.view->clickAreaEnabled());
    EXPECT_EQ(std::vector<bool> { false }, f.delegate->updates);
    EXPECT_FALSE(f.view->admobView());
    EXPECT_EQ(26, f.view->currentWeatherIcon());
    EXPECT_EQ(kNight, f.view->currentTimeOfDay());
    auto firstRequest = f.view->currentInFlightRequestUUID();
    ASSERT_TRUE(firstRequest);
    // The throttle is asked although sponsorship is suppressed: its dice is drawn.
    EXPECT_TRUE(f.env.log().contains("Set User Value for enableSponsoredBackgrounds"));

    f.request(11, kDay);
    EXPECT_EQ("6_day.jpg", f.shownName());
    EXPECT_EQ("3_night.jpg", f.view->imageViewTop()->image()->name());
    auto fade = f.view->imageViewTop()->layer()->animationForKey("opacity");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(0.3, fade->duration);
    EXPECT_NE(firstRequest, f.view->currentInFlightRequestUUID());
    // Just past the 0.3 s of the fade, so its animation must be gone.
    f.env.fastForwardBy(0.31);
    EXPECT_FALSE(f.view->imageViewTop()->layer()->hasAnimations());
    EXPECT_EQ((std::vector<bool> { true, true }), f.store->suppressions);

    // A tap on a default picture reaches nothing.
    f.driver.tapAtPoint({ 260, 330 });
    EXPECT_EQ(0, f.taps);
}

// Each case breaks one rule: no slot name, a code one above the highest allowed 47, and a time of
// day that is neither day nor night. The reason text is compared too, so that a case cannot pass
// by failing another check.
TEST(KZSponsoredBackground, RequestsAreCheckedBeforeAnythingChanges)
{
    Fixture f;
    auto unnamed = std::make_shared<KZSponsoredBackground>(Rect { { 0, 0 }, { 320, 480 } });
    struct Case {
        std::shared_ptr<KZSponsoredBackground> view;
        int32_t code, timeOfDay;
        std::string failure;
    };
    const std::vector<Case> cases = {
        { unnamed, 3, kDay, "Must set the DFP Ad Slot before trying to refresh the background" },
        { f.view, 48, kDay, "Invalid parameter not satisfying: iconCode >= 0 && iconCode <= 47" },
        { f.view, 3, 2,
            "Invalid parameter not satisfying: timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay || timeOfDay "
            "== "
            "KZSponsoredBackgroundDefaultImageTimeOfDayNight" },
    };
    for (auto& c : cases) {
        try {
            c.view->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
                c.code, c.timeOfDay, std::nullopt, true);
            // Reached only when the call returned without throwing. It does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << c.failure;
        } catch (const platform::AssertionFailure& failure) {
            EXPECT_EQ(c.failure, failure.reason());
        }
    }
    // The named view has refused two requests by now; with no request id set, the checks must have
    // run before any state changed.
    EXPECT_FALSE(f.view->currentInFlightRequestUUID());
    EXPECT_THROW(f.view->setSlotName(std::nullopt), platform::AssertionFailure);
    EXPECT_THROW(f.view->loadDefaultBackgrounds(std::nullopt), platform::AssertionFailure);
}

TEST(KZSponsoredBackground, TheUserPhotoKeepsItsPlaceAndTakesTheConditionsMask)
{
    Fixture f;
    f.request(11, kDay);
    auto photo = f.writePhoto("photo.png", drawnPicture("photo", { 320, 480 })->pngData());
    f.view->setCustomBackgroundName(photo.string());
    EXPECT_EQ(photo.string(), f.shownName());
    // One entry for code 11's picture and one for the photo, which counts as not sponsored.
    EXPECT_EQ((std::vector<bool> { false, false }), f.delegate->updates);
    f.env.fastForwardBy(0.31);

    // With the overlay on, the mask of code 11's set comes in over 0.3 s once the layer's fade-out
    // (from nothing shown yet) is over.
    f.view->setUseOverlay(true);
    EXPECT_EQ(photo.string(), f.shownName());
    ASSERT_TRUE(f.view->overlayView());
    EXPECT_FALSE(f.view->overlayView()->isHidden());
    // The path names the mask that is wanted, the image view holds the one on screen. They differ
    // until the 0.1 s fade-out is over, which is why the next check still finds no mask.
    EXPECT_EQ("6_mask.png", f.view->overlayViewImagePath().value_or(""));
    EXPECT_EQ("(none)", f.maskName());
    f.env.fastForwardBy(0.1);
    EXPECT_EQ("6_mask.png", f.maskName());
    auto fadeIn = f.view->overlayView()->layer()->animationForKey("opacity");
    ASSERT_TRUE(fadeIn);
    EXPECT_DOUBLE_EQ(0.3, fadeIn->duration);
    f.env.fastForwardBy(0.3);
    EXPECT_EQ(1, f.maskOpacity());

    // Weather updates keep the photo and the same mask without a new fade.
    f.request(39, kNight);
    EXPECT_EQ(photo.string(), f.shownName());
    EXPECT_FALSE(f.view->overlayView()->layer()->hasAnimations());

    // Overlay off: the mask fades out over 0.3 s and is hidden.
    f.view->setUseOverlay(false);
    EXPECT_FALSE(f.view->overlayViewImagePath());
    // 0.29 s lies just before the end of the 0.3 s fade, when the layer must still be visible; the
    // further 0.02 s make 0.31 and pass it.
    f.env.fastForwardBy(0.29);
    EXPECT_FALSE(f.view->overlayView()->isHidden());
    f.env.fastForwardBy(0.02);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.view->overlayView()->isHidden());
    EXPECT_EQ(0, f.maskOpacity());

    // A file that is no picture leaves everything as it is.
    auto updates = f.delegate->updates.size();
    f.env.log().clear();
    f.view->setCustomBackgroundName(f.writePhoto("note.png", { 'n', 'o', 't', 'e' }).string());
    EXPECT_EQ(photo.string(), f.view->customBackgroundName().value_or(""));
    EXPECT_EQ(photo.string(), f.shownName());
    EXPECT_EQ(updates, f.delegate->updates.size());
    EXPECT_TRUE(f.env.log().contains("is not a picture"));

    // Clearing the photo shows the current default again, with the overlay off.
    f.view->setUseOverlay(true);
    f.view->setCustomBackgroundName(std::nullopt);
    EXPECT_FALSE(f.view->useOverlay());
    // The picture follows the latest request, code 39 at night, and not the day picture that was
    // on screen before the photo.
    EXPECT_EQ("6_night.jpg", f.shownName());
    EXPECT_FALSE(f.view->overlayViewImagePath());
    EXPECT_FALSE(f.view->clickAreaEnabled());
}

// Changing a mask takes two steps, 0.1 s out and then 0.3 s in, and a new call may arrive during
// the first one. Each part interrupts at a different moment and checks that the last call decides
// the final mask and visibility.
TEST(KZSponsoredBackground, AnInterruptedMaskFadeEndsWithTheMaskNamedNow)
{
    Fixture f;
    f.request(11, kDay);
    f.view->setCustomBackgroundName(f.writePhoto("photo.png", drawnPicture("photo")->pngData()).string());
    f.view->setUseOverlay(true);
    f.env.fastForwardBy(0.5);
    EXPECT_EQ("6_mask.png", f.maskName());

    // Code 6's set has another mask: the old one fades out over 0.1 s, then the new one comes in.
    f.request(6, kDay);
    auto fadeOut = f.view->overlayView()->layer()->animationForKey("opacity");
    ASSERT_TRUE(fadeOut);
    EXPECT_DOUBLE_EQ(0.1, fadeOut->duration);
    f.env.fastForwardBy(0.05);
    EXPECT_EQ("6_mask.png", f.maskName());
    f.env.fastForwardBy(0.06);
    EXPECT_EQ("12_mask.png", f.maskName());
    f.env.fastForwardBy(0.5);
    EXPECT_EQ(1, f.maskOpacity());

    // Code 11 again, cut short by code 6 within the first 0.1 s: the mask named now wins.
    f.request(11, kDay);
    f.env.fastForwardBy(0.05);
    f.request(6, kDay);
    f.env.fastForwardBy(0.5);
    EXPECT_EQ("12_mask.png", f.maskName());
    EXPECT_FALSE(f.view->overlayView()->isHidden());
    EXPECT_EQ(1, f.maskOpacity());

    // A fade-out during the first fade leaves the layer hidden with no new mask.
    f.request(11, kDay);
    f.env.fastForwardBy(0.05);
    f.view->setUseOverlay(false);
    f.env.fastForwardBy(0.5);
    EXPECT_TRUE(f.view->overlayView()->isHidden());
    // The switch-off came before the masks were exchanged, so the hidden layer keeps the old image
    // and 6_mask was never put in.
    EXPECT_EQ("12_mask.png", f.maskName());

    // Out and straight back in: the mask ends on screen.
    f.view->setUseOverlay(true);
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(f.view->overlayView()->isHidden());
    // The last request was for code 11, so its mask comes up although 12_mask was the last one in
    // the layer.
    EXPECT_EQ("6_mask.png", f.maskName());
    // With no time between the two calls, the end of the first fade-out must not hide the layer
    // that the second call wants shown.
    f.view->setUseOverlay(false);
    f.view->setUseOverlay(true);
    f.env.fastForwardBy(0.5);
    EXPECT_FALSE(f.view->overlayView()->isHidden());
    EXPECT_EQ(1, f.maskOpacity());
}

// Sponsored display needs both the throttle and a request that does not suppress it. The picture
// comes from the store's bytes, which switches on the tap area and reports true to the delegate.
TEST(KZSponsoredBackground, AStoredCampaignPictureShowsAtOnceWhenSponsorshipIsAllowed)
{
    Fixture f;
    f.allowSponsorship();
    f.request(11, kDay, false);
    EXPECT_EQ((std::vector<bool> { false }), f.store->suppressions);
    ASSERT_TRUE(f.view->currentBackgroundImage());
    EXPECT_FALSE(f.view->currentBackgroundImage()->isDefault());
    EXPECT_EQ("", f.shownName()); // decoded from bytes
    EXPECT_TRUE(f.view->clickAreaEnabled());
    EXPECT_EQ(std::vector<bool> { true }, f.delegate->updates);
    // The tap opens the campaign's page; the closure of the plain clickable view is not called.
    f.driver.tapAtPoint({ 260, 330 });
    EXPECT_EQ(0, f.taps);
    ASSERT_TRUE(f.view->adViewController());
    EXPECT_EQ("http://127.0.0.1/click", f.view->adViewController()->clickThroughWebView()->request().value_or(""));

    // Bytes that are no picture leave the campaign picture and its tap area.
    f.store->campaignBytes = { 1, 2, 3 };
    f.env.log().clear();
    f.request(12, kDay, false);
    EXPECT_TRUE(f.env.log().contains("Sponsored background rain is not a picture"));
    EXPECT_TRUE(f.view->clickAreaEnabled());
    // Still the single entry from code 11: a picture that cannot be decoded is not announced.
    EXPECT_EQ(std::vector<bool> { true }, f.delegate->updates);

    // Suppressed, or with a user photo, the store is asked for defaults only.
    f.request(12, kDay, true);
    EXPECT_EQ("7_day.jpg", f.shownName());
    f.view->setCustomBackgroundName(f.writePhoto("photo.png", drawnPicture("photo")->pngData()).string());
    f.request(12, kDay, false);
    // In order: code 11, the undecodable code 12, the suppressed code 12, and the last request,
    // which passed false but was looked up with true because a user photo is set. Setting the
    // photo adds no lookup of its own.
    EXPECT_EQ((std::vector<bool> { false, false, true, true }), f.store->suppressions);
}

// The delegate calls back into the view while the view is still notifying it. A lock held during
// the notification would block here for good, and a dropped nested request would leave code 31's
// picture on screen.
TEST(KZSponsoredBackground, ADelegateRedrawingFromItsNotificationNeitherWaitsNorLosesTheRedraw)
{
    Fixture f;
    int reentries = 0;
    f.delegate->onUpdate = [&](KZSponsoredBackground& view) {
        // Only the first notification redraws; without this guard each redraw would notify again
        // and ask for another.
        if (reentries++)
            return;
        view.updateUIWithImage(view.currentBackgroundImage());
        view.setBackgroundForIconCodeWithTimeOfDayDateForLocation(19, kNight, std::nullopt);
    };
    f.request(31, kDay);
    // The nested calls have not changed the screen yet; their result appears once the queued work
    // has run.
    EXPECT_EQ("1_day.jpg", f.shownName());
    f.env.runUntilIdle();
    EXPECT_EQ("16_night.jpg", f.shownName());
    EXPECT_EQ(19, f.view->currentWeatherIcon());
    // Code 31's picture, the same picture drawn again by the hook, and then code 19's.
    EXPECT_EQ(3u, f.delegate->updates.size());

    // A later request works as usual: no lock was left held.
    f.request(5, kDay);
    EXPECT_EQ("9_day.jpg", f.shownName());
}

// Compares the whole screen with a stored picture. The tap area is made visible so that its
// position is covered as well, and the clock moves one second so that no fade is caught halfway.
TEST(KZSponsoredBackground, LooksLikeTheWeatherBackground)
{
    Fixture f;
    f.view->setClickAreaVisible(true);
    f.request(12, kDay);
    f.env.fastForwardBy(1);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "SponsoredBackground.png"));
}

} // namespace
