#pragma once

#include "app/features/storms/HurricaneImageCacheDelegate.h"
#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ImageServerDatasource;
class NRVCachedImage;
class NRVTropicalNews;
class TropicalStormCacheContainer;
namespace platform {
class Timer;
}

// Keeps the Storm Desk's data on disk and hands it to one delegate: the fixed tropical images of
// the resource list "StormDeskImages" (satellite pictures, sea-surface maps, more-information
// maps, loops), the maps of each active storm, the active-storm list and the tropical news
// bulletin. It fetches what is missing or stale through its own image-server client and the
// shared weather-data client, stores every result as a keyed archive in "SDImageCache" in the
// caches folder, and checks its files every 300 s.
//
// All entry points run on the main thread. Every delegate call is handed to the main queue and
// reads the delegate when it runs; a delegate gone by then hears nothing.
//
// Files are written atomically. A file that cannot be read or decoded counts as stale: it is
// deleted and its data asked for again. Storm ids and image names become file names only through
// the platform's safe-file-name rule, and every path stays inside the cache folder.
//
// One instance of this class and its subclass together: `create` answers nothing while one exists.
class HurricaneImageCache : public platform::Object {
    PLATFORM_OBJECT(HurricaneImageCache, platform::Object)
public:
    using Storms = HurricaneImageCacheDelegate::Storms;
    using Images = std::vector<std::shared_ptr<NRVCachedImage>>;

    static constexpr const char* kCacheFolderName = "SDImageCache";
    static constexpr const char* kFrameSuffix = ".sdimage";
    static constexpr const char* kActiveStormImageSuffix = ".sdactiveimage";
    static constexpr const char* kActiveStormsFileName = "SDActiveStorms.sddata";
    static constexpr const char* kTropicalNewsFileName = "TropicalNews.archive";
    static constexpr const char* kImageListResourceName = "StormDeskImages";
    static constexpr const char* kFrameStampFormat = "MMddHHmmss";
    static constexpr double kValidationInterval = 300;
    static constexpr double kDefaultStaleAge = 3600;
    // The image type of every active-storm map.
    static constexpr int32_t kActiveStormImageType = 3;
    static constexpr const char* kTestStormId = "EP022011";
    static constexpr const char* kTestStormName = "BEATRIZ";

    // The resource list's keys.
    static constexpr const char* kImageNameKey = "ImageName";
    static constexpr const char* kImageURLKey = "ImageURL";
    static constexpr const char* kImageTypeKey = "ImageType";
    static constexpr const char* kLoopTimeIntervalKey = "LoopTimeInterval";
    static constexpr const char* kMaxLoopKey = "MaxLoop";

    // Makes the cache and runs its start: the image-server client, the 300 s validation timer on
    // the main run loop, the resource list, a prefetch of every listed image and a first
    // validation. Nothing while an instance of this class or a subclass exists.
    template <typename T> static std::shared_ptr<T> create()
    {
        if (!claimInstance())
            return nullptr;
        auto cache = std::make_shared<T>();
        cache->m_holdsInstanceClaim = true;
        cache->start();
        return cache;
    }

    HurricaneImageCache();
    ~HurricaneImageCache() override;

