/*
 * Keeps pictures on disk in one folder per set and tells listeners when they arrive. The sets come
 * from a property list among the resources; pictures asked for by address share a set of their
 * own. A request first looks for an archived record and otherwise has the datasource download the
 * bytes to a file, after which a new record is written and announced. File work is guarded by one
 * lock, while the listener lists are touched only on the main queue. A timer repeats the refresh,
 * which fetches outdated set pictures and drops old records of pictures by address.
 */
#include "app/images/ImageCache.h"

#include "app/datasource/ImageServerDatasource.h"
#include "app/images/CachedImage.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/base/StableHash.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/PropertyList.h"

#include <algorithm>

namespace {

using Value = platform::Value;

std::shared_ptr<platform::FileManager> fileManager() { return platform::FileManager::defaultManager(); }

} // namespace

// start() takes a weak pointer to the cache, so it runs once a shared pointer owns the object and
// not from the constructor.
std::shared_ptr<ImageCache> ImageCache::sharedInstance()
{
    return platform::singletonMadeOnce<ImageCache>([] {
        auto cache = std::shared_ptr<ImageCache>(new ImageCache);
        cache->start();
        return cache;
    });
}

// Called for its effect alone: making the shared instance starts the timer and the first refresh.
void ImageCache::startService() { sharedInstance(); }

ImageCache::ImageCache() = default;

ImageCache::~ImageCache()
{
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
}

// The version check comes first, so that no record of another cache version is read. The
// datasource and the configuration must both be in place before updateCache(), which uses them at
// once.
void ImageCache::start()
{
    checkCacheVersion();
    // The timer holds the cache only weakly, so it does not keep it alive and does nothing once it
    // is gone.
    std::weak_ptr<ImageCache> weakThis = weakAs<ImageCache>();
    m_refreshTimer = platform::Timer::scheduledTimer(kRefreshInterval, true, [weakThis](platform::Timer&) {
        if (auto self = weakThis.lock())
            self->updateCache();
    });
    m_datasource = ImageServerDatasource::create();
    loadCacheConfig();
    updateCache();
}

void ImageCache::checkCacheVersion()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults->integerForKey(kImageCacheVersionKey) == kImageCacheVersion)
        return;
    // The new version is stored only after the clearing. If the app stops in between, the old
    // number is still there and the next start clears again.
    destroyCache();
    defaults->setIntegerForKey(kImageCacheVersion, kImageCacheVersionKey);
}

void ImageCache::loadCacheConfig()
{
    // Cleared first, so a failed load leaves no sets instead of old ones. Each step below yields
    // nothing if the one before it did, and a single check at the end covers them all.
    m_imageConfig.clear();
    auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
    auto path = bundle ? bundle->pathForResourceOfType(kConfigResourceName, "plist") : std::nullopt;
    auto bytes = path ? fileManager()->contentsAtPath(*path) : std::nullopt;
    auto configuration = bytes ? platform::PropertyList::parse(*bytes) : std::nullopt;
    if (!configuration || !configuration->isArray()) {
        platform::logFormat(
            "image cache: no readable %@.plist among the resources; no image sets", kConfigResourceName);
        return;
    }
    m_imageConfig = *configuration->array();
}

// Configuration.

std::optional<Value::Array> ImageCache::setConfiguration(const std::string& setName) const
{
    // The first set with the name decides, even if it has no list of images; later sets of that
    // name are not looked at. An entry without a name matches nothing.
    for (auto& set : m_imageConfig) {
        if (set.isDictionary() && set.optionalString(kSetNameKey) == setName)
            return set.optionalArray(kImagesKey);
    }
    return std::nullopt;
}

std::optional<Value::Array> ImageCache::imagesInSet(const std::string& setName) const
{
    return setConfiguration(setName);
}

// Drops repeated entries and keeps the first of each in its place, so A, B, A becomes A, B. Whole
// entries are compared: two with the same name but different addresses both stay.
std::optional<Value::Array> ImageCache::availableImagesInSet(const std::string& setName) const
{
    auto images = imagesInSet(setName);
    if (!images)
        return std::nullopt;
    Value::Array unique;
    for (auto& image : *images) {
        if (std::find(unique.begin(), unique.end(), image) == unique.end())
            unique.push_back(image);
    }
    return unique;
}

