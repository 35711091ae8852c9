/*
 * Keeps location records and point-of-interest lists as archived files in one folder, and checks
 * them in a pass that arms its own next run. A look-up goes from place to file name to path, then
 * to a map of decoded records that is trusted only while the file's stamp matches. A store writes
 * the file, keeps the record in memory if that fails, and then tells the listeners. The maps, the
 * timer and the waiting callers share the base's lock; calls to the datasource and to callbacks
 * are deferred until it is let go. Instances must come from create(), which adds the observers and
 * runs the first pass.
 */
#include "app/cache/FileSystemApplicationCache.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVPOIList.h"
#include "app/data/NRVPointOfInterest.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/Reachability.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// File errors carry the system's error numbers.
constexpr const char* kFileErrorDomain = "NSPOSIXErrorDomain";

std::filesystem::path cacheFolder()
{
    return platform::Sandbox::caches() / FileSystemApplicationCache::kCacheFolderName;
}

// A tile's quadkey names its file, so it must be what the tile server uses: digits 0 to 3.
bool isQuadKey(const std::string& quadKey)
{
    // The test for empty is needed because all_of is true for an empty range. "0231" passes,
    // "0241" does not.
    return !quadKey.empty() && std::all_of(quadKey.begin(), quadKey.end(), [](char c) { return c >= '0' && c <= '3'; });
}

} // namespace

std::shared_ptr<FileSystemApplicationCache> FileSystemApplicationCache::create()
{
    auto cache = std::make_shared<FileSystemApplicationCache>();
    cache->startObserving();
    // The observers hold a weak pointer; a strong one would keep the cache alive in the
    // notification center, and the destructor that removes them would never run.
    std::weak_ptr<FileSystemApplicationCache> weakCache = cache;
    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(cache.get(), platform::UIApplicationWillEnterForegroundNotification,
        [weakCache](const platform::Notification&) {
            // The pass is queued on the main queue, and the cache may be gone by the time the
            // block runs, hence the second lock() there.
            platform::DispatchQueue::main()->async([weakCache] {
                if (auto self = weakCache.lock())
                    self->validateCacheContents();
            });
        });
    center->addObserver(
        cache.get(), platform::UIApplicationDidEnterBackgroundNotification, [weakCache](const platform::Notification&) {
            platform::DispatchQueue::main()->async([weakCache] {
                if (auto self = weakCache.lock())
                    self->stopValidationTimer();
            });
        });
    // Runs before the cache is handed out, so the current and favourite places are looked after
    // from the start.
    cache->validateCacheContents();
    return cache;
}

FileSystemApplicationCache::~FileSystemApplicationCache()
{
    stopValidationTimer();
    // Takes off both observers at once, as each was added under this object's address.
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    if (auto client = datasource())
        client->cancelAllRequests();
}

// Paths.

std::string FileSystemApplicationCache::fileNameForLocationId(const std::shared_ptr<NRVLocationIdentity>& place) const
{
    // The type is part of the name, so one key under two types gives two files: USGA0028 of type 1
    // becomes "USGA0028:1.LocationCache". The place must not be null; callers check first.
    return place->identifierAsString() + kLocationCacheSuffix;
}

std::optional<std::filesystem::path> FileSystemApplicationCache::cachesPathURLWithFileName(
    const std::string& name) const
{
    // An empty name means the folder itself. The names built in this class end in a suffix, so a
    // removal does not get here with the folder as its target.
    if (name.empty())
        return cacheFolder();
    return platform::safePathInFolder(cacheFolder(), name);
}

// Turns a name from a directory listing back into its path, refusing whatever would lead to the
// folder itself or out of it. The validation pass looks this path up among the unwritten records,
// so it must equal the one cachesPathURLWithFileName gives for the same name.
std::optional<std::filesystem::path> FileSystemApplicationCache::pathForListedName(const std::string& name) const
{
    auto folder = cacheFolder();
    auto path = folder / name;
    if (name.empty() || name == "." || name == ".." || !platform::isPathInside(folder, path))
        return std::nullopt;
    return path;
}

