#pragma once

#include "kzcore/services/KZService.h"
#include "kzcore/video/KZVideo.h"
#include "kzcore/video/KZVideoError.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct XMLParseError;
}

// The core library's video list services: the base downloads one video feed from the address
// configured for its class (the Info.plist array under the class name), reads it into `KZVideo`
// records, keeps the list in memory for `maxAgeForVideoRequest` seconds and answers requests
// through blocks. Each concrete service names one feed.
//
// The list lock guards the list, `lastUpdated` and the waiting requests, and is never held across
// a download: a request that finds the list stale starts the download, or joins the one already
// running and is answered with its result. The memory-warning handler only takes the lock briefly,
// so it never waits for a download, whatever thread delivers its completion.
class KZVideoService : public KZService {
    PLATFORM_OBJECT(KZVideoService, KZService)
public:
    using Videos = std::vector<std::shared_ptr<KZVideo>>;
    using ListSuccess = std::function<void(const Videos&)>;
    using ClipSuccess = std::function<void(const std::shared_ptr<KZVideo>&)>;
    using Failure = std::function<void(const KZVideoError&)>;

    // Info.plist: the name of the feed element that holds a clip's address.
    static constexpr const char* kVideoURLKey = "NRVVideoURLKey";
    static constexpr double kDefaultMaxAgeForVideoRequest = 3600;
    // A feed larger than this is refused before it is read.
    static constexpr size_t kMaximumFeedSize = 2 * 1024 * 1024;

    // Reads the address element's name from the Info.plist and observes memory warnings.
    KZVideoService();
    ~KZVideoService() override;

    // The list from memory while fresh, else from a new download. Runs on the default global
    // queue; the blocks run there for an answer from memory, on the download's completion queue
    // otherwise. A missing success block fails the assertion "Success block must be specified".
    void requestAvailableVideosWithSuccessFailure(ListSuccess, Failure); // requestAvailableVideosWithSuccess:failure:
    // The block gets a copy of the current list at once.
    void returnCurrentVideoListWithSuccessBlock(const ListSuccess&); // returnCurrentVideoListWithSuccessBlock:
    // The next request downloads.
    void invalidateCachedVideos();
    // Never loaded, invalidated, or loaded longer ago (or further ahead) than the maximum age.
    bool isStale() const;
    virtual double maxAgeForVideoRequest() const { return kDefaultMaxAgeForVideoRequest; }

    uint32_t maxVideos() const;
    void setMaxVideos(uint32_t); // setMaxVideos:
    const std::optional<std::string>& videoURLTag() const { return m_videoURLTag; }
    std::optional<platform::Date> lastUpdated() const;
    // Empties the list and forgets when it was loaded.
    void didReceiveMemoryWarning();

    // The clips of a feed document, at most `maxVideos` of them; nothing when the document is not
    // well-formed or too large, with the reason in `error`.
    static std::optional<Videos> videosFromFeed(const std::string& bytes, const std::optional<std::string>& videoURLTag,
        uint32_t maxVideos, platform::XMLParseError* error);

protected:
    // The texts of one kind of look-up (by DMA or by region).
    struct LookupTexts {
        const char* nilDomain;
        const char* emptyDomain;
        const char* notFoundLog;
        const char* notFoundDomain;
    };
    // Hands every clip whose field equals the trimmed key to `success`, in list order.
    void requestVideosMatching(const std::optional<std::string>& key,
        const std::optional<std::string>& (KZVideoClip::*field)() const, const LookupTexts&, ClipSuccess, Failure);

private:
    struct Waiting {
        ListSuccess success;
        Failure failure;
    };
    void runListRequest(ListSuccess, Failure);
    bool isStaleLocked() const;
    void startDownload();
    void downloadFinished(const std::string& bytes);
    void finishWaiting(const std::optional<KZVideoError>&);

    mutable std::mutex m_lock;
    Videos m_videoList;
    std::optional<platform::Date> m_lastUpdated;
    std::vector<Waiting> m_waiting;
    bool m_isDownloading { false };
    uint32_t m_maxVideos { std::numeric_limits<uint32_t>::max() };
    std::optional<std::string> m_videoURLTag;
};
