/*
 * Drives the memory cache through one ageing cycle with a simulated clock, from first request
 * through validation to the refreshed answer and a full clear.
 */
#include "app/cache/MemoryApplicationCache.h"

#include "app/cache/ApplicationCacheTestSupport.h"

TEST_F(ApplicationCacheTest, TheMemoryCacheForgetsInvalidRecordsAndAsksAgainForStaleOnes)
{
    auto memory = MemoryApplicationCache::create();
    std::weak_ptr<MemoryApplicationCache> weakMemory = memory;
    // Answers flow back into the cache as stored records; the weak pointer keeps the data source's
    // callback from owning the cache.
    m_datasource->onPlaceAnswer = [weakMemory](const std::shared_ptr<NRVLocation>& record) {
        if (auto cache = weakMemory.lock())
            cache->storeLocation(record);
    };
    auto listener = std::make_shared<RecordingListener>();
    memory->startListeningForLocationIdDelegate(makePlace("USGA0028"), listener);
    answerAll();
    ASSERT_EQ(listener->heard, std::vector<std::string> { "USGA0028:1" });
    m_env.advanceClock(3000);
    memory->storeLocation(makeRecord("USNY0996"));
    memory->storeLocation(makeRecord("USCA0987"));
    m_env.advanceClock(600);
    // Storing again renews this record. The clock now stands 3600 s after the first answer, so the
    // ages are 3600 for USGA0028, 600 for USNY0996 and 0 for USCA0987.
    memory->storeLocation(makeRecord("USCA0987"));

    m_datasource->requestedPlaces.clear();
    m_env.runUntilIdle(); // the 45 s timer is long due
    // Sorted because the requests come in the map's iteration order.
    std::sort(m_datasource->requestedPlaces.begin(), m_datasource->requestedPlaces.end());
    EXPECT_EQ(m_datasource->requestedPlaces, (std::vector<std::string> { "USGA0028:1", "USNY0996:1" }));
    EXPECT_FALSE(memory->cachedLocation(makePlace("USGA0028"))) << "an invalid record is forgotten";
    EXPECT_TRUE(memory->cachedLocation(makePlace("USNY0996"))) << "a stale one is kept until its answer";

    answerAll();
    EXPECT_EQ(listener->heard.size(), 2u);
    memory->removeAllLocations();
    EXPECT_FALSE(memory->cachedLocation(makePlace("USCA0987")));
}