// Returns the first entry with the name, so of two entries with the same name the later one has no
// effect here.
std::optional<Value> ImageCache::imageConfigDataForNameInSet(
    const std::string& imageName, const std::string& setName) const
{
    auto images = imagesInSet(setName);
    if (!images)
        return std::nullopt;
    for (auto& image : *images) {
        if (image.isDictionary() && image.optionalString(kImageNameKey) == imageName)
            return image;
    }
    return std::nullopt;
}

// Files.

std::filesystem::path ImageCache::filePathForCache() const { return platform::Sandbox::caches() / kCacheFolderName; }

// Gives nothing when the name makes no acceptable path inside the cache folder. Callers have to
// check this before they touch a file.
std::optional<std::filesystem::path> ImageCache::filePathForSet(const std::string& setName) const
{
    return platform::safePathInFolder(filePathForCache(), setName);
}

// This is the path of the archived record. The picture's bytes lie in the same folder under the
// image name and its type.
std::optional<std::filesystem::path> ImageCache::filePathForImageInSet(
    const std::string& imageName, const std::string& setName) const
{
    auto folder = filePathForSet(setName);
    return folder ? platform::safePathInFolder(*folder, imageName + kCachedImageSuffix) : std::nullopt;
}

std::optional<std::filesystem::path> ImageCache::filePathForImageWithFileName(const std::string& fileName) const
{
    auto folder = filePathForSet(kImagesFromURLSetName);
    return folder ? platform::safePathInFolder(*folder, fileName) : std::nullopt;
}

// An ordinary file in the folder's place does not count as existing, so creation is tried and its
// failure logged. The failure text needs one %@ for the folder.
bool ImageCache::ensureFolder(const std::filesystem::path& folder, bool withParents, const char* failureText)
{
    bool isDirectory = false;
    if (fileManager()->fileExistsAtPathIsDirectory(folder, &isDirectory) && isDirectory)
        return true;
    platform::FileError error;
    if (fileManager()->createDirectoryAtPathWithIntermediateDirectories(folder, withParents, &error))
        return true;
    platform::logFormat(failureText, folder.string());
    return false;
}

std::optional<std::filesystem::path> ImageCache::filePathForImageDataInSetImageType(
    const std::string& imageName, const std::string& setName, const std::string& imageType)
{
    std::lock_guard lock(m_lock);
    auto folder = filePathForSet(setName);
    if (!folder)
        return std::nullopt;
    // The folder is made here, parents included, because the download writes its file before
    // storeImage() runs, and on a first start not even the cache folder need exist.
    ensureFolder(*folder, true, "could not create image cache set folder: %@");
    // The dot is always added: "map" with type "png" gives "map.png", and with an empty type
    // "map.".
    return platform::safePathInFolder(*folder, imageName + "." + imageType);
}

// The lock is released on return, so the file may be gone by the time it is read.
// createImageFromDataInCachePath() answers that with null.
bool ImageCache::cacheFileExistsForPath(const std::filesystem::path& path) const
{
    std::lock_guard lock(m_lock);
    return fileManager()->isReadableFileAtPath(path);
}

