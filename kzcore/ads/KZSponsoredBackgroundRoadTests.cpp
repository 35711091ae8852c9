/*
 * Drives a sponsored background view through whole ad requests against a simulated ad kit,
 * transport and campaign store. Fixture puts the view in a window with RoadDelegate and
 * StoreDouble behind it. A test queues the ad server's answer, makes a request, checks what shows
 * at once, then runs the loop and checks again, because the kit answers on a later turn. An answer
 * has to be queued before the request whose load should get it. Where a test calls the bridge
 * directly, KitRecorder collects what the bridge reports.
 */
#include "kzcore/ads/KZClickthroughAdViewController.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundAdMobEventBanner.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AdCustomEventBannerDelegate.h"
#include "platform/ui/AdCustomEventExtras.h"
#include "platform/ui/AdRequest.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

using Bridge = KZSponsoredBackgroundAdMobEventBanner;
using KZSponsoredBackgroundTestSupport::assertionText;
using KZSponsoredBackgroundTestSupport::drawnPicture;
using platform::AdBannerView;
using platform::Rect;
using platform::TestEnvironment;

constexpr const char* kAdUnit = "unit-bb";
// Already in normalised form, so it can be compared with labels that the bridge has trimmed and
// lower-cased.
constexpr const char* kSlot = "weather.now.bb";

class RoadDelegate : public KZSponsoredBackgroundDelegate {
public:
    std::string getAdUnitIdForBackgroundWithSlotName(const std::string&) override { return kAdUnit; }
    std::shared_ptr<platform::AdRequest> getAdRequestForBackgroundWithSlotNameSize(const std::string&, platform::AdSize) override
    {
        // Lets a test run code in the middle of the view's own request, at the moment the view
        // asks for its ad request.
        if (duringRequest)
            duringRequest();
        return platform::AdRequest::request();
    }
    std::optional<std::string> getAdDetailsForBeacon(const std::string& beacon) override
    {
        auto rewritten = beacon;
        // The placeholder is 15 characters long, which is the count replaced; the 16 digits are
        // fixed so that a test can compare the whole address. Only the first placeholder is
        // rewritten, and a beacon without one comes back unchanged.
        if (auto at = rewritten.find("%%cachebuster%%"); at != std::string::npos)
            rewritten.replace(at, 15, "1234567890123456");
        return rewritten;
    }
    bool respondsToSponsoredBackgroundDidUpdateBackground() const override { return true; }
    void sponsoredBackgroundDidUpdateBackground(KZSponsoredBackground&, bool isSponsored) override { updates.push_back(isSponsored); }
    std::vector<bool> updates;
    std::function<void()> duringRequest;
};

// The campaign store as the road sees it: "rain" for a sponsored look-up, "snow" by name.
class StoreDouble : public KZSponsoredBackgroundDataProvider {
public:
    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& list) override
    {
        // Default pictures go to the real shared service, which also answers the suppressed
        // look-ups below; only campaign pictures are made up here.
        KZSponsoredBackgroundService::sharedInstance()->loadDefaultBackgrounds(list);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t code, int32_t timeOfDay, bool suppress) override
    {
        return imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(code, timeOfDay, suppress, std::nullopt);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t code, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& date) override
    {
        // The code, time and date play no part here: any look-up that is not suppressed gives
        // "rain", so a test can tell the stored picture from a "snow" that the ad server names.
        if (!suppress)
            return campaign("rain");
        return KZSponsoredBackgroundService::sharedInstance()
            ->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(code, timeOfDay, suppress, date);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string& name) override
    {
        // Null for other names is what brings about the "not cached" failure for "hail".
        return name == "snow" || name == "rain" ? campaign(name) : nullptr;
    }
    static std::shared_ptr<KZSponsoredBackgroundImage> campaign(const std::string& name)
    {
        // Both addresses contain the name, so a test can tell from a URL which campaign was
        // clicked or reported. The beacon keeps its placeholder until RoadDelegate rewrites it.
        return KZSponsoredBackgroundImage::initCampaignImageWithData(drawnPicture(name)->jpegData(0.8),
            "http://127.0.0.1/click/" + name, "http://127.0.0.1/beacon/" + name + "?cb=%%cachebuster%%", name);
    }
};

