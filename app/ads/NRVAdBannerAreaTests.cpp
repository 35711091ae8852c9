#include "app/ads/NRVAdBannerArea.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

TEST(NRVAdBannerArea, WithAdsOffNoBannerIsEverRequestedAndTheTimerFollowsTheRoot)
{
    platform::TestEnvironment env;
    NRVMainBundle::setFolder(std::filesystem::path(NRV_SOURCE_DIR) / "app" / "resources");
    ASSERT_FALSE(NRVSettingsService::sharedInstance()->areAdsEnabled());
    auto root = std::make_shared<platform::ViewController>();
    auto areaView = std::make_shared<platform::View>(platform::Rect { 0, 430, 320, 50 });
    areaView->setHidden(true);
    auto area = NRVAdBannerArea::create(root, areaView);
    ASSERT_TRUE(area->bannerView());
    EXPECT_EQ(area->bannerView()->superview(), areaView);
    EXPECT_EQ(area->bannerView()->rootViewController(), root);
    EXPECT_EQ(area->bannerView()->frame().size, (platform::Size { 320, 50 }));
    EXPECT_TRUE(area->bannerView()->isHidden());

    area->attemptToSetSlotNameRefreshAd(std::string("weather.now"), true);
    area->attemptToSetSlotNameRefreshAd(std::nullopt, true);
    EXPECT_EQ(area->currentSlotName(), "weather.now");
    area->rootViewWillAppear(false);
    auto manager = NRVAdManager::sharedNRVAdManager();
    EXPECT_TRUE(manager->hasPendingTimer());
    env.fastForwardBy(600);
    area->setBannerAreaHidden(false);
    area->attemptToSetSlotNameRefreshAd(std::string("weather.hourly"), true);
    env.runUntilIdle();

    EXPECT_TRUE(platform::AdBannerView::recordedLoads().empty());
    EXPECT_TRUE(area->bannerView()->isHidden());
    EXPECT_TRUE(areaView->isHidden());
    EXPECT_FALSE(manager->masterSlotName());
    EXPECT_TRUE(manager->hasPendingTimer());

    area->rootViewWillDisappear();
    EXPECT_FALSE(manager->hasPendingTimer());
    // A popup's slot gives way to the one before it; while ads are off there is none to go back to.
    area->popupDismissed();
    EXPECT_EQ(area->currentSlotName(), "weather.hourly");
    area->rootViewWillAppear(true);
    EXPECT_FALSE(manager->hasPendingTimer());
}

// The banner request's answers, with the ad kit's stand-in answering for the network (the request
// itself is never made while ads are off): a failure hides the banner, an ad shows it; both are
// logged and counted as a request. The answer shows or hides the whole area at the screen's bottom,
// not only the banner inside it, which would leave an empty area over the content.
TEST(NRVAdBannerArea, TheBannerRequestsAnswerShowsOrHidesTheBannerAreaAndIsLogged)
{
    platform::TestEnvironment env;
    NRVMainBundle::setFolder(std::filesystem::path(NRV_SOURCE_DIR) / "app" / "resources");
    NRVBeaconService::sharedInstance();
    env.runUntilIdle();
    NRVBeaconRecorder beacons;
    auto root = std::make_shared<platform::ViewController>();
    auto areaView = std::make_shared<platform::View>(platform::Rect { 0, 430, 320, 50 });
    auto area = NRVAdBannerArea::create(root, areaView);
    area->requestBannerForSlot("weather.now");
    EXPECT_TRUE(env.log().contains("MVC adRefresh"));
    auto manager = NRVAdManager::sharedNRVAdManager();
    EXPECT_EQ(manager->masterSlotName(), "weather.now");
    area->bannerView()->setDelegate(manager);

    area->bannerView()->failToReceiveAd({ "kit", 2, platform::Value(), nullptr });
    env.runUntilIdle();
    EXPECT_TRUE(areaView->isHidden());
    EXPECT_TRUE(env.log().contains("Ad request failed. ,weather.now"));
    EXPECT_EQ(beacons.countOf(NRVAdBannerArea::kAdRequestedBeacon), 1u);

    // Later, past the beacon's repeat guard.
    env.fastForwardBy(60);
    area->bannerView()->receiveAd();
    env.runUntilIdle();
    EXPECT_FALSE(areaView->isHidden());
    EXPECT_FALSE(area->bannerView()->isHidden());
    EXPECT_TRUE(env.log().contains("Ad request succeeded. ,weather.now"));
    EXPECT_EQ(beacons.countOf(NRVAdBannerArea::kAdRequestedBeacon), 2u);
}
