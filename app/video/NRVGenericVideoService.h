#pragma once

#include "app/services/NRVGenericRemoteService.h"
#include "app/video/VideoItem.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVLocation;

// The base of the application's six video feeds. Each keeps one downloaded feed (see
// NRVGenericRemoteService; its first copy ships among the resources and an upgrade throws the
// stored feed away), reads it into `VideoItem` records, publishes them whole under the service's
// lock, files them by country, DMA or region where the service looks clips up, posts
// "kNRVGenericVideoServiceUpdated" on the main queue and marks itself ready.
//
// The feeds are refreshed about once a clock hour: a feed is due unless its last successful
// refresh lies in the current hour of US-Eastern time.
//
// Loads of one service never overlap: a download that completes while the first load still runs
// waits for it.
class NRVGenericVideoService : public NRVGenericRemoteService {
    PLATFORM_OBJECT(NRVGenericVideoService, NRVGenericRemoteService)
public:
    using Videos = std::vector<std::shared_ptr<VideoItem>>;

    // Posted on the main queue after every load that read the feed; the object is the service.
    static constexpr const char* kNRVGenericVideoServiceUpdated = "kNRVGenericVideoServiceUpdated";
    // Info.plist: the name of the feed element that holds a clip's address.
    static constexpr const char* kVideoURLKey = "NRVVideoURLKey";
    // A stored feed larger than this is not read.
    static constexpr size_t kMaximumFeedSize = 2 * 1024 * 1024;

    NRVGenericVideoService();

    bool removeTargetOnUpgrade() const override { return true; }
    bool requiresMainThread() const override { return false; }

    // A copy of the published list. The base raises the abstract-class exception.
    virtual Videos availableVideos() const;
    void notifyVideosUpdated();

    // The creation date of the documents folder; nothing in the application reads it.
    std::optional<platform::Date> lastUpdated() const;
    void setLastUpdated(std::optional<platform::Date>); // setLastUpdated:
    int32_t maxVideos() const { return m_maxVideos.load(); }
    void setMaxVideos(int32_t maxVideos) { m_maxVideos.store(maxVideos); } // setMaxVideos:

    // Reads the feed, publishes its clips, tells the observers and sets the ready flag. A feed
    // that cannot be read changes nothing.
    void loadFromCache(const std::filesystem::path&) override; // loadFromCache:

    // The hourly rule: due unless the last refresh lies in the same hour of the same day in
    // US-Eastern time. No date is due.
    bool isRefreshDueAt(std::optional<platform::Date> lastRefresh, platform::Date now) const override;
    static bool isHourlyRefreshDue(std::optional<platform::Date> lastRefresh, platform::Date now);

protected:
    enum class FilingKey { None, Country, DMA, Region };

    // What distinguishes the six feeds.
    virtual bool readsPlaceFields() const { return true; }
    virtual bool keepsListOnEmptyLoad() const { return false; }
    virtual const char* emptyLoadMessage() const { return nullptr; }
    virtual FilingKey filingKey() const { return FilingKey::None; }

    Videos currentVideos() const;
    // The clip filed under the key, as a list of at most one.
    Videos filedVideosForKey(const std::optional<std::string>&) const;
    static bool isUnitedStates(const NRVLocation&);

private:
    void publish(Videos working);

    mutable std::mutex m_lock;
    Videos m_currentVideos;
    std::map<std::string, std::shared_ptr<VideoItem>> m_filedVideos;
    std::mutex m_loadLock;
    std::atomic<bool> m_hasReplacedDamagedFile { false };
    std::atomic<int32_t> m_maxVideos { std::numeric_limits<int32_t>::max() };
    std::optional<platform::Date> m_lastUpdated;
};
