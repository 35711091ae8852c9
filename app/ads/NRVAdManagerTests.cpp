/*
 * Runs the ad manager against a configuration and beacon file installed in a sandbox, on a clock
 * that moves only when a test moves it. Banner loads are recorded instead of being judged by what
 * appears on screen, and the targeting handed to the beacon service is read back through its
 * substitutions. The "ord" value serves as the sign of a tick, because it changes when a new
 * snapshot is handed over. The services are shared singletons that read their files early, so a
 * test that wants another configuration must reset them before installing it.
 */
#include "app/ads/NRVAdManager.h"

#include "app/ads/AdParametersService.h"
#include "app/ads/NRVAdConfigService.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "platform/base/Sandbox.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AdRequest.h"

#include <gtest/gtest.h>

namespace {

// The slots cover the refresh rules: two plain slots in the "weather" group, one there that always
// asks for a new ad, and one in another group. The two timer values are chosen to need adjusting:
// 0 gives the 60 s default and 30.9 is cut to 30. An ad unit is the prefix followed by the suffix,
// as in "/1/app" and "/now" giving "/1/app/now".
constexpr const char* kConfig = R"({
    "adSlots": [
        {"slotName": "weather.now", "adUnitSuffix": "/now"},
        {"slotName": "weather.hourly", "adUnitSuffix": "/hourly", "parameters": [{"name": "pos", "value": "top"}]},
        {"slotName": "weather.radar", "adUnitSuffix": "/radar", "requiresAdRefresh": true},
        {"slotName": "video.mustsee", "adUnitSuffix": "/mustsee"}
    ],
    "adUnitPrefixes": [{"adUnitPrefix": "/1/app", "language": "*", "region": "*"}],
    "timers": {"autoRefreshSeconds": 0, "mininumRefreshIntervalSeconds": 30.9}
})";

// Installs the standard configuration before a test body runs, so a test needs its own install
// only after resetting the singletons.
class NRVAdManagerTest : public ApplicationCacheTest {
protected:
    NRVAdManagerTest() { installConfig(kConfig); }

    // The order matters: the old cached copy goes first, then the bundle is installed, and only
    // then are the services asked for, so that they find the new files. The call does not reset
    // services that already exist; callers changing the configuration reset the registry
    // beforehand.
    void installConfig(const std::string& config)
    {
        // The beacon file is the real one from the source tree, so the substitutions are tested
        // against the resource the app uses.
        auto beacons = NRVRemoteServiceTestBundle::readFile(
            std::filesystem::path(NRV_SOURCE_DIR) / "app" / "resources" / "NRVBeaconService.xml");
        // A configuration read before would be loaded in place of the first copy.
        std::filesystem::remove(platform::Sandbox::library() / "Private Documents" / "NRVAdConfigService"
            / NRVAdConfigService::kCachedFileName);
        NRVRemoteServiceTestBundle::install(
            m_env.sandbox(), "4.2", {}, { { "NRVAdConfigService.json", config }, { "NRVBeaconService.xml", beacons } });
        // These calls are made for their side effect of creating the services; the idle run then
        // lets any queued loading finish before the test goes on.
        NRVAdConfigService::sharedInstance();
        NRVBeaconService::sharedInstance();
        m_env.runUntilIdle();
    }

    // The current place, stored in the cache as the weather-data client would.
    void storeCurrentPlace(int32_t icon)
    {
        // The record and the place must carry the same identifier, otherwise the stored conditions
        // would not belong to the current location.
        auto record = makeRecord("USGA0028");
        auto conditions = std::make_shared<NRVCurrentConditions>();
        conditions->setWeatherIconNumber(icon);
        record->setCurrentConditions(conditions);
        manager()->setCurrentLocation(makePlace("USGA0028"));
        cache()->storeLocation(record);
        m_env.runUntilIdle();
    }

    // A missing key reads as "(none)", which keeps it apart from a key whose value is empty.
    std::string beaconSubstitution(const std::string& key) const
    {
        auto substitutions = NRVBeaconService::sharedInstance()->adSubstitutions();
        return substitutions.optionalString(key).value_or("(none)");
    }

    // The count covers the recorded loads of all banners together, so a test that loops over cases
    // must compare it with the count taken before the step.
    static size_t loads() { return platform::AdBannerView::recordedLoads().size(); }
};

} // namespace

