#include "app/features/storms/HurricaneImageCache.h"

#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "app/datasource/ImageServerDatasource.h"
#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/features/storms/NRVCachedImage.h"
#include "app/images/PictureLimits.h"
#include "app/services/NRVMainBundle.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/DateFormatter.h"
#include "platform/net/URL.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Runs its action when it goes unless told the request it stands for was answered: the client let
// the request's completion go without calling it (the request never sent, cancelled, or the client
// gone), and whoever waits for the answer must still hear that none is coming.
class UnansweredRequest {
public:
    explicit UnansweredRequest(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    ~UnansweredRequest()
    {
        if (m_action)
            m_action();
    }
    UnansweredRequest(const UnansweredRequest&) = delete;
    UnansweredRequest& operator=(const UnansweredRequest&) = delete;
    void answered() { m_action = nullptr; }

private:
    std::function<void()> m_action;
};

std::mutex s_instanceLock;
bool s_hasInstance = false;

constexpr size_t kFrameStampLength = 10;
// The file operations report the system's error numbers.
constexpr const char* kFileErrorDomain = "NSPOSIXErrorDomain";

std::optional<platform::Value::Data> contentsOf(const fs::path& path)
{
    return platform::FileManager::defaultManager()->contentsAtPath(path);
}

template <typename T> std::shared_ptr<T> decodeFile(const fs::path& path)
{
    auto bytes = contentsOf(path);
    if (!bytes)
        return nullptr;
    return platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<T>(*bytes);
}

bool isFrameStamp(std::string_view text)
{
    return text.size() == kFrameStampLength
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool HurricaneImageCache::claimInstance()
{
    std::lock_guard lock(s_instanceLock);
    if (s_hasInstance)
        return false;
    s_hasInstance = true;
    return true;
}

HurricaneImageCache::HurricaneImageCache() = default;

HurricaneImageCache::~HurricaneImageCache()
{
    if (m_cacheValidationTimer)
        m_cacheValidationTimer->invalidate();
    {
        std::lock_guard lock(m_lock);
        if (m_imageDatasource)
            m_imageDatasource->cancelAllRequests();
    }
    if (m_holdsInstanceClaim) {
        std::lock_guard lock(s_instanceLock);
        s_hasInstance = false;
    }
}

void HurricaneImageCache::start()
{
    m_imageDatasource = ImageServerDatasource::create();
    std::weak_ptr<HurricaneImageCache> weakThis = weakAs<HurricaneImageCache>();
    m_cacheValidationTimer = platform::Timer::scheduledTimer(kValidationInterval, true, [weakThis](platform::Timer&) {
        if (auto self = weakThis.lock())
            self->validateCacheContents();
    });
    loadImageList();
    prefetchMoreImages();
    validateCacheContents();
}

void HurricaneImageCache::loadImageList()
{
    auto path = platform::Bundle::bundleWithPath(NRVMainBundle::folder())
                    ->pathForResourceOfType(kImageListResourceName, "plist");
    auto bytes = path ? contentsOf(*path) : std::nullopt;
    auto list = bytes ? platform::PropertyList::parse(*bytes) : std::nullopt;
    if (!list || !list->isArray()) {
        platform::logFormat("Unable to read the image list %@.plist", kImageListResourceName);
        m_images.reset();
        return;
    }
    m_images = *list->arrayValue();
}

std::shared_ptr<NRVCachedImage> HurricaneImageCache::newCachedImage() const
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "newCachedImage");
}

int HurricaneImageCache::imageTypeFromStringType(const std::string& type)
{
    if (type == "Satellite")
        return 0;
    if (type == "Sea Surface")
        return 2;
    if (type == "Loop")
        return 3;
    return 1;
}

std::vector<std::string> HurricaneImageCache::availableImagesForType(int type) const
{
    static const char* const names[] = { "Satellite", "Info", "Sea Surface" };
    std::vector<std::string> list;
    if (type < 0 || type > 2 || !m_images)
        return list;
    for (auto& entry : *m_images) {
        if (entry.optionalString(kImageTypeKey) == names[type])
            if (auto name = entry.optionalString(kImageNameKey))
                list.push_back(*name);
    }
    return list;
}

