#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Image;
class OperationQueue;
}

// Downloads a clip's thumbnail picture into the "thumbnails" folder of the caches folder. The work
// and the completion run on the default global queue; a caller that touches views moves to the
// main queue itself.
class NRVThumbnailDownloaderServiceIOS : public platform::Object {
    PLATFORM_OBJECT(NRVThumbnailDownloaderServiceIOS, platform::Object)
public:
    // The picture and the file written (nothing when the write failed); neither when the fetch
    // failed or the bytes are not a whole picture of a thumbnail's size. Called exactly once.
    using Completion = std::function<void(std::shared_ptr<platform::Image>, std::optional<std::filesystem::path>)>;

    static constexpr const char* kFolderName = "thumbnails";
    static constexpr platform::TimeInterval kTimeout = 30;

    static std::shared_ptr<NRVThumbnailDownloaderServiceIOS> sharedInstance();

    void downloadThumbnailWithURLCompletion(const platform::URL&, Completion); // downloadThumbnailWithURL:completion:

    // The queue the service was meant to use; it is never made.
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return m_operationQueue; }

    // The file a thumbnail address is kept in: a digest of the whole address with the extension of
    // its last path component, inside the folder.
    static std::optional<std::filesystem::path> pathForThumbnailURL(const platform::URL&);

    NRVThumbnailDownloaderServiceIOS() = default;
    ~NRVThumbnailDownloaderServiceIOS() override;

private:
    static bool prepareFolder(const std::filesystem::path&);

    std::shared_ptr<platform::OperationQueue> m_operationQueue;
};