// Returns bare file names, not whole paths, so the caller has to put the set's folder in front. A
// folder that cannot be listed gives an empty result.
std::vector<std::string> ImageCache::pathsInSetForCacheFilesWithSuffix(
    const std::string& setName, const std::string& suffix) const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> names;
    auto folder = filePathForSet(setName);
    auto contents = folder ? fileManager()->contentsOfDirectoryAtPath(*folder) : std::nullopt;
    for (auto& name : contents.value_or(std::vector<std::string>())) {
        if (name.ends_with(suffix))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> ImageCache::pathsInCache() const
{
    std::lock_guard lock(m_lock);
    return fileManager()->contentsOfDirectoryAtPath(filePathForCache()).value_or(std::vector<std::string>());
}

// A failure is only logged, so callers cannot tell whether the file is gone.
void ImageCache::removeCacheFile(const std::filesystem::path& path)
{
    std::lock_guard lock(m_lock);
    platform::FileError error;
    if (!fileManager()->removeItemAtPath(path, &error))
        platform::logFormat("could not remove cache file for to URL: %@ error: %@ (%@)", path.string(),
            error.description, "NSCocoaErrorDomain");
}

std::shared_ptr<CachedImage> ImageCache::createImageFromDataInCachePath(const std::filesystem::path& path) const
{
    std::lock_guard lock(m_lock);
    auto bytes = fileManager()->contentsAtPath(path);
    if (!bytes)
        return nullptr;
    return platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<CachedImage>(*bytes);
}

// The set's folder must already exist; storeImage() sees to that. Writing atomically keeps a
// half-written record from replacing a good one.
bool ImageCache::createOrReplaceImageFileForImageNameInSetWithData(
    const std::string& imageName, const std::string& setName, const Value::Data& data)
{
    std::lock_guard lock(m_lock);
    auto path = filePathForImageInSet(imageName, setName);
    if (!path)
        return false;
    platform::FileError error;
    if (fileManager()->writeDataToPathAtomically(data, *path, true, &error))
        return true;
    platform::logFormat("could not write image cache file to: %@ error: %@ (%@)", path->string(), error.description,
        "NSCocoaErrorDomain");
    return false;
}

// Null stands both for a picture never stored and for a record that cannot be read. Callers treat
// the two alike and download the picture again.
std::shared_ptr<CachedImage> ImageCache::recordForImageInSet(
    const std::string& imageName, const std::string& setName) const
{
    auto path = filePathForImageInSet(imageName, setName);
    return path && cacheFileExistsForPath(*path) ? createImageFromDataInCachePath(*path) : nullptr;
}

// Empties the folders but leaves them standing, and goes on after a file that cannot be removed.
// pathsInCache() takes the same lock again on this thread, so the lock has to be a recursive one.
void ImageCache::destroyCache()
{
    std::lock_guard lock(m_lock);
    auto cache = filePathForCache();
    for (auto& name : pathsInCache()) {
        auto folder = cache / name;
        for (auto& entry : fileManager()->contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string>())) {
            platform::FileError error;
            if (!fileManager()->removeItemAtPath(folder / entry, &error))
                platform::logFormat(
                    "removing file at path: %@ had error: %@", (folder / entry).string(), error.description);
        }
    }
}

// Refresh.

void ImageCache::updateCache()
{
    for (auto& set : m_imageConfig) {
        auto setName = set.isDictionary() ? set.optionalString(kSetNameKey) : std::nullopt;
        if (!setName)
            continue;
        // Hours become seconds: 6 gives 21600. Without a value the interval is 0, and since an age
        // is never below 0, the picture is fetched on every refresh.
        double interval = static_cast<double>(set.optionalInt64(kRefreshIntervalHoursKey).value_or(0)) * 3600;
        for (auto& image : set.optionalArray(kImagesKey).value_or(Value::Array())) {
            auto name = image.isDictionary() ? image.optionalString(kImageNameKey) : std::nullopt;
            auto url = image.isDictionary() ? image.optionalString(kImageURLKey) : std::nullopt;
            if (!name || !url)
                continue;
            auto record = recordForImageInSet(*name, *setName);
            if (record && record->age() < interval)
                continue;
            // No delegate is passed, because listeners of the set hear of the new picture through
            // storeImage().
            requestImageFromDatasourceWithNameImageTypeImageURLStringInSetDelegate(
                *name, image.optionalString(kImageFormatTypeKey).value_or(""), *url, *setName, nullptr);
        }
    }
    auto folder = filePathForSet(kImagesFromURLSetName);
    if (!folder)
        return;
    // Pictures by address have no configured interval and are not fetched again here. Once their
    // record reaches the lifetime it is removed, and the next request for that address downloads
    // the picture anew.
    for (auto& name : pathsInSetForCacheFilesWithSuffix(kImagesFromURLSetName, kCachedImageSuffix)) {
        auto path = *folder / name;
        if (!cacheFileExistsForPath(path))
            continue;
        auto record = createImageFromDataInCachePath(path);
        if (record && record->age() >= kURLImageLifetime)
            removeCacheFile(path);
    }
}

// Listeners.