std::optional<std::string> FileSystemApplicationCache::fileNameForPOITypeQuadKey(
    int64_t type, const std::string& quadKey) const
{
    if (!isQuadKey(quadKey))
        return std::nullopt;
    // Type 1 and key "0231" give "0231_1" followed by the suffix.
    return platform::format("%@_%d%@", quadKey, type, kPOICacheSuffix);
}

std::vector<std::string> FileSystemApplicationCache::pathsForCurrentCacheFilesWithSuffix(
    const std::string& suffix) const
{
    std::vector<std::string> names;
    // The result is a snapshot of bare names, so callers may delete files while they go through
    // it. A folder that cannot be listed, as before the first store, gives no names.
    auto listing = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(cacheFolder());
    if (!listing)
        return names;
    for (auto& name : *listing) {
        if (name.ends_with(suffix))
            names.push_back(name);
    }
    return names;
}

// Files.

bool FileSystemApplicationCache::createOrReplaceFileWithData(
    const std::filesystem::path& path, const platform::Value::Data& data)
{
    platform::DeferringMutex::Section section(this->lock());
    // The new file may take the old one's file number and fall in the same step of the file system's
    // times at the same size, which the record's stamp would not tell apart.
    m_decodedLocations.erase(path);
    auto fileManager = platform::FileManager::defaultManager();
    auto folder = path.parent_path();
    bool isDirectory = false;
    // Checked at each write, so a folder deleted during the run is made again. If making it fails,
    // the write is still tried, and its outcome alone decides the result.
    if (!fileManager->fileExistsAtPathIsDirectory(folder, &isDirectory) || !isDirectory) {
        platform::FileError error;
        if (!fileManager->createDirectoryAtPathWithIntermediateDirectories(folder, true, &error))
            platform::logFormat("could not create location cache directory: %@", error.description);
    }
    platform::FileError error;
    if (!fileManager->writeDataToPathAtomically(data, path, true, &error)) {
        platform::logFormat("[File System Cache] could not write cache file for to URL: %@ error: %@ (%@)",
            path.string(), error.description, kFileErrorDomain);
        return false;
    }
    return true;
}

void FileSystemApplicationCache::removeCacheFile(const std::filesystem::path& path)
{
    platform::DeferringMutex::Section section(this->lock());
    // Both copies in memory go along with the file; an unwritten record left behind would still be
    // returned by cachedLocation. The maps are cleared whatever comes of the removal.
    m_decodedLocations.erase(path);
    m_unwrittenLocations.erase(path);
    platform::FileError error;
    if (!platform::FileManager::defaultManager()->removeItemAtPath(path, &error)) {
        platform::logFormat("could not remove cache file for to URL: %@ error: %@ (%@)", path.string(),
            error.description, kFileErrorDomain);
    }
}

bool FileSystemApplicationCache::cacheFileExistsForPath(const std::filesystem::path& path) const
{
    return platform::FileManager::defaultManager()->isReadableFileAtPath(path);
}

std::shared_ptr<NRVLocation> FileSystemApplicationCache::createLocationFromDataInCachePath(
    const std::filesystem::path& path) const
{
    auto data = platform::FileManager::defaultManager()->contentsAtPath(path);
    // Null stands both for a file that cannot be read and for data that yields no record; the
    // validation pass deletes the file in either case.
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocation>(*data) : nullptr;
}

std::shared_ptr<NRVPOIList> FileSystemApplicationCache::createPOIListFromDataInCachePath(
    const std::filesystem::path& path) const
{
    auto data = platform::FileManager::defaultManager()->contentsAtPath(path);
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVPOIList>(*data) : nullptr;
}

std::optional<FileSystemApplicationCache::FileStamp> FileSystemApplicationCache::stampOfFile(
    const std::filesystem::path& path)
{
    struct stat status {};
    // Anything but a regular file counts as absent, a directory of that name included.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The seconds are widened to 64 bits before the multiplication so that it cannot overflow for
    // present-day times: 5 s and 20 ns give 5000000020.
    return FileStamp { static_cast<uint64_t>(status.st_ino), static_cast<uint64_t>(status.st_size),
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec };
}