std::optional<platform::Value> HurricaneImageCache::entryNamed(const std::string& name) const
{
    if (!m_images)
        return std::nullopt;
    for (auto& entry : *m_images) {
        if (entry.optionalString(kImageNameKey) == name)
            return entry;
    }
    return std::nullopt;
}

// Delivery.

void HurricaneImageCache::deliver(std::function<void(HurricaneImageCacheDelegate&)> call)
{
    std::weak_ptr<HurricaneImageCache> weakThis = weakAs<HurricaneImageCache>();
    platform::DispatchQueue::main()->async([weakThis, call = std::move(call)] {
        auto self = weakThis.lock();
        auto delegate = self ? self->delegate() : nullptr;
        if (delegate)
            call(*delegate);
    });
}

void HurricaneImageCache::deliverImage(std::shared_ptr<NRVCachedImage> image)
{
    if (!delegate())
        return;
    deliver([image = std::move(image)](HurricaneImageCacheDelegate& delegate) { delegate.imageRetrieved(image); });
}

// Fixed images.

void HurricaneImageCache::prefetchMoreImages()
{
    if (!m_images)
        return;
    for (auto& entry : *m_images) {
        if (auto name = entry.optionalString(kImageNameKey))
            prefetchImageWithName(*name);
    }
}

void HurricaneImageCache::prefetchImageWithName(const std::string& name) { lookUpImage(name, false); }

void HurricaneImageCache::cachedImageWithName(const std::string& name) { lookUpImage(name, true); }

void HurricaneImageCache::lookUpImage(const std::string& name, bool delivers)
{
    std::shared_ptr<NRVCachedImage> frame;
    {
        std::lock_guard lock(m_lock);
        auto newest = fileNameForImageName(name);
        if (!newest) {
            requestImageEntries(name, true);
            return;
        }
        auto path = cachesPathURLWithFileName(*newest);
        frame = path ? createCachedImageFromDataInCachePath(*path) : nullptr;
        if (!frame) {
            // A frame that cannot be read counts as stale: it goes, and the image is fetched again.
            if (path)
                removeCacheFile(*path);
            requestImageEntries(name, true);
            return;
        }
    }
    if (frame->age() > frame->loopTimeInterval() && frame->maxLoop() > 1) {
        requestImageEntries(name, false);
        return;
    }
    if (delivers)
        deliverImage(frame);
}

void HurricaneImageCache::requestImageEntries(const std::string& name, bool firstOnly)
{
    if (!m_images || !m_imageDatasource)
        return;
    std::weak_ptr<HurricaneImageCache> weakThis = weakAs<HurricaneImageCache>();
    for (auto& entry : *m_images) {
        if (entry.optionalString(kImageNameKey) != name)
            continue;
        auto type = imageTypeFromStringType(entry.optionalString(kImageTypeKey).value_or(""));
        m_imageDatasource->imageWithURLStringImageNameImageTypeTargetSelector(entry.optionalString(kImageURLKey), name,
            static_cast<unsigned>(type), [weakThis, name, type](const platform::Value& info) {
                if (auto self = weakThis.lock())
                    self->imageReceivedFromDatasourceWithInfo(info, name, type);
            });
        if (firstOnly)
            return;
    }
}

