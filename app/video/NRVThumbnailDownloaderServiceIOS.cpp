/*
 * Fetches a thumbnail picture on a global-queue worker, checks it and stores its bytes in the
 * caches folder. The worker blocks on a semaphore until the HTTP answer arrives, then decodes the
 * picture, derives the file's path from the address, prepares the folder and writes the file. The
 * completion, if there is one, is called once, on that worker, with the picture and the path
 * written.
 */
#include "app/video/NRVThumbnailDownloaderServiceIOS.h"

#include "app/images/PictureLimits.h"
#include "platform/base/Log.h"
#include "platform/base/SHA256.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/SecretMasking.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Semaphore.h"

#include <algorithm>
#include <cctype>

namespace {

// Counted without the dot; a longer extension is left out of the file name, not shortened.
constexpr size_t kMaximumExtensionLength = 8;

// The body of a successful answer, fetched while this global-queue worker waits.
std::optional<platform::Value::Data> fetchSynchronously(const platform::URL& url)
{
    platform::HTTPRequest request(url);
    request.setTimeoutInterval(NRVThumbnailDownloaderServiceIOS::kTimeout);
    request.setPriority(platform::HTTPRequest::Priority::Low);
    auto finished = std::make_shared<platform::Semaphore>(0);
    // Shared with the callback, so an answer that comes after the wait has given up still has
    // somewhere to go.
    auto result = std::make_shared<std::optional<platform::HTTPResult>>();
    platform::HTTPClient::shared()->send(
        std::move(request),
        [finished, result](const platform::HTTPResult& answer) {
            *result = answer;
            // Signalled only after the result is stored, since the waiting worker reads it as soon
            // as it wakes.
            finished->signal();
        },
        platform::DispatchQueue::createSerial("NRVThumbnailDownloaderServiceIOS.fetch"));
    // Five seconds beyond the request's own timeout, so that the request normally reports its
    // failure before the wait ends.
    if (!finished->wait(NRVThumbnailDownloaderServiceIOS::kTimeout + 5) || !*result || !(*result)->isSuccessful())
        return std::nullopt;
    auto& body = (*result)->body;
    return platform::Value::Data(body.begin(), body.end());
}

} // namespace

std::shared_ptr<NRVThumbnailDownloaderServiceIOS> NRVThumbnailDownloaderServiceIOS::sharedInstance()
{
    return platform::singletonMadeOnce<NRVThumbnailDownloaderServiceIOS>(
        [] { return std::make_shared<NRVThumbnailDownloaderServiceIOS>(); });
}

NRVThumbnailDownloaderServiceIOS::~NRVThumbnailDownloaderServiceIOS()
{
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

std::optional<std::filesystem::path> NRVThumbnailDownloaderServiceIOS::pathForThumbnailURL(const platform::URL& url)
{
    // The same address gives the same name in every run, and the hash keeps the address's slashes
    // and other characters out of it. An address ending in "a.png" becomes 64 hex digits and
    // ".png".
    std::string name = platform::sha256Hex(url.absoluteString());
    auto extension = url.pathExtension();
    if (!extension.empty() && extension.size() <= kMaximumExtensionLength
        && std::all_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isalnum(c); }))
        name += "." + extension;
    return platform::safePathInFolder(platform::Sandbox::caches() / kFolderName, name);
}

// A plain file named like the folder is removed first; the folder is made only when that worked.
bool NRVThumbnailDownloaderServiceIOS::prepareFolder(const std::filesystem::path& folder)
{
    auto files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (files->fileExistsAtPathIsDirectory(folder, &isDirectory)) {
        if (isDirectory)
            return true;
        if (!files->removeItemAtPath(folder))
            return false;
    }
    return files->createDirectoryAtPathWithIntermediateDirectories(folder, true);
}

void NRVThumbnailDownloaderServiceIOS::downloadThumbnailWithURLCompletion(const platform::URL& url, Completion completion)
{
    // The block owns copies of the address and the completion and does not hold the service, so it
    // can finish after the service is gone.
    platform::DispatchQueue::global()->async([url, completion = std::move(completion)] {
        // An address that is not HTTP is never requested and ends like a failed fetch.
        auto bytes = url.isHTTP() ? fetchSynchronously(url) : std::nullopt;
        if (!bytes) {
            platform::logFormat("Thumbnail could not be fetched: %@", platform::maskSecretsInAddress(url.absoluteString()));
            if (completion)
                completion(nullptr, std::nullopt);
            return;
        }
        auto address = platform::maskSecretsInAddress(url.absoluteString());
        auto image = platform::Image::imageWithDataWithinLimit(*bytes, PictureLimits::kVideoThumbnail, address);
        // Only a whole picture of a thumbnail's size is kept: the file is reused by later runs.
        if (!image || !PictureLimits::isKeepable(*bytes, PictureLimits::kVideoThumbnail)) {
            if (completion)
                completion(nullptr, std::nullopt);
            return;
        }
        auto path = pathForThumbnailURL(url);
        std::optional<std::filesystem::path> written;
        if (path) {
            platform::logFormat("pathForNewThumbnailImageFile [%@]", path->string());
            if (prepareFolder(path->parent_path())
                && platform::FileManager::defaultManager()->writeDataToPathAtomically(*bytes, *path, true))
                written = path;
        }
        // A picture that could not be written is still handed over, only without a path, so
        // callers must check the two separately.
        if (completion)
            completion(std::move(image), std::move(written));
    });
}