// Decodes a file once and reuses the record until the file changes. With handOn the caller gets a
// copy it may alter; without it, the map's own object, which saves the validation pass a copy per
// file and must not be changed.
std::shared_ptr<NRVLocation> FileSystemApplicationCache::decodedLocationInCachePath(
    const std::filesystem::path& path, bool handOn)
{
    platform::DeferringMutex::Section section(this->lock());
    // Taken before the file is read. If the file is replaced in between, new contents are filed
    // under the old stamp and the next call decodes again; the other way round, old contents would
    // pass for current.
    auto stamp = stampOfFile(path);
    if (!stamp) {
        m_decodedLocations.erase(path);
        return nullptr;
    }
    auto found = m_decodedLocations.find(path);
    std::shared_ptr<NRVLocation> record;
    if (found != m_decodedLocations.end() && found->second.stamp == *stamp) {
        record = found->second.record;
    } else {
        record = createLocationFromDataInCachePath(path);
        if (!record) {
            m_decodedLocations.erase(path);
            return nullptr;
        }
        m_decodedLocations[path] = { *stamp, record };
    }
    return handOn ? std::make_shared<NRVLocation>(*record) : record;
}

// Places.

std::shared_ptr<NRVLocation> FileSystemApplicationCache::cachedLocation(
    const std::shared_ptr<NRVLocationIdentity>& place)
{
    // Age is not looked at here: a stale or invalid record is returned like a fresh one.
    if (!place)
        return nullptr;
    platform::DeferringMutex::Section section(this->lock());
    auto path = cachesPathURLWithFileName(fileNameForLocationId(place));
    if (!path)
        return nullptr;
    // A record the disk refused is newer than whatever its file still holds.
    if (auto kept = m_unwrittenLocations.find(*path); kept != m_unwrittenLocations.end())
        return std::make_shared<NRVLocation>(*kept->second);
    if (!cacheFileExistsForPath(*path))
        return nullptr;
    return decodedLocationInCachePath(*path, true);
}

void FileSystemApplicationCache::storeLocation(const std::shared_ptr<NRVLocation>& record)
{
    if (!record)
        return;
    platform::DeferringMutex::Section section(this->lock());
    auto path = cachesPathURLWithFileName(fileNameForLocationId(record));
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(record);
    // Stays false when archiving fails as well as when the write is refused. With a path, either
    // case keeps a copy in memory; without one the record is only announced. Listeners are told in
    // every case.
    bool isWritten = false;
    if (path && data)
        isWritten = createOrReplaceFileWithData(*path, *data);
    else
        platform::logFormat("[File System Cache] could not archive the record of %@", record->identifierAsString());
    // On a disk that refuses the write (read-only, full) the record stays in memory for the run, so
    // that a listener that starts later hears it and not the older file.
    if (path && isWritten)
        m_unwrittenLocations.erase(*path);
    else if (path)
        m_unwrittenLocations[*path] = std::make_shared<NRVLocation>(*record);
    notifyDelegatesForLocation(record);
}

void FileSystemApplicationCache::removeLocationHavingId(const std::shared_ptr<NRVLocationIdentity>& place)
{
    if (!place)
        return;
    platform::DeferringMutex::Section section(this->lock());
    // Queued rather than called, since the client must not be entered with the lock held; the
    // captured pointer keeps it alive until then.
    if (auto client = datasource())
        this->lock().defer([client, place] { client->cancelRequestForLocation(place); });
    if (auto path = cachesPathURLWithFileName(fileNameForLocationId(place)))
        removeCacheFile(*path);
}

