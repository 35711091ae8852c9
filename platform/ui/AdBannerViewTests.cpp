/*
 * Drives an ad banner view with injected answers and checks the two things it gives back: a record
 * of its loads and the calls to its delegate. The records come from a static list, which the
 * singleton registry can clear, so the first test starts from an empty list and ends by resetting
 * it. The second test calls the view's receive and fail methods itself and counts what arrives at
 * a listener.
 */
#include "platform/ui/AdBannerView.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AdBannerViewDelegate.h"
#include "platform/ui/AdCustomEventExtras.h"
#include "platform/ui/AdRequest.h"

#include <gtest/gtest.h>

namespace {

// Counts received ads and keeps failure codes in order of arrival, so a lost or doubled call shows
// up.
struct Listener : platform::AdBannerViewDelegate {
    void adViewDidReceiveAd(platform::AdBannerView&) override { ++received; }
    void adViewDidFailToReceiveAdWithError(platform::AdBannerView&, const platform::Error& error) override
    {
        failures.push_back(error.code);
    }
    int received { 0 };
    std::vector<int> failures;
};

} // namespace

TEST(AdBannerView, RecordsEveryLoadUntilTheSingletonsAreReset)
{
    platform::TestEnvironment env;
    auto banner = std::make_shared<platform::AdBannerView>();
    EXPECT_EQ(banner->frame().size, (platform::Size { 320, 50 }));
    EXPECT_TRUE(platform::AdBannerView::recordedLoads().empty());

    auto request = platform::AdRequest::request();
    request->setAdditionalParameters(platform::Value::makeDictionary({ { "cnd", "sun" } }));
    auto extras = std::make_shared<platform::AdCustomEventExtras>();
    extras->setExtrasForLabel(platform::Value::makeDictionary({ { "id", "1" } }), "weather.now.bb");
    request->registerAdNetworkExtras(extras);
    banner->setAdUnitID("/1/unit");
    banner->loadRequest(request);

    auto loads = platform::AdBannerView::recordedLoads();
    ASSERT_EQ(loads.size(), 1u);
    // The record refers to the banner weakly, so it has to be locked before the comparison.
    EXPECT_EQ(loads[0].banner.lock(), banner);
    EXPECT_EQ(loads[0].adUnitID, "/1/unit");
    EXPECT_EQ(*loads[0].request->additionalParameters().optionalString("cnd"), "sun");
    EXPECT_EQ(*loads[0].request->customEventExtras()->extrasForLabel("weather.now.bb").optionalString("id"), "1");
    // A label without extras gives the null value, not an empty dictionary.
    EXPECT_TRUE(loads[0].request->customEventExtras()->extrasForLabel("other").isNull());
    EXPECT_FALSE(loads[0].request->isTesting());

    platform::SingletonRegistry::shared().resetAllForTesting();
    EXPECT_TRUE(platform::AdBannerView::recordedLoads().empty());
}

TEST(AdBannerView, ReportsTheAnswersToItsDelegate)
{
    platform::TestEnvironment env;
    auto banner = std::make_shared<platform::AdBannerView>();
    auto listener = std::make_shared<Listener>();
    // No delegate is set yet, so this answer goes unheard: receiveAd runs twice but the count
    // below is 1.
    banner->receiveAd();
    banner->setDelegate(listener);
    banner->receiveAd();
    banner->failToReceiveAd({ "network", 3, platform::Value(), nullptr });
    EXPECT_EQ(listener->received, 1);
    EXPECT_EQ(listener->failures, std::vector<int> { 3 });
    EXPECT_EQ(platform::adErrorDescription(platform::Error { "network", 3, platform::Value(), nullptr }), "network 3 {}");
}