// What the bridge tells the ad kit.
class KitRecorder : public platform::AdCustomEventBannerDelegate {
public:
    void customEventBannerDidReceiveAd(platform::AdCustomEventBanner&, const std::shared_ptr<platform::View>& view) override
    {
        received.push_back(view);
    }
    void customEventBannerDidFailAd(platform::AdCustomEventBanner&, const platform::Error& error) override { errors.push_back(error); }
    void customEventBannerClickDidOccurInAd(platform::AdCustomEventBanner&, const std::shared_ptr<platform::View>&) override { ++clicks; }
    std::vector<std::shared_ptr<platform::View>> received;
    std::vector<platform::Error> errors;
    int clicks { 0 };
};

// Member order matters: the driver is built from the window, so the window comes first, and the
// environment is declared before everything else so that it is destroyed last.
struct Fixture {
    TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect { { 0, 0 }, { 320, 480 } });
    std::shared_ptr<KZSponsoredBackground> view;
    std::shared_ptr<RoadDelegate> delegate = std::make_shared<RoadDelegate>();
    platform::ScreenDriver driver { window };

    Fixture()
    {
        KZServiceTestBundle::install(env.sandbox(), "1.0", true);
        KZSponsoredBackgroundTestSupport::installDrawnPictures();
        // Pins both halves of the throttle, a stored value of 50 and 100 percent enabled, so that
        // the tests don't depend on what a new sandbox would hold.
        KZServiceDefaults::setObjectForKey(int64_t(50),
            KZThrottleService::throttleValueKeyForAction(KZSponsoredBackground::kEnableSponsoredBackgroundsThrottle));
        KZThrottleService::sharedInstance()->updateServiceWithJSON(
            *platform::JSON::parse(R"({"throttles":[{"name":"enableSponsoredBackgrounds","percentageEnabled":100}]})"));
        view = std::make_shared<KZSponsoredBackground>(Rect { { 0, 0 }, { 320, 480 } });
        view->setDataSet(std::make_shared<StoreDouble>());
        view->setDelegate(delegate);
        // The area sits in the bottom right corner, raised by 120: in a 320 by 480 view it covers
        // x 200 to 320 and y 300 to 360, so the tap at (260, 330) used below hits its centre.
        view->setClickAreaCorner(KZClickAreaCornerBottom | KZClickAreaCornerRight);
        view->setClickAreaSize({ 120, 60 });
        view->setClickAreaOffset({ 0, 120 });
        // Setting the slot name also registers the view with the bridge under that label; the
        // tests rely on this and don't register the view themselves.
        view->setSlotName(std::string(kSlot));
        view->loadDefaultBackgrounds(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
        window->addSubview(view);
        window->makeKeyAndVisible();
        // Works off what the setup has scheduled, so that a test starts with a quiet loop.
        env.runUntilIdle();
    }
    void request(int32_t code, bool suppress = false)
    {
        view->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(code, 0, std::nullopt, suppress);
    }
    void answerNextLoadWith(const char* imageId, const char* className = Bridge::staticClassName())
    {
        // The label differs from kSlot in case and white space on purpose: the answer reaches the
        // view only if the bridge normalises it first. The answer serves one load, so each request
        // that needs one queues its own.
        AdBannerView::setAnswerForNextLoadOfAdUnit(kAdUnit, AdBannerView::ServerAnswer::customEvent(className, imageId, " Weather.Now.BB\n"));
    }
    std::vector<std::string> beaconsSent() const
    {
        // Takes in all requests the transport has recorded, so an empty result means that nothing
        // at all was sent, not merely no beacon.
        std::vector<std::string> sent;
        for (auto& request : env.transport()->requests())
            sent.push_back(request.url());
        return sent;
    }
    std::string shown() const
    {
        // Reads the current picture without a check, so a request must have put one up before this
        // is called.
        auto current = view->currentBackgroundImage();
        return current->isDefault() ? current->imagePath().value_or("") : current->imageName().value_or("");
    }
};