void FileSystemApplicationCache::removeAllLocations()
{
    platform::DeferringMutex::Section section(this->lock());
    if (auto client = datasource())
        this->lock().defer([client] { client->cancelRequestsForAllLocations(); });
    for (auto& name : pathsForCurrentCacheFilesWithSuffix(kLocationCacheSuffix)) {
        if (auto path = pathForListedName(name))
            removeCacheFile(*path);
    }
    // The loop reaches only records that have a file. Those whose first write was refused have
    // none and are dropped here.
    m_unwrittenLocations.clear();
}

// Validation.

bool FileSystemApplicationCache::networkIsReachable() const
{
    return platform::Reachability::shared()->isInternetReachable();
}

std::shared_ptr<platform::Timer> FileSystemApplicationCache::cacheValidationTimer() const
{
    platform::DeferringMutex::Section section(this->lock());
    return m_cacheValidationTimer;
}

void FileSystemApplicationCache::stopValidationTimer()
{
    // The timer is taken out under the lock and invalidated outside it. Of two callers at once,
    // one gets the timer and the other null.
    std::shared_ptr<platform::Timer> timer;
    {
        platform::DeferringMutex::Section section(this->lock());
        timer = std::exchange(m_cacheValidationTimer, nullptr);
    }
    if (timer)
        timer->invalidate();
}

void FileSystemApplicationCache::requestLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    // Asked once the lock is let go, when a caller holds it.
    platform::DeferringMutex::Section section(this->lock());
    // Without a datasource the request is dropped; a later pass asks again if the place still
    // needs it.
    if (auto client = datasource())
        this->lock().defer([client, place] { client->requestLocation(place); });
}

// Judges each stored record and arms the next pass. An invalid record is asked for again if its
// place is current or a favourite, and otherwise deleted. A stale one is asked for at once for the
// current place, after the others for a favourite, and left alone for the rest. The old timer is
// stopped first, so that a pass started by a return to the foreground does not run beside a
// scheduled one.
void FileSystemApplicationCache::validateCacheContents()
{
    stopValidationTimer();
    // The place manager is asked before the lock is taken, never with it held.
    bool isReachable = networkIsReachable();
    auto manager = NRVLocationManager::sharedInstance();
    auto current = manager->currentLocation();
    auto favorites = manager->favoriteLocations();
    auto isFavorite = [&favorites](const std::shared_ptr<NRVLocation>& record) {
        return std::any_of(favorites.begin(), favorites.end(), [&record](auto& favorite) {
            return favorite->key() == record->key() && favorite->type() == record->type();
        });
    };
    // A record kept in memory is judged as its file would be; forgetting it removes its file too.
    auto judge = [&](const std::filesystem::path& path, const std::shared_ptr<NRVLocation>& record,
                     std::vector<std::shared_ptr<NRVLocation>>& deferred) {
        bool isCurrent = record->isEqualToLocation(current);
        if (record->isInvalid()) {
            if (isCurrent || isFavorite(record))
                requestLocation(record);
            else if (stampOfFile(path))
                removeCacheFile(path);
            else
                m_unwrittenLocations.erase(path);
        } else if (record->isStale()) {
            if (isCurrent)
                requestLocation(record);
            else if (isFavorite(record))
                deferred.push_back(record);
        }
    };
    // Changed to the regular interval only when the pass gets to its end, so being offline or
    // failing midway leaves this one in force. Calls deferred to the section's end run after the
    // change.
    platform::TimeInterval interval = kUnreachableValidationInterval;
    // What the pass tells others runs as its section ends and may throw: the exception is passed on,
    // with the next pass armed first, so a caller that lives on keeps a cache that checks itself.
    try {
        platform::DeferringMutex::Section section(this->lock());
        // Offline nothing is judged or deleted, so old records stay available while they cannot be
        // replaced.
        if (isReachable) {
            m_userAlertTimeStamp.reset();
            std::vector<std::shared_ptr<NRVLocation>> deferred;
            // Records of files that are gone are not kept.
            std::erase_if(m_decodedLocations, [](auto& entry) { return !stampOfFile(entry.first); });
            // A copy, because judging may erase from the member map, which must not happen while
            // it is being walked. Entries are struck off as their files turn up, so what is left
            // for the second loop has no listed file.
            auto unwritten = m_unwrittenLocations;
            for (auto& name : pathsForCurrentCacheFilesWithSuffix(kLocationCacheSuffix)) {
                auto path = pathForListedName(name);
                if (!path)
                    continue;
                if (auto kept = unwritten.find(*path); kept != unwritten.end()) {
                    judge(*path, kept->second, deferred);
                    unwritten.erase(kept);
                    continue;
                }
                auto record = decodedLocationInCachePath(*path, false);
                if (!record) {
                    // Its place, when current or a favourite, is asked for below as one without a file.
                    removeCacheFile(*path);
                    continue;
                }
                judge(*path, record, deferred);
            }
            // Records whose first file the disk refused.
            for (auto& [path, record] : unwritten)
                judge(path, record, deferred);
            for (auto& record : deferred)
                requestLocation(record);

            // Places that matter but have no readable file: a first request that failed, or a file
            // that was damaged, is asked for again here.
            auto places = favorites;
            // The current place goes in front, to be asked for before the favourites.
            places.insert(places.begin(), current);
            for (auto& place : places) {
                if (place->type() == NRVLocationIdentity::kTypeEmpty)
                    continue;
                auto path = cachesPathURLWithFileName(fileNameForLocationId(place));
                // Records kept in memory were judged above, so having no file does not make them
                // missing.
                if (path && !m_unwrittenLocations.contains(*path) && !cacheFileExistsForPath(*path))
                    requestLocation(place);
            }

            for (auto& name : pathsForCurrentCacheFilesWithSuffix(kPOICacheSuffix)) {
                auto path = pathForListedName(name);
                if (!path)
                    continue;
                auto list = createPOIListFromDataInCachePath(*path);
                // Old or unreadable lists are deleted without a new request; the next caller for
                // the tile causes one.
                if (!list || list->isStale())
                    removeCacheFile(*path);
            }
            interval = kValidationInterval;
        }
    } catch (...) {
        scheduleValidation(interval);
        throw;
    }
    scheduleValidation(interval);
}

