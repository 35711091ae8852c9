#pragma once

#include "app/cache/ApplicationCache.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Timer;
}

// The location-data cache on disk: one keyed archive per place ("<identifierAsString>.LocationCache")
// and one per map tile and point type ("<quadKey>_<type>.POICache") in the folder "AppCache" of the
// caches folder, so a screen opened at launch shows the last known weather at once.
//
// A validation pass, re-armed by a one-shot timer (45 s, or 5 s while the network is unreachable,
// when it does nothing else), asks again for the current place and the favourites once their
// records are stale, asks for or deletes records that are invalid, and deletes stale
// point-of-interest files. The timer stops in the background and the pass runs on return.
//
// Names come from outside data, so they pass through the platform's safe-file-name rule and must
// resolve inside the folder; quadkeys are digits 0 to 3 only. Files are written atomically. A file
// that does not decode counts as absent and is deleted by the next pass.
//
// A place file is decoded once while it stays the same file: the pass keeps each record it
// decoded with the file's identity (inode, size, modification time), reuses it in later passes,
// and hands it on to the first `cachedLocation` for that place, so a launch decodes each file once.
//
// A record whose file the disk refused (read-only, full) is kept in memory in place of its file
// until a later write of that place succeeds or the place is removed: listeners that start after
// the refusal hear it rather than the older file, and the pass judges it as it would the file.
class FileSystemApplicationCache : public ApplicationCache {
    PLATFORM_OBJECT(FileSystemApplicationCache, ApplicationCache)
public:
    static constexpr const char* kCacheFolderName = "AppCache";
    static constexpr const char* kLocationCacheSuffix = ".LocationCache";
    static constexpr const char* kPOICacheSuffix = ".POICache";
    static constexpr platform::TimeInterval kValidationInterval = 45;
    static constexpr platform::TimeInterval kUnreachableValidationInterval = 5;

    // Observes the life-cycle notifications and runs the first pass at once.
    static std::shared_ptr<FileSystemApplicationCache> create();

    FileSystemApplicationCache() = default;
    ~FileSystemApplicationCache() override;

    std::shared_ptr<NRVLocation> cachedLocation(const std::shared_ptr<NRVLocationIdentity>&) override;
    // Listeners are told even when the write failed; the record is then kept in memory for the run.
    void storeLocation(const std::shared_ptr<NRVLocation>&) override;
    void removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>&) override;
    // Point-of-interest files stay.
    void removeAllLocations() override;

    // `identifierAsString` and the suffix; the safe-file-name rule applies when it becomes a path.
    std::string fileNameForLocationId(const std::shared_ptr<NRVLocationIdentity>&) const; // fileNameForLocationId:
    // The file in the cache folder, or the folder itself for the empty name; nothing for a name
    // that would leave it.
    std::optional<std::filesystem::path> cachesPathURLWithFileName(
        const std::string& name) const; // cachesPathURLWithFileName:
    // Whether the data is in the file now.
    bool createOrReplaceFileWithData(
        const std::filesystem::path&, const platform::Value::Data&); // createOrReplaceFile:withData:
    void removeCacheFile(const std::filesystem::path&); // removeCacheFile:
    bool cacheFileExistsForPath(const std::filesystem::path&) const; // cacheFileExistsForPath:
    std::shared_ptr<NRVLocation> createLocationFromDataInCachePath(
        const std::filesystem::path&) const; // createLocationFromDataInCachePath:

    void validateCacheContents();
    bool networkIsReachable() const;

    void cachedPOITypeForQuadKeyCallbackObjCallbackSelector(
        int64_t type, const std::string& quadKey, POIListCallback) override;
    // Nothing for a quadkey that is not digits 0 to 3.
    std::optional<std::string> fileNameForPOITypeQuadKey(
        int64_t type, const std::string& quadKey) const; // fileNameForPOIType:quadKey:
    std::shared_ptr<NRVPOIList> cachedPOIForTypeQuadKey(
        int64_t type, const std::string& quadKey); // cachedPOIForType:quadKey:
    std::shared_ptr<NRVPOIList> createPOIListFromDataInCachePath(
        const std::filesystem::path&) const; // createPOIListFromDataInCachePath:
    void storePOIListWithUserInfo(const Points&, const platform::Value& userInfo) override;
    void releasePOICallersWithUserInfo(const platform::Value& userInfo) override;
    // Names of the folder's entries with the suffix, in listing order.
    std::vector<std::string> pathsForCurrentCacheFilesWithSuffix(
        const std::string& suffix) const; // pathsForCurrentCacheFilesWithSuffix:
    void removePOICacheWithTypeQuadKey(int64_t type, const std::string& quadKey); // removePOICacheWithType:quadKey:

    const std::optional<platform::Date>& userAlertTimeStamp() const { return m_userAlertTimeStamp; }
    void setUserAlertTimeStamp(std::optional<platform::Date> date) { m_userAlertTimeStamp = std::move(date); }

    // The pending validation timer, if any.
    std::shared_ptr<platform::Timer> cacheValidationTimer() const;

private:
    struct WaitingPOIAnswer {
        int64_t type;
        std::string quadKey;
        POIListCallback callback;
    };

    void stopValidationTimer();
    // Arms the one-shot timer of the next pass.
    void scheduleValidation(platform::TimeInterval);
    // A name as the folder listing gives it; such a name is already plain and is not encoded again.
    std::optional<std::filesystem::path> pathForListedName(const std::string& name) const;
    void requestLocation(const std::shared_ptr<NRVLocationIdentity>&);
    // Answers and forgets every caller waiting for that tile.
    // Takes the waiting callers of the tile and type out of the list.
    std::vector<POIListCallback> takeWaitingCallers(int64_t type, const std::string& quadKey);

    struct FileStamp {
        uint64_t inode { 0 };
        uint64_t size { 0 };
        int64_t modified { 0 };
        bool operator==(const FileStamp&) const = default;
    };
    struct DecodedLocation {
        FileStamp stamp;
        // The cache's own, never handed on: callers that keep a record get a copy of it.
        std::shared_ptr<NRVLocation> record;
    };
    static std::optional<FileStamp> stampOfFile(const std::filesystem::path&);
    // The record of a place file, decoded once while the file stays the same; nothing when it
    // does not decode. With `handOn`, a record of the caller's own: a copy of the decoded one, whose
    // forecasts (never changed in place) it shares.
    std::shared_ptr<NRVLocation> decodedLocationInCachePath(const std::filesystem::path&, bool handOn);

    std::shared_ptr<platform::Timer> m_cacheValidationTimer;
    std::map<std::filesystem::path, DecodedLocation> m_decodedLocations;
    // Records whose file could not be written, by the path of that file; the cache's own, never
    // handed on.
    std::map<std::filesystem::path, std::shared_ptr<NRVLocation>> m_unwrittenLocations;
    std::optional<platform::Date> m_userAlertTimeStamp;
    std::vector<WaitingPOIAnswer> m_waitingPOIAnswers;
};