// Follows one label through registering, replacing, removing and renaming. Bad labels and a null
// view are programming errors here: they raise an assertion, whose text is compared, and are not
// reported as ad failures.
TEST(KZSponsoredBackgroundAdMobEventBanner, KeepsOneViewPerNormalisedLabel)
{
    Fixture f;
    for (const char* label : { "weather.now.bb", "WEATHER.NOW.BB", " weather.now.bb\n", "\tWeather.Now.Bb " })
        EXPECT_EQ("weather.now.bb", Bridge::normalizeLabel(std::string(label))) << label;
    EXPECT_EQ(f.view, Bridge::registeredSponsoredBackgroundForLabel(std::string(" WEATHER.now.bb\n")));
    EXPECT_EQ("Label Name cannot be empty or only contain whitespace.", assertionText([] { Bridge::normalizeLabel(std::string(" \n ")); }));
    EXPECT_EQ("Label Name cannot be nil.", assertionText([] { Bridge::normalizeLabel(std::nullopt); }));
    EXPECT_EQ("Sponsored Background cannot be nil.",
        assertionText([] { Bridge::registerSponsoredBackgroundForLabel(nullptr, std::string("x")); }));

    // A second view replaces the first; removing the label removes the second.
    auto other = std::make_shared<KZSponsoredBackground>(Rect { { 0, 0 }, { 320, 480 } });
    Bridge::registerSponsoredBackgroundForLabel(other, std::string("Weather.Now.BB"));
    EXPECT_EQ(other, Bridge::registeredSponsoredBackgroundForLabel(std::string(kSlot)));
    Bridge::deregisterSponsoredBackgroundForLabel(std::string(kSlot));
    // The first view does not come back: a replaced registration is forgotten, not stacked under
    // the new one.
    EXPECT_FALSE(Bridge::registeredSponsoredBackgroundForLabel(std::string(kSlot)));

    // Renaming the slot moves the registration; the same name registers again.
    f.view->setSlotName(std::string(kSlot));
    EXPECT_EQ(f.view, Bridge::registeredSponsoredBackgroundForLabel(std::string(kSlot)));
    f.view->setSlotName(std::string("weather.map.bb"));
    EXPECT_FALSE(Bridge::registeredSponsoredBackgroundForLabel(std::string(kSlot)));
    EXPECT_EQ(f.view, Bridge::registeredSponsoredBackgroundForLabel(std::string("weather.map.bb")));
}

TEST(KZSponsoredBackgroundAdMobEventBanner, FailsRequestsItCannotPlace)
{
    Fixture f;
    auto recorder = std::make_shared<KitRecorder>();
    // Makes an ad request that carries the in-flight id "r1" under the given label, which gets a
    // call past the id check and on to the checks after it.
    auto withId = [](const char* label) {
        auto request = platform::AdRequest::request();
        auto extras = std::make_shared<platform::AdCustomEventExtras>();
        extras->setExtrasForLabel(platform::Value::makeDictionary({ { Bridge::kInFlightRequestUUIDKey, "r1" } }), label);
        request->registerAdNetworkExtras(extras);
        return request;
    };
    struct Case {
        std::shared_ptr<platform::AdRequest> request;
        const char* label;
        int code;
        const char* message;
    };
    // The two cases fix the order of the checks. The first label is registered but its request has
    // no id, so it fails with 300; the second has an id but no view, so it fails with 100. The
    // messages quote the label as it was passed in, leading space included, not the normalised
    // one.
    const std::vector<Case> cases = {
        { platform::AdRequest::request(), " Weather.Now.BB", 300, "Unable to determine In Flight UUID for label:  Weather.Now.BB" },
        { withId("weather.radar.bb"), "Weather.Radar.BB", 100, "No registered background for label: Weather.Radar.BB" },
    };
    for (auto& c : cases) {
        auto bridge = std::make_shared<Bridge>();
        bridge->setDelegate(recorder);
        bridge->requestBannerAdParameterLabelRequest(platform::kAdSizeBanner, std::string("rain"), std::string(c.label), c.request);
        ASSERT_FALSE(recorder->errors.empty());
        EXPECT_EQ("SponsoredBackgroundFailed", recorder->errors.back().domain);
        // The recorder is shared by the cases, so the latest error is the one to check; had the
        // second case reported nothing, the 300 of the first would still be here and fail the
        // comparison.
        EXPECT_EQ(c.code, recorder->errors.back().code);
        EXPECT_EQ(platform::Value::makeDictionary({ { "msg", c.message } }), recorder->errors.back().userInfo);
    }
    auto bridge = std::make_shared<Bridge>();
    EXPECT_EQ("Server Parameter cannot be nil.", assertionText([&] {
        bridge->requestBannerAdParameterLabelRequest(platform::kAdSizeBanner, std::nullopt, std::string(kSlot), withId(kSlot));
    }));
    EXPECT_EQ("Server Request cannot be nil.", assertionText([&] {
        bridge->requestBannerAdParameterLabelRequest(platform::kAdSizeBanner, std::string("rain"), std::string(kSlot), nullptr);
    }));
}