void FileSystemApplicationCache::scheduleValidation(platform::TimeInterval interval)
{
    std::weak_ptr<FileSystemApplicationCache> weakThis = weakAs<FileSystemApplicationCache>();
    // Fires once; each pass arms the next, so the interval can differ from pass to pass.
    auto timer = platform::Timer::scheduledTimer(interval, false, [weakThis](platform::Timer&) {
        if (auto self = weakThis.lock())
            self->validateCacheContents();
    });
    {
        // Of two validations at once, the later timer stays.
        platform::DeferringMutex::Section guard(this->lock());
        // The variable now holds the timer that was replaced. If passes A and B both arm one, B's
        // exchange returns A's timer, which is invalidated below, and a single one remains.
        timer = std::exchange(m_cacheValidationTimer, timer);
    }
    if (timer)
        timer->invalidate();
}

// Points of interest.

std::shared_ptr<NRVPOIList> FileSystemApplicationCache::cachedPOIForTypeQuadKey(
    int64_t type, const std::string& quadKey)
{
    platform::DeferringMutex::Section section(this->lock());
    auto name = fileNameForPOITypeQuadKey(type, quadKey);
    auto path = name ? cachesPathURLWithFileName(*name) : std::nullopt;
    // A malformed key ends here as well. Staleness is left for the caller to judge.
    if (!path || !cacheFileExistsForPath(*path))
        return nullptr;
    return createPOIListFromDataInCachePath(*path);
}

void FileSystemApplicationCache::removePOICacheWithTypeQuadKey(int64_t type, const std::string& quadKey)
{
    platform::DeferringMutex::Section section(this->lock());
    auto name = fileNameForPOITypeQuadKey(type, quadKey);
    if (auto path = name ? cachesPathURLWithFileName(*name) : std::nullopt)
        removeCacheFile(*path);
}