void HurricaneImageCache::imageReceivedFromDatasourceWithInfo(
    const platform::Value& info, const std::string& imageName, int32_t imageType)
{
    std::shared_ptr<NRVCachedImage> image;
    {
        std::lock_guard lock(m_lock);
        image = newCachedImage();
        image->setTitle(info.optionalString(ImageServerDatasource::kImageNameKey).value_or(imageName));
        image->setImageData(info.optionalData(ImageServerDatasource::kImageDataKey));
        image->setImageType(info.optionalInt32(ImageServerDatasource::kImageTypeKey).value_or(imageType));
        auto entry = entryNamed(imageName);
        auto interval = entry ? entry->optionalInt32(kLoopTimeIntervalKey).value_or(0) : 0;
        auto frames = entry ? entry->optionalInt32(kMaxLoopKey).value_or(0) : 0;
        if (interval != 0 && frames != 0) {
            image->setStaleAge(static_cast<double>(interval) * frames);
            image->setMaxLoop(frames);
            image->setLoopTimeInterval(interval);
        } else {
            image->setStaleAge(kDefaultStaleAge);
            image->setMaxLoop(frames);
            image->setLoopTimeInterval(static_cast<int32_t>(kDefaultStaleAge));
        }
        if (image->imageData())
            writeArchive(image, nextFileNameForImageName(imageName));
    }
    deliverImage(image);
}

HurricaneImageCache::Images HurricaneImageCache::cachedImagesForLoopWithName(const std::string& name)
{
    std::lock_guard lock(m_lock);
    Images frames;
    for (auto& file : pathsForCurrentCacheFilesWithPrefix(platform::safeFileName(name))) {
        auto path = cachesPathURLWithFileName(file);
        if (auto frame = path ? createCachedImageFromDataInCachePath(*path) : nullptr)
            frames.push_back(frame);
    }
    return frames;
}

// Active storms.

void HurricaneImageCache::requestActiveStormData()
{
    if (m_testMode) {
        auto storm = std::make_shared<NRVTropicalStorm>();
        storm->setStormId(std::string(kTestStormId));
        storm->setStormName(std::string(kTestStormName));
        storm->setActive(true);
        auto container = std::make_shared<TropicalStormCacheContainer>();
        container->setActiveStormData({ storm });
        if (delegate())
            deliver([storms = container->activeStormData()](
                        HurricaneImageCacheDelegate& delegate) { delegate.activeStormDataUpdated(storms); });
        return;
    }
    std::shared_ptr<TropicalStormCacheContainer> stored;
    {
        std::lock_guard lock(m_lock);
        auto path = cachesPathURLWithFileName(kActiveStormsFileName);
        if (path && cacheFileExistsForPath(*path)) {
            if (!delegate())
                return;
            stored = createCachedStormDataFromCacheData(*path);
            if (!stored)
                removeCacheFile(*path);
        }
    }
    if (stored && !stored->isStale()) {
        deliver([storms = stored->activeStormData()](
                    HurricaneImageCacheDelegate& delegate) { delegate.activeStormDataUpdated(storms); });
        return;
    }
    requestStormList();
}

void HurricaneImageCache::requestStormList()
{
    std::weak_ptr<HurricaneImageCache> weakThis = weakAs<HurricaneImageCache>();
    // However the request ends, the page that waits for the list hears of it: a list, or none.
    auto unanswered = std::make_shared<UnansweredRequest>([weakThis] {
        if (auto self = weakThis.lock())
            self->deliver([](HurricaneImageCacheDelegate& delegate) { delegate.activeStormDataUpdated(std::nullopt); });
    });
    auto datasource = NRVDatasourceFactory::sharedInstance()->datasource();
    if (!datasource) {
        platform::log("[Hurricane Cache] no weather-data client to ask for the active storms");
        return;
    }
    datasource->currentTropicalStormDataWithCallbackObjectCallbackSelector(
        [weakThis, unanswered](const std::shared_ptr<TropicalStormCacheContainer>& container) {
            unanswered->answered();
            if (auto self = weakThis.lock())
                self->receivedTropicalStormData(container);
        });
}

void HurricaneImageCache::receivedTropicalStormData(const std::shared_ptr<TropicalStormCacheContainer>& container)
{
    if (!container) {
        deliver([](HurricaneImageCacheDelegate& delegate) { delegate.activeStormDataUpdated(std::nullopt); });
        return;
    }
    if (!container->dataReceiveError()) {
        std::lock_guard lock(m_lock);
        writeArchive(container, kActiveStormsFileName);
    }
    if (delegate())
        deliver([storms = container->activeStormData()](
                    HurricaneImageCacheDelegate& delegate) { delegate.activeStormDataUpdated(storms); });
}