// No ad slots are set here, so the timer has only the beacons to serve. The test follows it
// without a place, with a place and after being stopped, and the load count must stay at zero
// throughout.
TEST_F(NRVAdManagerTest, WithAdsOffTheTimerAndPlaceChangesHandBeaconsTheirTargetingAndNoBannerIsRequested)
{
    auto adManager = NRVAdManager::sharedNRVAdManager();
    adManager->setLaunchType(1);
    EXPECT_EQ(adManager->vwCount(), 1);
    EXPECT_TRUE(adManager->adsRefreshEnabled());
    adManager->startAutoRefresh();
    EXPECT_TRUE(adManager->hasPendingTimer());

    // Without a place a tick asks for nothing and hands nothing over, but the timer goes on.
    m_env.fastForwardBy(60);
    EXPECT_FALSE(NRVBeaconService::sharedInstance()->adParameters());
    EXPECT_TRUE(adManager->hasPendingTimer());

    // The place arrives: the beacons get the targeting at once, with values of that place.
    storeCurrentPlace(32);
    ASSERT_TRUE(adManager->currentLocation());
    EXPECT_EQ(NRVBeaconService::sharedInstance()->adParameters(), adManager->adParameterService());
    EXPECT_EQ(beaconSubstitution("cnd"), "sun");
    EXPECT_EQ(beaconSubstitution("ftl"), "new");
    EXPECT_EQ(beaconSubstitution("vw"), "1");
    auto firstOrder = beaconSubstitution("ord");

    // Every tick (60 s: the configuration gives 0) hands a new snapshot over.
    m_env.fastForwardBy(59);
    // The order number must hold through the 59th second and change at the 60th, which pins the
    // interval from both sides.
    EXPECT_EQ(beaconSubstitution("ord"), firstOrder);
    m_env.fastForwardBy(1);
    EXPECT_NE(beaconSubstitution("ord"), firstOrder);

    adManager->stopAutoRefresh();
    EXPECT_FALSE(adManager->hasPendingTimer());
    auto lastOrder = beaconSubstitution("ord");
    // Ten intervals of 60 s pass here, so an unchanged order number shows that the timer has
    // really stopped.
    m_env.fastForwardBy(600);
    EXPECT_EQ(beaconSubstitution("ord"), lastOrder);
    EXPECT_EQ(loads(), 0u);
    EXPECT_FALSE(m_env.log().contains("no slot available in config"));
}

// Each case shows one master slot, lets some seconds pass, switches to a second master and checks
// whether that switch loads a banner. The minimum interval is 30 s, from the configured 30.9.
TEST_F(NRVAdManagerTest, ScreenChangesWithinASlotGroupWaitForTheMinimumInterval)
{
    struct Case {
        const char* previousMaster;
        const char* master;
        double secondsSinceLastRequest;
        bool hasPlace;
        bool isRequested;
    };
    // Within the "weather" group 20 s is too soon and 31 s is enough. The radar slot skips the
    // wait because it has requiresAdRefresh set, and "video.mustsee" skips it because its group
    // differs. A name without a dot has no group, so it counts as a change of group and also
    // loads. Without a place nothing is requested.
    const Case cases[] = {
        { "weather.now", "weather.hourly", 20, true, false },
        { "weather.now", "weather.hourly", 31, true, true },
        { "weather.now", "weather.radar", 20, true, true },
        { "weather.now", "video.mustsee", 1, true, true },
        { "weather.now", "weather", 1, true, true },
        { "weather.now", "weather.hourly", 20, false, false },
    };
    for (auto& test : cases) {
        // Resetting drops the shared services of the previous case, and the new manager below
        // starts with no earlier request that could hold back the first one.
        platform::SingletonRegistry::shared().resetAllForTesting();
        installConfig(kConfig);
        auto adManager = std::make_shared<NRVAdManager>();
        adManager->setAdsRefreshEnabled(true);
        if (test.hasPlace)
            adManager->locationDataChanged(makeRecord("USGA0028"));
        auto banner = std::make_shared<platform::AdBannerView>();
        // This first round makes the previous slot the master and, when there is a place, sets the
        // time from which the interval is measured. Both callbacks are null, so the manager has to
        // work without listeners.
        adManager->setAdSlotsWithMasterSlotNameSuccessFailure(
            { { test.previousMaster, banner } }, std::string(test.previousMaster), nullptr, nullptr);
        adManager->refreshAdViews();
        m_env.advanceClock(test.secondsSinceLastRequest);
        // Taken after the first round, so the difference below counts only what the switch of
        // master caused.
        size_t before = loads();
        adManager->setAdSlotsWithMasterSlotNameSuccessFailure(
            { { test.master, banner } }, std::string(test.master), nullptr, nullptr);
        adManager->refreshAdViews();
        EXPECT_EQ(loads() - before, test.isRequested ? 1u : 0u) << test.previousMaster << " -> " << test.master;
        // The timer must be running even when the request was held back, or the new screen would
        // never get its ad.
        EXPECT_TRUE(adManager->hasPendingTimer()) << test.master;
        EXPECT_EQ(adManager->getpreviousMasterSlotName(), test.previousMaster);
        // Stopped so that a timer of this case cannot fire during the next one.
        adManager->stopTimers();
    }
    EXPECT_TRUE(m_env.log().contains("Group name cannot be recognized from slot name: weather"));
}