// Has three outcomes. A malformed key is logged and its callback is never called. A list that is
// not stale is handed over once the lock is free. Otherwise the caller is put on the waiting list
// and the datasource is asked; a stale list is not handed over in the meantime. An empty callback
// still causes the request.
void FileSystemApplicationCache::cachedPOITypeForQuadKeyCallbackObjCallbackSelector(
    int64_t type, const std::string& quadKey, POIListCallback callback)
{
    platform::DeferringMutex::Section section(this->lock());
    if (!isQuadKey(quadKey)) {
        platform::logFormat("[File System Cache] ignoring points of interest for the malformed tile key %@", quadKey);
        return;
    }
    auto list = cachedPOIForTypeQuadKey(type, quadKey);
    if (list && !list->isStale()) {
        if (callback)
            this->lock().defer([callback = std::move(callback), list] { callback(list); });
        return;
    }
    // Filed before the request goes out, so that even an immediate answer finds its caller.
    if (callback)
        m_waitingPOIAnswers.push_back({ type, quadKey, std::move(callback) });
    if (auto client = datasource()) {
        this->lock().defer([client, type, quadKey] {
            // The dictionary carries the two values by which storing and releasing find the
            // waiting callers again.
            client->requestPointsOfInterestForTypeQuadKeyUserInfo(
                type, quadKey, platform::Value::makeDictionary({ { kPOIQuadKeyKey, quadKey }, { kPOITypeKey, type } }));
        });
    }
}

void FileSystemApplicationCache::storePOIListWithUserInfo(const Points& points, const platform::Value& userInfo)
{
    platform::DeferringMutex::Section section(this->lock());
    // A missing type counts as 0. A missing key becomes empty, which is no tile key, so such a
    // list is logged and not written.
    auto type = userInfo.optionalInt64(kPOITypeKey).value_or(0);
    auto quadKey = userInfo.optionalString(kPOIQuadKeyKey).value_or("");
    auto list = std::make_shared<NRVPOIList>();
    list->setType(static_cast<uint32_t>(type));
    list->setQuadKey(quadKey);
    list->setPoiLocations(points);

    auto name = fileNameForPOITypeQuadKey(type, quadKey);
    auto path = name ? cachesPathURLWithFileName(*name) : std::nullopt;
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(list);
    if (path && data)
        createOrReplaceFileWithData(*path, *data);
    else
        platform::logFormat("[File System Cache] could not store points of interest for the tile key %@", quadKey);
    // The callers are taken off the list while the capture is set up, still under the lock; only
    // the calls wait. They get the list even if it could not be written.
    this->lock().defer([callbacks = takeWaitingCallers(type, quadKey), list] {
        for (auto& callback : callbacks)
            callback(list);
    });
}

void FileSystemApplicationCache::releasePOICallersWithUserInfo(const platform::Value& userInfo)
{
    // Declared outside the section's scope so that the callbacks outlive the lock. None of them is
    // called.
    std::vector<POIListCallback> released;
    {
        platform::DeferringMutex::Section section(this->lock());
        released = takeWaitingCallers(
            userInfo.optionalInt64(kPOITypeKey).value_or(0), userInfo.optionalString(kPOIQuadKeyKey).value_or(""));
    }
    // Dropped outside the lock: what a callback holds may be torn down with it.
}

// Takes no section of its own, so the lock must already be held, as both callers see to. Type and
// key must both match: with (1, "0231") and (2, "0231") waiting, taking type 1 leaves the second.
// Removing the entry along with its callback keeps anyone from being answered twice.
std::vector<FileSystemApplicationCache::POIListCallback> FileSystemApplicationCache::takeWaitingCallers(
    int64_t type, const std::string& quadKey)
{
    std::vector<POIListCallback> callbacks;
    std::erase_if(m_waitingPOIAnswers, [&](WaitingPOIAnswer& waiting) {
        if (waiting.type != type || waiting.quadKey != quadKey)
            return false;
        callbacks.push_back(std::move(waiting.callback));
        return true;
    });
    return callbacks;
}
