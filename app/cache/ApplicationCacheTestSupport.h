/*
 * Runs the cache against a fake transport: the fixture forces reachability on, installs a test
 * datasource and has each answered place stored through the factory's cache, which then tells its
 * listeners. Tests build places and records with the two helpers, start a RecordingListener, run
 * the queued work and compare what was heard with the paths the transport saw. Main-queue work
 * moves when the environment is run, so checks before and after a run see different states.
 */
#pragma once

// The location-data cache as the application makes it, over a test weather-data client that
// answers like the real one: an answered place request becomes a fresh record stored in the cache.

#include "app/cache/ApplicationCacheFactory.h"
#include "app/cache/FileSystemApplicationCache.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/datasource/NRVDatasourceTestSupport.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/Reachability.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingListener : public ApplicationCacheLocationChangedDelegate {
public:
    void locationDataChanged(const std::shared_ptr<NRVLocation>& record) override
    {
        // Both lists are filled before the hook runs, so a hook that calls back into the cache
        // finds this record already noted.
        heard.push_back(record->identifierAsString());
        records.push_back(record);
        if (onChange)
            onChange(record);
    }

    std::vector<std::string> heard;
    std::vector<std::shared_ptr<NRVLocation>> records;
    std::function<void(const std::shared_ptr<NRVLocation>&)> onChange;
};

inline std::shared_ptr<NRVLocationIdentity> makePlace(
    const std::string& key, int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    auto place = std::make_shared<NRVLocationIdentity>();
    place->setKey(key);
    place->setType(type);
    return place;
}

inline std::shared_ptr<NRVLocation> makeRecord(
    const std::string& key, int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    auto record = std::make_shared<NRVLocation>();
    record->setKey(key);
    record->setType(type);
    return record;
}

class ApplicationCacheTest : public ::testing::Test {
protected:
    ApplicationCacheTest()
    {
        platform::Reachability::shared()->setReachableOverride(true);
        // The cache is looked up per answer; fetching it here would make it, and run its first
        // pass, before the test has set anything up.
        m_datasource->onPlaceAnswer = [](const std::shared_ptr<NRVLocation>& record) {
            ApplicationCacheFactory::sharedInstance()->cache()->storeLocation(record);
        };
        NRVDatasourceFactory::sharedInstance()->setDatasource(m_datasource);
    }

    // Made on first use, so a test can set up the places the first pass sees.
    std::shared_ptr<FileSystemApplicationCache> cache()
    {
        return std::dynamic_pointer_cast<FileSystemApplicationCache>(
            ApplicationCacheFactory::sharedInstance()->cache());
    }

    std::shared_ptr<NRVLocationManager> manager() { return NRVLocationManager::sharedInstance(); }
    std::filesystem::path folder() const
    {
        return platform::Sandbox::caches() / FileSystemApplicationCache::kCacheFolderName;
    }
    std::vector<std::string> sentRequests() const
    {
        std::vector<std::string> paths;
        for (auto& request : m_env.transport()->requests())
            paths.push_back(request.request.url().path());
        return paths;
    }
    std::vector<std::string> pendingRequests() const
    {
        std::vector<std::string> paths;
        for (auto& request : m_env.transport()->pendingRequests())
            paths.push_back(request.request.url().path());
        return paths;
    }
    void answerAll()
    {
        // The first run lets queued work reach the transport; each answer may queue more, so the
        // loop runs again before the next one is looked for.
        m_env.runUntilIdle();
        while (m_env.transport()->respondToNext({}))
            m_env.runUntilIdle();
    }
    // Stores a record as the client would and lets it age.
    void storeAged(const std::string& key, double age)
    {
        cache()->storeLocation(makeRecord(key));
        // The clock moves after the store, so storeAged("USGA0028", 3600) leaves a record of age
        // 3600.
        m_env.advanceClock(age);
    }
    static std::string aggregatePath(const std::string& identifier)
    {
        return "/kzdata/mobile/mobagg/" + identifier + ".js";
    }

    // Declared first, so the environment exists before the datasource is made and outlives it.
    platform::TestEnvironment m_env;
    std::shared_ptr<NRVTestDatasource> m_datasource { std::make_shared<NRVTestDatasource>() };
};