void ImageCache::startListeningForImageSetListener(const std::string& setName, const Listener& listener)
{
    if (setName.empty() || !listener)
        return;
    // The work moves to the main queue, where the listener lists are used without a lock. The
    // block holds the cache and the listener strongly until it has run.
    auto self = sharedAs<ImageCache>();
    platform::DispatchQueue::main()->async([self, setName, listener] {
        auto& listeners = self->m_listeners[setName];
        // A listener is entered once however often it asks, but each call requests the set again,
        // so it also receives the current pictures again. The list keeps the listener alive until
        // it is taken out.
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
        self->requestImageSet(setName);
    });
}

void ImageCache::stopListeningForImageSetListener(const std::string& setName, const Listener& listener)
{
    if (setName.empty() || !listener)
        return;
    // Uses the same queue as the start, so a stop called after a start on the same thread also
    // takes effect after it.
    auto self = sharedAs<ImageCache>();
    platform::DispatchQueue::main()->async([self, setName, listener] {
        auto found = self->m_listeners.find(setName);
        if (found != self->m_listeners.end())
            std::erase(found->second, listener);
    });
}

std::vector<ImageCache::Listener> ImageCache::listenersForSet(const std::string& setName) const
{
    // Looks the set up without adding an empty entry, and returns a copy, so a loop over the
    // result does not depend on later changes to the list.
    auto found = m_listeners.find(setName);
    return found == m_listeners.end() ? std::vector<Listener>() : found->second;
}

void ImageCache::requestImageSet(const std::string& setName)
{
    // Stored pictures are reported together, whatever their age; outdated ones are left to
    // updateCache(). Missing ones are requested and announced one by one as they arrive, so the
    // first report may be partial or empty.
    Records records;
    for (auto& image : imagesInSet(setName).value_or(Value::Array())) {
        auto name = image.isDictionary() ? image.optionalString(kImageNameKey) : std::nullopt;
        if (!name)
            continue;
        if (auto record = recordForImageInSet(*name, setName)) {
            records.push_back(std::move(record));
            continue;
        }
        if (auto url = image.optionalString(kImageURLKey))
            requestImageFromDatasourceWithNameImageTypeImageURLStringInSetDelegate(
                *name, image.optionalString(kImageFormatTypeKey).value_or(""), *url, setName, nullptr);
    }
    // The highest sort order comes first, so 1, 3, 2 becomes 3, 2, 1. The sort is stable, so equal
    // orders keep the order of the configuration.
    std::stable_sort(records.begin(), records.end(),
        [](auto& first, auto& second) { return first->sortOrder() > second->sortOrder(); });
    notifyListenersForSetUpdateWithSetName(records, setName);
}

// Moves to the main queue whatever thread stored the record. Each listener gets the picture first
// and then the word that its set has changed.
void ImageCache::notifyListenersForImageUpdate(const std::shared_ptr<CachedImage>& record)
{
    auto self = sharedAs<ImageCache>();
    platform::DispatchQueue::main()->async([self, record] {
        auto setName = record->setName();
        for (auto& listener : self->listenersForSet(setName)) {
            listener->imageRetrievedInSet(record, setName);
            listener->imageSetUpdated(setName);
        }
    });
}

void ImageCache::notifyListenersForSetUpdateWithSetName(const Records& records, const std::string& setName)
{
    auto self = sharedAs<ImageCache>();
    // The records are captured by copy, because the caller's list is gone by the time the block
    // runs.
    platform::DispatchQueue::main()->async([self, records, setName] {
        for (auto& listener : self->listenersForSet(setName))
            listener->imageSetRetrieved(records);
    });
}

// Pictures by address.

std::string ImageCache::fileNameForURL(const std::string& url)
{
    // Turns the address into digits, so none of its slashes or other signs reach the file name: a
    // hash of 42 gives "42d". The hash must be the same on every run, or records stored earlier
    // would not be found.
    return std::to_string(platform::stableHash(url)) + "d";
}

// Looks only for the record file; neither its age nor the picture's data file is checked.
bool ImageCache::imageIsCachedForURL(const std::string& url)
{
    if (url.empty())
        return false;
    auto path = filePathForImageInSet(fileNameForURL(url), kImagesFromURLSetName);
    return path && cacheFileExistsForPath(*path);
}

