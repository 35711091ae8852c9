#pragma once

#include "app/images/ImageCacheListener.h"
#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CachedImage;
class ImageServerDatasource;

namespace platform {
class Timer;
}

// Named sets of pictures kept on disk and refreshed from the network. The sets, their refresh
// intervals and their pictures come from the resource "ImageCacheConfig.plist"; each picture is a
// data file with its archived `CachedImage` record beside it, under "ImageCache/<set>/" in the caches
// folder. Listeners of a set get the set's records and hear of every picture that arrives. Single
// pictures fetched by address go into the set "ImagesFromURL", whose records expire after a day.
//
// Files are read and written under the cache's lock; the listener table, the refresh timer and
// the downloads' answers live on the main thread. A record that cannot be read counts as missing:
// its picture is fetched again and the fresh record replaces it.
class ImageCache : public platform::Object {
    PLATFORM_OBJECT(ImageCache, platform::Object)
public:
    // User default: the version of the files' layout.
    static constexpr const char* kImageCacheVersionKey = "imageCacheVersion";
    static constexpr int64_t kImageCacheVersion = 1;

    static constexpr const char* kConfigResourceName = "ImageCacheConfig";
    // Keys of the configuration: a list of sets, each with its pictures.
    static constexpr const char* kSetNameKey = "SetName";
    static constexpr const char* kRefreshIntervalHoursKey = "RefreshIntervalHours";
    static constexpr const char* kImagesKey = "Images";
    static constexpr const char* kImageNameKey = "ImageName";
    static constexpr const char* kImageFormatTypeKey = "ImageFormatType";
    static constexpr const char* kImageURLKey = "ImageURL";
    static constexpr const char* kImageSortOrderKey = "ImageSortOrder";

    static constexpr const char* kCacheFolderName = "ImageCache";
    static constexpr const char* kImagesFromURLSetName = "ImagesFromURL";
    static constexpr const char* kCachedImageSuffix = ".cachedimage";
    static constexpr const char* kURLImageType = "imagedata";
    static constexpr double kRefreshInterval = 900;
    static constexpr double kURLImageLifetime = 86400;

    using Listener = std::shared_ptr<ImageCacheListener>;
    using Records = std::vector<std::shared_ptr<CachedImage>>;

    // The one cache, made (and started) on first use.
    static std::shared_ptr<ImageCache> sharedInstance();
    static void startService();

    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    void checkCacheVersion();
    void loadCacheConfig();
    // The refresh: pictures older than their set's interval, or missing, are fetched; records of
    // pictures fetched by address expire after a day (their data files stay).
    void updateCache(); // updateCache:

    void startListeningForImageSetListener(
        const std::string& setName, const Listener&); // startListeningForImageSet:listener:
    void stopListeningForImageSetListener(
        const std::string& setName, const Listener&); // stopListeningForImageSet:listener:
    // Hands the set's records on disk to its listeners and fetches the pictures that are not.
    void requestImageSet(const std::string& setName); // requestImageSet:

    // Answers the caller's `imageRetrievedForURL` at once when the picture is on disk, else when it
    // has arrived.
    void cachedImageForURLDelegate(const std::string& url, const Listener&); // cachedImageForURL:delegate:
    bool imageIsCachedForURL(const std::string& url); // imageIsCachedForURL:
    // "<hash>d": the file name of a picture fetched by address, stable across launches.
    static std::string fileNameForURL(const std::string& url);

    std::optional<platform::Value::Array> imagesInSet(const std::string& setName) const; // imagesInSet:
    // The same pictures, each once.
    std::optional<platform::Value::Array> availableImagesInSet(
        const std::string& setName) const; // availableImagesInSet:
    std::optional<platform::Value> imageConfigDataForNameInSet(
        const std::string& imageName, const std::string& setName) const; // imageConfigDataForName:inSet:

    // Files. Names from the configuration and addresses are made safe; nothing when a name cannot be.
    std::filesystem::path filePathForCache() const;
    std::optional<std::filesystem::path> filePathForSet(const std::string& setName) const; // filePathForSet:
    // The record file of a picture.
    std::optional<std::filesystem::path> filePathForImageInSet(
        const std::string& imageName, const std::string& setName) const; // filePathForImage:inSet:
    std::optional<std::filesystem::path> filePathForImageWithFileName(
        const std::string& fileName) const; // filePathForImageWithFileName:
    // The data file of a picture; its set's folder is made when missing.
    std::optional<std::filesystem::path> filePathForImageDataInSetImageType(const std::string& imageName,
        const std::string& setName, const std::string& imageType); // filePathForImageData:inSet:imageType:
    bool cacheFileExistsForPath(const std::filesystem::path&) const; // cacheFileExistsForPath:
    std::vector<std::string> pathsInSetForCacheFilesWithSuffix(
        const std::string& setName, const std::string& suffix) const; // pathsInSet:forCacheFilesWithSuffix:
    std::vector<std::string> pathsInCache() const;
    void removeCacheFile(const std::filesystem::path&); // removeCacheFile:
    // Nothing for a missing or damaged record.
    std::shared_ptr<CachedImage> createImageFromDataInCachePath(
        const std::filesystem::path&) const; // createImageFromDataInCachePath:
    bool createOrReplaceImageFileForImageNameInSetWithData(const std::string& imageName, const std::string& setName,
        const platform::Value::Data&); // createOrReplaceImageFileForImageName:inSet:withData:

    void requestImageFromDatasourceWithNameImageTypeImageURLStringInSetDelegate(const std::string& imageName,
        const std::string& imageType, const std::string& url, const std::string& setName,
        const Listener& delegate); // requestImageFromDatasourceWithName:imageType:imageURLString:inSet:delegate:
    void storeImage(const std::shared_ptr<CachedImage>&); // storeImage:
    // A result without a set or a data file is a failed download: nothing is stored or told.
    void imageReceivedFromDatasource(
        const platform::Value& result, const Listener& delegate); // imageReceivedFromDatasource:
    // Empties every folder of the cache; the folders themselves stay.
    void destroyCache();

    void notifyListenersForImageUpdate(const std::shared_ptr<CachedImage>&); // notifyListenersForImageUpdate:
    void notifyListenersForSetUpdateWithSetName(
        const Records&, const std::string& setName); // notifyListenersForSetUpdate:withSetName:

    const std::shared_ptr<ImageServerDatasource>& datasource() const { return m_datasource; }

private:
    ImageCache();
    // The work of `init` that needs the cache to be shared already.
    void start();
    std::optional<platform::Value::Array> setConfiguration(const std::string& setName) const;
    bool ensureFolder(const std::filesystem::path&, bool withParents, const char* failureText);
    std::shared_ptr<CachedImage> recordForImageInSet(const std::string& imageName, const std::string& setName) const;
    std::vector<Listener> listenersForSet(const std::string& setName) const;

    mutable std::recursive_mutex m_lock;
    std::map<std::string, std::vector<Listener>> m_listeners;
    std::shared_ptr<platform::Timer> m_refreshTimer;
    platform::Value::Array m_imageConfig;
    std::shared_ptr<ImageServerDatasource> m_datasource;
};