// Follows the stored picture from the request to its beacon, then a second round in which the ad
// server names another picture, and last the click on that picture.
TEST(KZSponsoredBackgroundRoad, TheAnswerForTheShownPictureFiresItsBeaconOnce)
{
    Fixture f;
    f.answerNextLoadWith("rain");
    f.request(11);
    // The stored campaign picture shows at once; the banner carries the request id for the label.
    EXPECT_EQ("rain", f.shown());
    auto loads = AdBannerView::recordedLoads();
    // The banner load starts inside the request itself, before the loop has run.
    ASSERT_EQ(1u, loads.size());
    EXPECT_EQ(kAdUnit, loads[0].adUnitID);
    auto extras = loads[0].request->customEventExtras()->extrasForLabel(kSlot);
    EXPECT_EQ(f.view->currentInFlightRequestUUID(), extras.dictionary()->optionalString(Bridge::kInFlightRequestUUIDKey));
    EXPECT_TRUE(f.beaconsSent().empty()) << "the kit answers on a later turn";

    f.env.runUntilIdle();
    EXPECT_EQ(std::vector<std::string> { "http://127.0.0.1/beacon/rain?cb=1234567890123456" }, f.beaconsSent());
    EXPECT_EQ(f.view->eventBanner(), f.view->admobView()->customEvent());
    // One update in all: the answer names the picture already on show, so it fires the beacon
    // without announcing the picture again.
    EXPECT_EQ((std::vector<bool> { true }), f.delegate->updates);
    // Completes the beacon's request before the second round. It stays in the transport's record,
    // which is why the count further down is still 1.
    f.env.transport()->respondToNext({ 200, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();

    // Another stored picture is shown with a cross-fade, without a beacon.
    f.answerNextLoadWith("snow");
    f.request(12);
    f.env.runUntilIdle();
    EXPECT_EQ("snow", f.shown());
    EXPECT_TRUE(f.view->imageViewTop()->layer()->animationForKey("opacity"));
    EXPECT_TRUE(f.view->clickAreaEnabled());
    // The first entry is left from the round above; the second request adds one for the stored
    // "rain" and one for the change to "snow".
    EXPECT_EQ((std::vector<bool> { true, true, true }), f.delegate->updates);
    EXPECT_EQ(1u, f.beaconsSent().size());

    // A tap and the root's click-through both report the click and open the campaign page.
    f.driver.tapAtPoint({ 260, 330 });
    f.view->performClickThrough();
    // One click from the tap and one from performClickThrough().
    EXPECT_EQ(2u, AdBannerView::customEventClickCount());
    EXPECT_EQ("http://127.0.0.1/click/snow", f.view->adViewController()->clickThroughWebView()->request().value_or(""));
}

// Checks that a refused answer calls the failure block alone and leaves the picture and the
// delegate untouched. The loop is not run in this test, so no answer from the kit can mix with the
// calls made by hand.
TEST(KZSponsoredBackgroundRoad, RefusesAnswersItCannotServe)
{
    Fixture f;
    f.request(11);
    // Copied before the second request, which gives the view a new id even though the icon code is
    // the same; from then on this one is stale.
    auto older = *f.view->currentInFlightRequestUUID();
    f.request(11);
    struct Outcome {
        int successes { 0 };
        std::vector<int> codes;
        std::vector<std::string> messages;
    } outcome;
    auto success = [&](KZSponsoredBackground&, const std::string&) { ++outcome.successes; };
    auto failure = [&](KZSponsoredBackground&, const std::string&, const platform::Error& error) {
        outcome.codes.push_back(error.code);
        outcome.messages.push_back(error.userInfo.dictionary()->optionalString("msg").value_or(""));
    };
    auto updates = f.delegate->updates.size();
    // "snow" is a picture the store does have, so only the old id can be the reason for the 301.
    f.view->updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure("snow", older, success, failure);
    f.view->updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(
        "hail", *f.view->currentInFlightRequestUUID(), success, failure);
    f.view->updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(
        "", *f.view->currentInFlightRequestUUID(), success, failure);
    EXPECT_EQ(0, outcome.successes);
    EXPECT_EQ((std::vector<int> { 301, 200, 200 }), outcome.codes);
    EXPECT_EQ((std::vector<std::string> { "Sponsored Background request has changed.",
                  "Sponsored Background 'hail' not cached.", "Sponsored Background '' not cached." }),
        outcome.messages);
    EXPECT_EQ("rain", f.shown());
    EXPECT_EQ(updates, f.delegate->updates.size());
    // The id passed here is stale too, yet the assertion comes instead of a 301: the blocks are
    // checked before the id.
    EXPECT_EQ("Success block cannot be nil.", assertionText([&] {
        f.view->updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure("snow", older, nullptr, failure);
    }));
}

// The stored campaign picture shows until the failure arrives, then the default for the requested
// code takes its place and the click area is switched off.
TEST(KZSponsoredBackgroundRoad, ABannerFailureFallsBackToTheDefaultPicture)
{
    Fixture f;
    // An ad server naming a class off the kit's list fails the ad through the banner.
    f.answerNextLoadWith("rain", "SomethingElse");
    f.request(11);
    EXPECT_EQ("rain", f.shown());
    f.env.runUntilIdle();
    EXPECT_EQ("6_day.jpg", f.shown());
    EXPECT_FALSE(f.view->clickAreaEnabled());

    // With the default of the requested code shown, a failure changes nothing.
    auto updates = f.delegate->updates.size();
    // Calls the failure handler by hand, because the kit has already given its one answer for this
    // load.
    f.view->adViewDidFailToReceiveAdWithError(*f.view->admobView(), platform::Error {});
    EXPECT_EQ(updates, f.delegate->updates.size());
    EXPECT_TRUE(f.beaconsSent().empty());

    // A tap on a default picture does nothing.
    f.view->performClickThrough();
    EXPECT_FALSE(f.view->adViewController());
}

TEST(KZSponsoredBackgroundRoad, AnEmptyPictureIdFromTheAdServerFailsTheAdAndEndsNothing)
{
    Fixture f;
    f.answerNextLoadWith("");
    f.request(11);
    // The picture is already up at this point, while the answer is not handled until the loop
    // runs.
    EXPECT_EQ("rain", f.shown());
    f.env.runUntilIdle();
    // The kit hears of the failure and the banner's failure brings back the default picture.
    EXPECT_EQ("6_day.jpg", f.shown());
    EXPECT_TRUE(f.beaconsSent().empty());
}

TEST(KZSponsoredBackgroundRoad, AKitAnsweringInsideTheLoadNeitherWaitsNorLosesTheAnswer)
{
    Fixture f;
    auto recorder = std::make_shared<KitRecorder>();
    // The bridge gets its answer from inside the view's request, so handling it on the spot would
    // mean waiting for a lock the same call chain holds. The view has to put the answer off to a
    // later turn and still keep it.
    f.delegate->duringRequest = [&] {
        // A misbehaving kit: the answer for the current request arrives while the view still holds its lock.
        auto bridge = std::make_shared<Bridge>();
        // With the recorder as its delegate and not the banner, this bridge reports the hand-made
        // answer alone, which makes the count of 1 below exact.
        bridge->setDelegate(recorder);
        auto request = platform::AdRequest::request();
        auto extras = std::make_shared<platform::AdCustomEventExtras>();
        extras->setExtrasForLabel(
            platform::Value::makeDictionary({ { Bridge::kInFlightRequestUUIDKey, *f.view->currentInFlightRequestUUID() } }), kSlot);
        request->registerAdNetworkExtras(extras);
        bridge->requestBannerAdParameterLabelRequest(platform::kAdSizeBanner, std::string("snow"), std::string(kSlot), request);
    };
    f.request(11);
    // Still the stored picture: the answer "snow" has been accepted but not yet applied.
    EXPECT_EQ("rain", f.shown());
    f.env.runUntilIdle();
    EXPECT_EQ("snow", f.shown());
    EXPECT_EQ(1u, recorder->received.size());
    EXPECT_TRUE(recorder->errors.empty());
}

TEST(KZSponsoredBackgroundRoad, ASponsoredRequestNeedsADelegate)
{
    Fixture f;
    f.view->setDelegate({});
    // The text is matched letter by letter, spelling included, so the view's message and this line
    // have to change together.
    EXPECT_EQ("Delegate cannot be nil if DFP is invovled.", assertionText([&] { f.request(11); }));
    // The lock was let go: a suppressed request runs.
    f.request(11, true);
    EXPECT_EQ("6_day.jpg", f.shown());
}

} // namespace