// A stored picture is handed over before this method returns, a downloaded one later on the main
// queue, so the caller must be ready for both. Without a delegate the call merely fills the cache.
void ImageCache::cachedImageForURLDelegate(const std::string& url, const Listener& delegate)
{
    if (url.empty())
        return;
    auto key = fileNameForURL(url);
    if (auto record = recordForImageInSet(key, kImagesFromURLSetName)) {
        if (delegate)
            delegate->imageRetrievedForURL(record);
        return;
    }
    requestImageFromDatasourceWithNameImageTypeImageURLStringInSetDelegate(
        key, kURLImageType, url, kImagesFromURLSetName, delegate);
}

// Downloads.

void ImageCache::requestImageFromDatasourceWithNameImageTypeImageURLStringInSetDelegate(const std::string& imageName,
    const std::string& imageType, const std::string& url, const std::string& setName, const Listener& delegate)
{
    // Besides giving the path, this call makes the folder the download will write to.
    auto path = filePathForImageDataInSetImageType(imageName, setName, imageType);
    if (!path) {
        platform::logFormat("image cache: no safe file for %@ in set %@", imageName, setName);
        return;
    }
    std::weak_ptr<ImageCache> weakThis = weakAs<ImageCache>();
    m_datasource->requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector(imageName,
        Value(imageType), url, setName, *path, delegate,
        [weakThis](const Value& result, const std::shared_ptr<void>& delegate) {
            // The delegate travels through the datasource as a void pointer. The cast back holds
            // because the pointer passed in above was a Listener. If the cache is gone by then,
            // the result is dropped.
            if (auto self = weakThis.lock())
                self->imageReceivedFromDatasource(result, std::static_pointer_cast<ImageCacheListener>(delegate));
        });
}

void ImageCache::imageReceivedFromDatasource(const Value& result, const Listener& delegate)
{
    auto name = result.optionalString(ImageServerDatasource::kImageNameKey);
    auto setName = result.optionalString(ImageServerDatasource::kImageSetNameKey);
    auto path = result.optionalString(ImageServerDatasource::kImageDataDestinationURL);
    // Without a name, a set and a path no record can be filed, so the result is dropped and the
    // delegate is not called.
    if (!name || !setName || !path)
        return;
    // A new record is dated now, so the refresh interval and the lifetime start again with each
    // download.
    auto record = std::make_shared<CachedImage>();
    record->setSetName(*setName);
    record->setImageName(*name);
    // A picture that is not in the configuration, or has no order there, gets sort order 0.
    auto configuration = imageConfigDataForNameInSet(*name, *setName);
    record->setSortOrder(configuration ? configuration->optionalInt64(kImageSortOrderKey).value_or(0) : 0);
    record->setStoredImageDataURL(*path);
    record->setImageURL(result.optionalString(ImageServerDatasource::kImageURLKey));
    record->setImageTypeString(result.optionalString(ImageServerDatasource::kImageTypeKey));
    // Stored before the delegate's call is queued, so the attempt to write the record is over when
    // the delegate hears of the picture.
    storeImage(record);
    if (delegate)
        platform::DispatchQueue::main()->async([delegate, record] { delegate->imageRetrievedForURL(record); });
}

void ImageCache::storeImage(const std::shared_ptr<CachedImage>& record)
{
    {
        // Held over both folders and the write, so other file work under this lock cannot come in
        // between. The cache folder is made first, since the set folder is then made without its
        // parents.
        std::lock_guard lock(m_lock);
        ensureFolder(filePathForCache(), false, "could not create image cache folder: %@");
        if (auto folder = filePathForSet(record->setName()))
            ensureFolder(*folder, false, "could not create image cache set folder: %@");
        if (auto data = platform::KeyedArchiver::archivedDataWithRootObject(record))
            createOrReplaceImageFileForImageNameInSetWithData(record->imageName(), record->setName(), *data);
    }
    // Comes after the lock is released. Pictures by address are left out, as their own delegate is
    // told by imageReceivedFromDatasource().
    if (record->setName() != kImagesFromURLSetName)
        notifyListenersForImageUpdate(record);
}