    std::shared_ptr<HurricaneImageCacheDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<HurricaneImageCacheDelegate> delegate) { m_delegate = std::move(delegate); }
    bool isTestModeActive() const { return m_testMode; }
    void setTestMode(bool testMode) { m_testMode = testMode; } // setTestMode:
    const std::optional<platform::Value::Array>& images() const { return m_images; }
    void setImages(std::optional<platform::Value::Array> images) { m_images = std::move(images); } // setImages:
    const std::shared_ptr<ImageServerDatasource>& imageDatasource() const { return m_imageDatasource; }
    void setImageDatasource(std::shared_ptr<ImageServerDatasource> datasource) // setImageDatasource:
    {
        m_imageDatasource = std::move(datasource);
    }

    // The names of the listed images of a type (0 satellite, 1 more information, 2 sea surface),
    // in list order; empty for any other type.
    std::vector<std::string> availableImagesForType(int type) const; // availableImagesForType:
    std::vector<std::string> availableSatelliteImages() const { return availableImagesForType(0); }
    std::vector<std::string> availableMoreInfoImages() const { return availableImagesForType(1); }
    std::vector<std::string> availableSeaSurfaceImages() const { return availableImagesForType(2); }
    // "Satellite" 0, "Info" 1, "Sea Surface" 2, "Loop" 3, anything else 1.
    static int imageTypeFromStringType(const std::string&); // imageTypeFromStringType:

    // Fixed images.
    void prefetchMoreImages();
    void prefetchImageWithName(const std::string& name); // prefetchImageWithName:
    void cachedImageWithName(const std::string& name); // cachedImageWithName:
    Images cachedImagesForLoopWithName(const std::string& name); // cachedImagesForLoopWithName:

    // Active storms and the news bulletin.
    void requestActiveStormData();
    void cachedActiveStormImageWithStormIdCachedImageType(
        const std::string& stormId, int32_t kind); // cachedActiveStormImageWithStormId:cachedImageType:
    void allCachedActiveStormImagesWithStormId(const std::string& stormId); // allCachedActiveStormImagesWithStormId:
    void requestTropicalNews();
    void validateCacheContents();
    void cancelAllCacheRequests();

    // Answers of the clients, each matched to its request.
    void imageReceivedFromDatasourceWithInfo(const platform::Value& info, const std::string& imageName,
        int32_t imageType); // imageReceivedFromDatasourceWithInfo:
    void activeStormImageReceivedFromDatasourceWithInfo(const platform::Value& info, const std::string& stormId,
        int32_t kind); // activeStormImageReceivedFromDatasourceWithInfo:
    void receivedTropicalStormData(const std::shared_ptr<TropicalStormCacheContainer>&); // receivedTropicalStormData:
    void receivedTropicalNewsData(const std::shared_ptr<NRVTropicalNews>&); // receivedTropicalNewsData:

    // Files of the cache folder.
    std::filesystem::path cacheFolder() const;
    // Nothing for a name that would leave the folder.
    std::optional<std::filesystem::path> cachesPathURLWithFileName(
        const std::string& name) const; // cachesPathURLWithFileName:
    // The newest frame of the image: the last name, in ascending order, of the form "<image
    // name>_<ten digits>.sdimage".
    std::optional<std::string> fileNameForImageName(const std::string& name) const; // fileNameForImageName:
    std::string nextFileNameForImageName(const std::string& name) const; // nextFileNameForImageName:
    std::string fileNameforActiveStormIdImageType(
        const std::string& stormId, int32_t kind) const; // fileNameforActiveStormId:imageType:
    // Writes atomically, creating the folder when missing; failures are logged.
    bool createOrReplaceFileWithData(
        const std::filesystem::path&, const platform::Value::Data&); // createOrReplaceFile:withData:
    void removeCacheFile(const std::filesystem::path&); // removeCacheFile:
    bool cacheFileExistsForPath(const std::filesystem::path&) const; // cacheFileExistsForPath:
    std::shared_ptr<NRVCachedImage> createCachedImageFromDataInCachePath(
        const std::filesystem::path&) const; // createCachedImageFromDataInCachePath:
    std::shared_ptr<TropicalStormCacheContainer> createCachedStormDataFromCacheData(
        const std::filesystem::path&) const; // createCachedStormDataFromCacheData:
    std::shared_ptr<NRVTropicalNews> createCachedTropicalNewsFromCacheData(
        const std::filesystem::path&) const; // createCachedTropicalNewsFromCacheData:
    std::vector<std::string> pathsForCurrentCacheFilesWithSuffix(
        const std::string&) const; // pathsForCurrentCacheFilesWithSuffix:
    std::vector<std::string> pathsForCurrentCacheFilesWithPrefix(
        const std::string&) const; // pathsForCurrentCacheFilesWithPrefix:

    // A new, empty record of the kind the cache stores; the base raises the abstract-class exception.
    virtual std::shared_ptr<NRVCachedImage> newCachedImage() const;

private:
    static bool claimInstance();
    void start();
    void loadImageList();
    // The fixed image's newest frame, or a request for it; `delivers` hands a fresh frame over.
    void lookUpImage(const std::string& name, bool delivers);
    void requestImageEntries(const std::string& name, bool firstOnly);
    void requestStormList();
    // One request for the bulletin to the image-server client.
    void askForTropicalNews();
    std::optional<platform::Value> entryNamed(const std::string& name) const;
    void deliver(std::function<void(HurricaneImageCacheDelegate&)>);
    void deliverImage(std::shared_ptr<NRVCachedImage>);
    void writeArchive(const std::shared_ptr<platform::Object>&, const std::string& fileName);
    // The names in the cache folder that match, in ascending order.
    std::vector<std::string> cacheFileNamesMatching(const std::function<bool(const std::string&)>&) const;

    mutable std::recursive_mutex m_lock;
    std::shared_ptr<platform::Timer> m_cacheValidationTimer;
    std::shared_ptr<ImageServerDatasource> m_imageDatasource;
    std::optional<platform::Value::Array> m_images;
    std::weak_ptr<HurricaneImageCacheDelegate> m_delegate;
    bool m_testMode { false };
    bool m_holdsInstanceClaim { false };
};
