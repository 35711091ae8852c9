/*
 * Tests the pre-roll record and the severe-weather rule on their own, with the Wi-Fi answer fixed
 * by the test instead of taken from the machine's network.
 */
#include "app/ads/VideoPreRoll.h"

#include "app/ads/SevereParameterRule.h"
#include "app/ads/VideoPreRollDelegate.h"
#include "app/data/NRVSevereWeather.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The result is dereferenced unchecked, so the text must be a valid address.
platform::URL url(const char* text) { return *platform::URL::create(text); }

} // namespace

TEST(VideoPreRoll, PicksTheMediaByBandwidth)
{
    platform::TestEnvironment env;
    struct Case {
        bool onWiFi;
        const char* high;
        const char* medium;
        const char* low;
        const char* expected;
    };
    // Off Wi-Fi the lowest bandwidth present wins: low, then medium, then high. The last case has
    // only medium media on Wi-Fi and expects nothing, since there is no fallback there.
    const Case cases[] = {
        { false, "http://127.0.0.1/h", nullptr, nullptr, "http://127.0.0.1/h" },
        { false, "http://127.0.0.1/h", "http://127.0.0.1/m", nullptr, "http://127.0.0.1/m" },
        { false, "http://127.0.0.1/h", "http://127.0.0.1/m", "http://127.0.0.1/l", "http://127.0.0.1/l" },
        { true, "http://127.0.0.1/h", "http://127.0.0.1/m", "http://127.0.0.1/l", "http://127.0.0.1/h" },
        { true, nullptr, "http://127.0.0.1/m", nullptr, nullptr },
    };
    for (auto& test : cases) {
        VideoPreRoll::setReachableViaLocalWiFiForTesting(test.onWiFi);
        // A new record for each case, so addresses set by an earlier one cannot leak in.
        VideoPreRoll preRoll;
        if (test.high)
            preRoll.setHighBandwidthAdSourceURL(url(test.high));
        if (test.medium)
            preRoll.setMediumBandwidthAdSourceURL(url(test.medium));
        if (test.low)
            preRoll.setLowBandwidthAdSourceURL(url(test.low));
        auto chosen = preRoll.adSourceURL();
        EXPECT_EQ(chosen ? chosen->absoluteString() : std::string(), test.expected ? test.expected : "")
            << test.onWiFi << " " << (test.low ? "low" : "") << (test.medium ? "medium" : "");
    }

    VideoPreRoll preRoll;
    preRoll.setHighBandwidthAdSourceURL(url("http://127.0.0.1/h"));
    EXPECT_FALSE(preRoll.isValid());
    preRoll.setDartURL(url("http://127.0.0.1/ad"));
    EXPECT_TRUE(preRoll.isValid());
}

TEST(VideoPreRoll, RecordsTheHighestPercentageReached)
{
    platform::TestEnvironment env;
    // Playback reaches 80 percent of this ad, yet nothing is recorded because it is shorter than a
    // second.
    VideoPreRoll shortAd;
    shortAd.setDuration(0.5);
    shortAd.progress(0.4);
    EXPECT_EQ(shortAd.lastMetricSent(), 0);

    VideoPreRoll preRoll;
    preRoll.setDuration(30);
    preRoll.progress(15);
    EXPECT_EQ(preRoll.lastMetricSent(), 50);
    // 10 of 30 seconds is 33 percent, below the recorded 50, so rewinding does not lower the
    // result; a negative time counts as 0 and changes nothing either.
    preRoll.progress(10);
    EXPECT_EQ(preRoll.lastMetricSent(), 50);
    preRoll.progress(-3);
    EXPECT_EQ(preRoll.lastMetricSent(), 50);
    // 20.2 of 30 seconds is 67.33 percent, which rounds to 67.
    preRoll.progress(20.2);
    EXPECT_EQ(preRoll.lastMetricSent(), 67);
    // The huge percentage is held at the largest 32-bit value instead of overflowing.
    preRoll.progress(1e300);
    EXPECT_EQ(preRoll.lastMetricSent(), std::numeric_limits<int32_t>::max());
}

TEST(VideoPreRoll, LetsItsListenerGoFirst)
{
    platform::TestEnvironment env;
    struct Listener : VideoPreRollDelegate {
        void videoPreRollDataLoaded(const std::shared_ptr<VideoPreRoll>&) override { }
        void videoPreRollNotAvailable(const std::shared_ptr<VideoPreRoll>&) override { }
    };
    auto listener = std::make_shared<Listener>();
    auto preRoll = std::make_shared<VideoPreRoll>();
    preRoll->setDelegate(listener);
    EXPECT_EQ(preRoll->delegate(), listener);
    // The record does not keep its listener alive.
    std::weak_ptr<Listener> weak = listener;
    // This drops the last strong reference, so the record's weak one must now give null.
    listener.reset();
    EXPECT_FALSE(preRoll->delegate());
    EXPECT_TRUE(weak.expired());
}

TEST(SevereParameterRule, AnswersItsValueForTheSignificancesItNames)
{
    platform::TestEnvironment env;
    auto rule = SevereParameterRule::ruleForValueForSignificanceCodes("wrn", { "W", "Y" });
    NRVSevereWeather alert;
    // A new alert has no significance and so matches no rule.
    EXPECT_FALSE(rule->valueForAlert(alert));
    alert.setSignificance("Y");
    EXPECT_EQ(rule->valueForAlert(alert), "wrn");
    alert.setSignificance("A");
    EXPECT_FALSE(rule->valueForAlert(alert));
    alert.setSignificance("w");
    EXPECT_FALSE(rule->valueForAlert(alert));
}