void HurricaneImageCache::cachedActiveStormImageWithStormIdCachedImageType(const std::string& stormId, int32_t kind)
{
    if (!ImageServerDatasource::isValidStormId(stormId)) {
        // The client requests nothing for such an id; the page is told at once that there is no map.
        platform::logFormat("[Hurricane Cache] no map for the storm id %@", stormId);
        activeStormImageReceivedFromDatasourceWithInfo(platform::Value::makeDictionary(), stormId, kind);
        return;
    }
    std::shared_ptr<NRVCachedImage> stored;
    {
        std::lock_guard lock(m_lock);
        auto path = cachesPathURLWithFileName(fileNameforActiveStormIdImageType(stormId, kind));
        if (path && cacheFileExistsForPath(*path)) {
            stored = createCachedImageFromDataInCachePath(*path);
            if (!stored)
                removeCacheFile(*path);
        }
    }
    if (stored && !stored->isStale()) {
        deliverImage(stored);
        return;
    }
    if (!m_imageDatasource)
        return;
    std::weak_ptr<HurricaneImageCache> weakThis = weakAs<HurricaneImageCache>();
    m_imageDatasource->activeStormImageWithStormIdImageTypeTargetSelector(
        stormId, kind, [weakThis, stormId, kind](const platform::Value& info) {
            if (auto self = weakThis.lock())
                self->activeStormImageReceivedFromDatasourceWithInfo(info, stormId, kind);
        });
}

void HurricaneImageCache::allCachedActiveStormImagesWithStormId(const std::string& stormId)
{
    for (int32_t kind = 0; kind < ImageServerDatasource::kStormImageTypeCount; ++kind)
        cachedActiveStormImageWithStormIdCachedImageType(stormId, kind);
}

void HurricaneImageCache::activeStormImageReceivedFromDatasourceWithInfo(
    const platform::Value& info, const std::string& stormId, int32_t kind)
{
    std::shared_ptr<NRVCachedImage> image;
    {
        std::lock_guard lock(m_lock);
        image = newCachedImage();
        image->setStormId(info.optionalString(ImageServerDatasource::kImageIdKey).value_or(stormId));
        image->setImageType(kActiveStormImageType);
        image->setActiveStormType(kind);
        auto bytes = info.optionalData(ImageServerDatasource::kImageDataKey);
        if (!bytes) {
            image->setStaleAge(0);
        } else {
            image->setImageData(std::move(bytes));
            image->setStaleAge(kDefaultStaleAge);
            writeArchive(image, fileNameforActiveStormIdImageType(stormId, kind));
        }
    }
    deliverImage(image);
}

// The news bulletin.

void HurricaneImageCache::askForTropicalNews()
{
    std::lock_guard lock(m_lock);
    if (!m_imageDatasource)
        return;
    m_imageDatasource->requestActiveTropicalNewsWithTargetSelector(
        [weakThis = weakAs<HurricaneImageCache>()](const std::shared_ptr<NRVTropicalNews>& news) {
            if (auto self = weakThis.lock())
                self->receivedTropicalNewsData(news);
        });
}

void HurricaneImageCache::requestTropicalNews()
{
    auto path = cachesPathURLWithFileName(kTropicalNewsFileName);
    std::shared_ptr<NRVTropicalNews> stored;
    {
        std::lock_guard lock(m_lock);
        if (path && cacheFileExistsForPath(*path)) {
            auto listener = delegate();
            if (!listener || !listener->respondsToTropicalNewsUpdated())
                return;
            stored = createCachedTropicalNewsFromCacheData(*path);
            // An unreadable bulletin goes, and a new one is asked for. The removal may fail too (a
            // read-only folder), so the request is made here once rather than by starting over.
            if (!stored)
                removeCacheFile(*path);
        }
    }
    if (!stored) {
        askForTropicalNews();
        return;
    }
    deliver([stored](HurricaneImageCacheDelegate& delegate) {
        if (delegate.respondsToTropicalNewsUpdated())
            delegate.tropicalNewsUpdated(stored);
    });
}