// Follows one full round: the master is requested alone, its ad releases the request for the other
// slot, and callbacks, failures and full-screen ads are then played through the banners.
TEST_F(NRVAdManagerTest, TheMasterComesFirstAndTheOtherSlotsShareItsTargeting)
{
    auto adManager = std::make_shared<NRVAdManager>();
    adManager->setAdsRefreshEnabled(true);
    // A count other than the starting 1 shows that the "vw" value below comes from the manager's
    // counter.
    adManager->setVwCount(2);
    adManager->locationDataChanged(makeRecord("USGA0028"));
    auto master = std::make_shared<platform::AdBannerView>();
    auto hourly = std::make_shared<platform::AdBannerView>();
    // This banner is never registered for a slot; it is used below to deliver an ad the manager
    // cannot match to a name.
    auto stray = std::make_shared<platform::AdBannerView>();
    std::vector<std::string> succeeded;
    std::vector<std::string> failed;
    adManager->setAdSlotsWithMasterSlotNameSuccessFailure(
        { { "weather.now", master }, { "weather.hourly", hourly } }, std::string("weather.now"),
        [&](const auto&, const std::string& slot) { succeeded.push_back(slot); },
        [&](const auto&, const std::string& slot) { failed.push_back(slot); });

    adManager->refreshAdViews();
    ASSERT_EQ(loads(), 1u);
    EXPECT_EQ(master->adUnitID(), "/1/app/now");
    auto request = master->lastRequest();
    auto targeting = request->additionalParameters();
    EXPECT_FALSE(request->isTesting());
    EXPECT_EQ(*targeting.optionalString("vw"), "2");
    // "sz" and "car" are kept out of the banner request, while "sz" is still offered to the
    // beacons as a substitution.
    EXPECT_FALSE(targeting.contains("sz"));
    EXPECT_FALSE(targeting.contains("car"));
    EXPECT_EQ(*adManager->adParameterService()->adSubstitutions().optionalString("sz"), "320x50");

    // The master's ad: its callback comes at the next turn of the main queue, and the other slot
    // is asked for with the same order number.
    master->receiveAd();
    EXPECT_TRUE(succeeded.empty());
    m_env.runUntilIdle();
    EXPECT_EQ(succeeded, std::vector<std::string> { "weather.now" });
    ASSERT_EQ(loads(), 2u);
    EXPECT_EQ(hourly->adUnitID(), "/1/app/hourly");
    auto hourlyTargeting = hourly->lastRequest()->additionalParameters();
    // The same "ord" in both requests ties the two slots to one round, while "pos" comes from the
    // parameters of the hourly slot alone.
    EXPECT_EQ(hourlyTargeting.optionalString("ord"), targeting.optionalString("ord"));
    EXPECT_EQ(*hourlyTargeting.optionalString("pos"), "top");

    // Another slot's ad asks for nothing more; a failure is logged and reported.
    hourly->receiveAd();
    hourly->failToReceiveAd({ "kit", 2, platform::Value(), nullptr });
    // The stray banner reports to the manager without having a slot, so its ad is logged and must
    // not reach the success callback.
    stray->setDelegate(adManager);
    stray->receiveAd();
    m_env.runUntilIdle();
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(succeeded, (std::vector<std::string> { "weather.now", "weather.hourly" }));
    EXPECT_EQ(failed, std::vector<std::string> { "weather.hourly" });
    EXPECT_TRUE(m_env.log().contains("ad failure error: kit 2"));
    EXPECT_TRUE(m_env.log().contains("has no matching key('slotName')"));

    // A full-screen ad holds the refresh until it goes away.
    master->delegate()->adViewWillPresentScreen(*master);
    EXPECT_FALSE(adManager->adsRefreshEnabled());
    EXPECT_FALSE(adManager->hasPendingTimer());
    master->delegate()->adViewDidDismissScreen(*master);
    EXPECT_TRUE(adManager->adsRefreshEnabled());
    EXPECT_TRUE(adManager->hasPendingTimer());
    adManager->stopTimers();
}

