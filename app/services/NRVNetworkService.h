#pragma once

#include "app/services/NRVGenericService.h"
#include "platform/net/TransportError.h"
#include "platform/net/URL.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class OperationQueue;
}

// The application's one download queue. A download streams into a temporary file and replaces the
// target only once the answer passed the test for its kind: an address ending in "zip" must hold
// the entry named like the address without its extension, one ending in "xml" must be well-formed
// XML. It also sends the requests whose answer nobody reads (usage beacons).
class NRVNetworkService : public NRVGenericService {
    PLATFORM_OBJECT(NRVNetworkService, NRVGenericService)
public:
    static constexpr const char* kNRVNetworkServiceQueueName = "NRV Network Service Queue";
    // The domain of the errors of unpacking and of putting files in place.
    static constexpr const char* kNRVNetworkServiceErrorDomain = "NRVNetworkServiceErrorDomain";

    // Transport errors keep their own domain and code; failed unpacking, XML checks and file moves
    // come in the service's domain (or the XML reader's) with a readable description.
    using DownloadError = platform::Error;
    using DownloadSuccess = std::function<void(const platform::URL&, const std::filesystem::path& target)>;
    using DownloadFailure
        = std::function<void(const platform::URL&, const std::filesystem::path& target, const DownloadError&)>;

    static std::shared_ptr<NRVNetworkService> sharedInstance();

    NRVNetworkService();

    // Waits until every queued request has finished.
    void prepareToStop() override;

    // A GET at very low priority; the answer and any error are ignored. Text that is no address is
    // dropped.
    void fireAndForget(const std::string& url); // fireAndForget:

    // A fresh name in the temporary folder on every call; nothing is created.
    std::filesystem::path tempFileName() const;

    // The owner's own test of a downloaded document's text: a document it cannot use never
    // replaces its last good file.
    using DownloadCheck = std::function<bool(const std::string& text)>;

    // Exactly one of the callbacks runs, on the main queue. A failure leaves the file at the target
    // path as it was, and no temporary file or folder stays behind either way. ".xml" and ".json"
    // answers must be well formed and pass `check` (when given) before they replace the target.
    void downloadURLToPathSuccessFailure(const platform::URL&, const std::filesystem::path& target, DownloadSuccess,
        DownloadFailure, DownloadCheck check = nullptr); // downloadURL:toPath:success:failure:

    // Writes every entry of the archive into the folder (creating sub-folders, replacing files)
    // through the platform's safe extraction: an archive with an unsafe entry name or a link is
    // refused whole.
    bool unzipFileToPath(
        const std::filesystem::path& archive, const std::filesystem::path& folder); // unzipFile:toPath:

    std::shared_ptr<platform::OperationQueue> queue() const { return m_queue; }

private:
    void downloadFinished(const platform::URL&, const std::filesystem::path& temporary,
        const std::filesystem::path& target, const DownloadCheck&, const DownloadSuccess&, const DownloadFailure&);
    void unpackDownloadedArchive(const platform::URL&, const std::filesystem::path& archive,
        const std::filesystem::path& target, const DownloadSuccess&, const DownloadFailure&);
    // Reads the downloaded document and puts it in place when `judge` finds no error in its text.
    using DocumentJudge = std::function<std::optional<DownloadError>(const std::string& text)>;
    void checkDownloadedDocument(const platform::URL&, const std::filesystem::path& temporary,
        const std::filesystem::path& target, const DocumentJudge&, const DownloadSuccess&, const DownloadFailure&);
    // Replaces the target with the file in one rename.
    std::optional<DownloadError> putFileInPlace(
        const std::filesystem::path& file, const std::filesystem::path& target, const platform::URL&);

    std::shared_ptr<platform::OperationQueue> m_queue;
};