void HurricaneImageCache::receivedTropicalNewsData(const std::shared_ptr<NRVTropicalNews>& news)
{
    if (!news)
        return;
    {
        std::lock_guard lock(m_lock);
        writeArchive(news, kTropicalNewsFileName);
    }
    auto listener = delegate();
    if (!listener || !listener->respondsToTropicalNewsUpdated())
        return;
    deliver([news](HurricaneImageCacheDelegate& delegate) {
        if (delegate.respondsToTropicalNewsUpdated())
            delegate.tropicalNewsUpdated(news);
    });
}

// Validation.

void HurricaneImageCache::validateCacheContents()
{
    bool asksForStorms = false;
    bool asksForNews = false;
    {
        std::lock_guard lock(m_lock);
        for (auto& name : pathsForCurrentCacheFilesWithSuffix(kFrameSuffix)) {
            auto path = cachesPathURLWithFileName(name);
            if (!path)
                continue;
            auto frame = createCachedImageFromDataInCachePath(*path);
            if (!frame || frame->isStale())
                removeCacheFile(*path);
        }
        auto stormsPath = cachesPathURLWithFileName(kActiveStormsFileName);
        if (stormsPath && cacheFileExistsForPath(*stormsPath)) {
            auto container = createCachedStormDataFromCacheData(*stormsPath);
            if (!container)
                removeCacheFile(*stormsPath);
            asksForStorms = !container || container->isStale();
        }
        auto newsPath = cachesPathURLWithFileName(kTropicalNewsFileName);
        if (newsPath && cacheFileExistsForPath(*newsPath)) {
            auto news = createCachedTropicalNewsFromCacheData(*newsPath);
            if (!news)
                removeCacheFile(*newsPath);
            asksForNews = !news || news->isStale();
        } else {
            asksForNews = true;
        }
    }
    if (asksForStorms)
        requestStormList();
    if (asksForNews)
        askForTropicalNews();
}

void HurricaneImageCache::cancelAllCacheRequests()
{
    std::lock_guard lock(m_lock);
    if (m_imageDatasource)
        m_imageDatasource->cancelAllRequests();
}

// Files.

fs::path HurricaneImageCache::cacheFolder() const { return platform::Sandbox::caches() / kCacheFolderName; }

std::optional<fs::path> HurricaneImageCache::cachesPathURLWithFileName(const std::string& name) const
{
    auto folder = cacheFolder();
    auto path = folder / name;
    if (name.empty() || name == "." || name == ".." || !platform::isPathInside(folder, path)
        || path.parent_path() != folder)
        return std::nullopt;
    return path;
}

std::optional<std::string> HurricaneImageCache::fileNameForImageName(const std::string& name) const
{
    auto prefix = platform::safeFileName(name) + "_";
    std::optional<std::string> newest;
    for (auto& file : pathsForCurrentCacheFilesWithPrefix(prefix)) {
        std::string_view rest(file);
        rest.remove_prefix(prefix.size());
        if (rest.size() == kFrameStampLength + std::string_view(kFrameSuffix).size() && rest.ends_with(kFrameSuffix)
            && isFrameStamp(rest.substr(0, kFrameStampLength)))
            newest = file;
    }
    return newest;
}

std::string HurricaneImageCache::nextFileNameForImageName(const std::string& name) const
{
    static const auto stamp = platform::DateFormatter::fixedFormat(kFrameStampFormat);
    auto formatter = stamp;
    formatter.setTimeZone(platform::TimeZone::device());
    return platform::safeFileName(name) + "_" + formatter.stringFromDate(platform::Date::now()) + kFrameSuffix;
}