// Starting twice does not cancel the first timer. The test records the second at which each tick
// arrives to show which timer survives.
TEST_F(NRVAdManagerTest, TwoStartsLeaveTwoTimersUntilTheFirstTick)
{
    platform::SingletonRegistry::shared().resetAllForTesting();
    // 45.9 is cut to 45, as the whole-second tick times below show.
    installConfig(R"({"timers": {"autoRefreshSeconds": 45.9}})");
    auto adManager = std::make_shared<NRVAdManager>();
    adManager->setAdsRefreshEnabled(true);
    adManager->locationDataChanged(makeRecord("USGA0028"));
    // Clears any timer left by the steps above, so the start below is the one that counts from
    // time 0.
    adManager->stopTimers();
    adManager->startAutoRefresh();
    m_env.fastForwardBy(10);
    adManager->startAutoRefresh();
    std::vector<double> ticks;
    std::string order = beaconSubstitution("ord");
    // The steps run from second 10 to second 140, enough for ticks at 45, 90 and 135 but not for
    // one at 180. Had the second timer lived on, it would have added a tick at 55.
    for (int second = 0; second < 130; ++second) {
        m_env.fastForwardBy(1);
        if (beaconSubstitution("ord") != order) {
            order = beaconSubstitution("ord");
            ticks.push_back(m_env.now() - platform::TestEnvironment::kStartDate);
        }
    }
    // 45 s after the first start; the second timer is stopped then, and ticks go on every 45 s.
    EXPECT_EQ(ticks, (std::vector<double> { 45, 90, 135 }));
    adManager->stopAutoRefresh();
}

// Checks the parts that need no banner: the view counter, the group comparison and the values read
// from the configuration.
TEST_F(NRVAdManagerTest, CountsViewsAndComparesSlotGroups)
{
    NRVAdManager adManager;
    std::vector<int32_t> counts;
    for (int step = 0; step < 5; ++step) {
        counts.push_back(adManager.vwCount());
        adManager.handleVWCount();
    }
    // The counter goes from 3 to -1 and stays there, however often it is advanced, until it is set
    // again.
    EXPECT_EQ(counts, (std::vector<int32_t> { 1, 2, 3, -1, -1 }));
    adManager.setVwCount(1);
    EXPECT_EQ(adManager.vwCount(), 1);

    struct Case {
        std::optional<std::string> first;
        std::optional<std::string> second;
        bool sameGroup;
    };
    // The group is the text before the first dot, so "weather.now.bb" still belongs to "weather".
    // A missing name or one without a dot matches nothing, while ".now" and ".hourly" share an
    // empty group.
    const Case cases[] = {
        { "weather.now", "weather.now.bb", true },
        { "weather.now", "weather.hourly", true },
        { "weather.now", "video.mustsee", false },
        { std::nullopt, "weather.now", false },
        { "weather.now", "weather", false },
        { ".now", ".hourly", true },
    };
    for (auto& test : cases)
        EXPECT_EQ(NRVAdManager::compareGroupsOfSlotNameAndSlotName(test.first, test.second), test.sameGroup)
            << test.first.value_or("(none)") << " " << test.second.value_or("(none)");
    EXPECT_TRUE(m_env.log().contains("New group name cannot be recognized from slot name: weather"));

    adManager.setAdParameterServiceMapLayer(std::string("radar"));
    EXPECT_EQ(adManager.adParameterService()->mapLayer(), "radar");
    EXPECT_EQ(adManager.adUnitIDForSlotName("weather.now"), "/1/app/now");
    // A slot that is not in the configuration gives an empty identifier, not the bare prefix.
    EXPECT_EQ(adManager.adUnitIDForSlotName("weather.map"), "");
    EXPECT_EQ(adManager.minimumRefreshIntervalFromConfig(), 30);
    EXPECT_EQ(adManager.autoRefreshSecondsFromConfig(), 60);
}
