#include "app/startup/NRVWeatherWatch.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTestPlaces.h"
#include "app/startup/NRVApplicationStartup.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/Reachability.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string aggregate(const std::string& name)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

platform::FakeTransport::Answer body(std::string text)
{
    platform::FakeTransport::Answer answer;
    answer.body = std::move(text);
    return answer;
}

// Answers every pending place request of the fake transport from the sample documents.
void answerPlaceRequests(platform::TestEnvironment& env)
{
    env.runUntilIdle();
    for (auto& request : env.transport()->pendingRequests()) {
        auto path = request.request.url().path();
        auto name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.find(':')) + ".json";
        env.transport()->respond(request.identifier, body(aggregate(name)));
    }
    env.runUntilIdle();
}

std::shared_ptr<NRVLocationIdentity> place(const char* key) { return testPlace(key); }

} // namespace

// The main job: every place it watches is printed as it arrives, at once from the cache file, and
// the job is done only when each has data younger than the stale age.
TEST(NRVWeatherWatch, PrintsEachPlaceAndWaitsForStaleOnesToBeRefreshed)
{
    platform::TestEnvironment env;
    platform::Reachability::shared()->setReachableOverride(true);
    auto manager = NRVLocationManager::sharedInstance();
    manager->setCurrentLocation(place("USGA0028"));
    manager->addFavoriteLocation(place("USGA0028"));
    manager->addFavoriteLocation(place("USFL0481"));

    std::vector<std::string> printed;
    auto watch = NRVWeatherWatch::create([&](const std::string& text) { printed.push_back(text); });
    watch->start();
    EXPECT_EQ(watch->watchedPlaces(), (std::vector<std::string> { "USGA0028:1", "USFL0481:1" }));
    EXPECT_FALSE(watch->isComplete());
    answerPlaceRequests(env);
    // The beach place also asks for its marine data.
    answerPlaceRequests(env);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].rfind("Atlanta, GA", 0), 0u) << printed[0];
    EXPECT_TRUE(watch->isComplete());
    watch->stop();

    // A later run hears the stored records at once, and waits while they are stale.
    env.advanceClock(400);
    printed.clear();
    auto later = NRVWeatherWatch::create([&](const std::string& text) { printed.push_back(text); });
    later->start();
    env.runUntilIdle();
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_FALSE(later->isComplete());
    EXPECT_NE(later->describeMissingData().find("USGA0028:1: only data 400 seconds old"), std::string::npos)
        << later->describeMissingData();
    // The cache's next validation asks again.
    env.fastForwardBy(45);
    answerPlaceRequests(env);
    answerPlaceRequests(env);
    EXPECT_EQ(printed.size(), 4u);
    EXPECT_TRUE(later->isComplete());
    later->stop();
}

TEST(NRVWeatherWatch, SaysWhyDataIsMissing)
{
    platform::TestEnvironment env;
    NRVLocationManager::sharedInstance()->setCurrentLocation(place("USGA0028"));
    auto watch = NRVWeatherWatch::create({});
    watch->start();
    env.runUntilIdle();
    ASSERT_TRUE(env.transport()->lastRequest());
    env.transport()->respond(env.transport()->lastRequest()->identifier, 500, "down");
    env.runUntilIdle();
    EXPECT_FALSE(watch->isComplete());
    auto why = watch->describeMissingData();
    EXPECT_NE(why.find("USGA0028:1: no weather data received"), std::string::npos) << why;
    // What a screen shows, then the real cause.
    EXPECT_NE(why.find("Last error: Unable to connect"), std::string::npos) << why;
    EXPECT_NE(why.find("got 500"), std::string::npos) << why;
    watch->stop();
}

// A place is printed again only when what it prints changed: the same record delivered again, or
// the same weather in a record made anew, prints once; new weather or another place prints, and an
// older record than the one printed is dropped.
TEST(NRVWeatherWatch, PrintsAPlaceAgainOnlyWhenWhatItPrintsChanged)
{
    platform::TestEnvironment env;
    std::vector<std::string> printed;
    auto watch = NRVWeatherWatch::create([&](const std::string& text) { printed.push_back(text); });
    auto record = [](const char* key, const char* city, int32_t temperature) {
        auto made = std::make_shared<NRVLocation>();
        made->setType(NRVLocationIdentity::kTypeLocationId);
        made->setKey(std::string(key));
        made->setCity(std::string(city));
        auto now = std::make_shared<NRVCurrentConditions>();
        now->setTemperature(temperature);
        now->setText(std::string("Sunny"));
        made->setCurrentConditions(now);
        return made;
    };

    auto older = record("USGA0028", "Atlanta", 70);
    env.advanceClock(5);
    auto first = record("USGA0028", "Atlanta", 70);
    watch->locationDataChanged(first);
    watch->locationDataChanged(first);
    env.advanceClock(10);
    watch->locationDataChanged(record("USGA0028", "Atlanta", 70));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("Atlanta"), std::string::npos) << printed[0];
    // Data older than what was printed comes late: dropped, though it would print the same.
    watch->locationDataChanged(older);
    EXPECT_EQ(printed.size(), 1u);

    env.advanceClock(10);
    watch->locationDataChanged(record("USGA0028", "Atlanta", 74));
    auto miami = record("USFL0481", "Miami", 74);
    watch->locationDataChanged(miami);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_NE(printed[1], printed[0]);
    EXPECT_NE(printed[2].find("Miami"), std::string::npos) << printed[2];

    // The place becomes the current one again much later: its record, now older, is not news.
    env.advanceClock(2 * 3600);
    watch->locationDataChanged(miami);
    EXPECT_EQ(printed.size(), 3u);
}