std::string HurricaneImageCache::fileNameforActiveStormIdImageType(const std::string& stormId, int32_t kind) const
{
    return platform::safeFileName(stormId) + "-" + std::to_string(kind) + kActiveStormImageSuffix;
}

void HurricaneImageCache::writeArchive(const std::shared_ptr<platform::Object>& record, const std::string& fileName)
{
    auto path = cachesPathURLWithFileName(fileName);
    auto bytes = platform::KeyedArchiver::archivedDataWithRootObject(record);
    if (!path || !bytes) {
        platform::logFormat("[Hurricane Cache] could not archive %@", fileName);
        return;
    }
    createOrReplaceFileWithData(*path, *bytes);
}

bool HurricaneImageCache::createOrReplaceFileWithData(const fs::path& path, const platform::Value::Data& bytes)
{
    std::lock_guard lock(m_lock);
    auto files = platform::FileManager::defaultManager();
    platform::FileError error;
    if (!files->fileExistsAtPath(path.parent_path())
        && !files->createDirectoryAtPathWithIntermediateDirectories(path.parent_path(), false, &error))
        platform::logFormat("could not create SD Image cache directory: %@", error.description);
    if (!files->writeDataToPathAtomically(bytes, path, true, &error)) {
        platform::logFormat("[Hurricane Cache] could not write cache file for to URL: %@ error: %@ (%@)",
            platform::URL::fileURLWithPath(path).absoluteString(), error.description, kFileErrorDomain);
        return false;
    }
    return true;
}

void HurricaneImageCache::removeCacheFile(const fs::path& path)
{
    std::lock_guard lock(m_lock);
    platform::FileError error;
    if (!platform::FileManager::defaultManager()->removeItemAtPath(path, &error))
        platform::logFormat("could not remove cache file for to URL: %@ error: %@ (%@)",
            platform::URL::fileURLWithPath(path).absoluteString(), error.description, kFileErrorDomain);
}

bool HurricaneImageCache::cacheFileExistsForPath(const fs::path& path) const
{
    std::lock_guard lock(m_lock);
    return platform::FileManager::defaultManager()->fileExistsAtPath(path);
}

std::shared_ptr<NRVCachedImage> HurricaneImageCache::createCachedImageFromDataInCachePath(const fs::path& path) const
{
    std::lock_guard lock(m_lock);
    auto record = decodeFile<NRVCachedImage>(path);
    // A picture kept by an earlier run that is cut short or larger than a map would be refused at
    // every show: the record counts as unreadable, so it goes and the picture is fetched again.
    if (record && record->imageData() && !PictureLimits::isKeepable(*record->imageData(), PictureLimits::kWeatherMap))
        return nullptr;
    return record;
}

std::shared_ptr<TropicalStormCacheContainer> HurricaneImageCache::createCachedStormDataFromCacheData(
    const fs::path& path) const
{
    std::lock_guard lock(m_lock);
    return decodeFile<TropicalStormCacheContainer>(path);
}

std::shared_ptr<NRVTropicalNews> HurricaneImageCache::createCachedTropicalNewsFromCacheData(const fs::path& path) const
{
    std::lock_guard lock(m_lock);
    return decodeFile<NRVTropicalNews>(path);
}

std::vector<std::string> HurricaneImageCache::cacheFileNamesMatching(
    const std::function<bool(const std::string&)>& matches) const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> names;
    for (auto& name : platform::FileManager::defaultManager()
                          ->contentsOfDirectoryAtPath(cacheFolder())
                          .value_or(std::vector<std::string> {})) {
        if (matches(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> HurricaneImageCache::pathsForCurrentCacheFilesWithSuffix(const std::string& suffix) const
{
    return cacheFileNamesMatching([&suffix](const std::string& name) { return name.ends_with(suffix); });
}

std::vector<std::string> HurricaneImageCache::pathsForCurrentCacheFilesWithPrefix(const std::string& prefix) const
{
    return cacheFileNamesMatching([&prefix](const std::string& name) { return name.starts_with(prefix); });
}
