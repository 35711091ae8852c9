#include "app/services/NRVNetworkService.h"

#include "kzcore/foundation/NSFileManagerKZ.h"
#include "platform/base/Log.h"
#include "platform/base/Progress.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/XMLParser.h"
#include "platform/values/JSON.h"
#include "platform/net/ZipArchive.h"
#include "platform/runloop/OperationQueue.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

using DownloadError = NRVNetworkService::DownloadError;

// Codes of the service's own domain.
constexpr int kUnreadableDownloadError = 1;
constexpr int kUnpackingError = 2;
constexpr int kUnusableDocumentError = 3;

DownloadError fileError(const platform::FileError& error, const platform::URL& url)
{
    return DownloadError::make(
        NRVNetworkService::kNRVNetworkServiceErrorDomain, error.code, error.description, url.absoluteString());
}

// The owner's own test of a well-formed document.
std::optional<DownloadError> unusableDocumentError(
    const platform::URL& url, const std::string& text, const NRVNetworkService::DownloadCheck& check)
{
    if (!check || check(text))
        return std::nullopt;
    platform::logFormat("The downloaded document cannot be used; the last good file stays: %@", url);
    return DownloadError::make(NRVNetworkService::kNRVNetworkServiceErrorDomain, kUnusableDocumentError,
        "The downloaded document cannot be used.", url.absoluteString());
}

std::string failureReason(int code) { return std::generic_category().message(code); }

// Temporary files and folders of a download never outlive it; a file that is already gone is
// nothing to report.
void removeIfPresent(const fs::path& path)
{
    auto files = platform::FileManager::defaultManager();
    if (files->fileExistsAtPath(path))
        files->removeItemAtPath(path);
}

// Every download ends here, in exactly one of its callbacks.
void report(const platform::URL& url, const fs::path& target, const std::optional<DownloadError>& error,
    const NRVNetworkService::DownloadSuccess& success, const NRVNetworkService::DownloadFailure& failure)
{
    if (error) {
        if (failure)
            failure(url, target, *error);
        return;
    }
    if (success)
        success(url, target);
}

} // namespace

std::shared_ptr<NRVNetworkService> NRVNetworkService::sharedInstance() { return sharedInstanceOf<NRVNetworkService>(); }

NRVNetworkService::NRVNetworkService()
    : m_queue(platform::OperationQueue::create(kNRVNetworkServiceQueueName))
{
    setReady(true);
}

void NRVNetworkService::prepareToStop()
{
    platform::log("Sending outstanding network calls...");
    m_queue->waitUntilAllOperationsAreFinished();
    platform::log("All outstanding network calls complete.");
}

void NRVNetworkService::fireAndForget(const std::string& text)
{
    auto url = platform::URL::create(text);
    if (!url || !url->isAbsolute())
        return;
    auto operation = platform::HTTPRequestOperation::create(platform::HTTPRequest(*url));
    operation->setQueuePriority(platform::Operation::QueuePriority::VeryLow);
    // Nothing reads its answer, so it is no step's work: a wait for what a screen shows neither
    // hears it move nor counts it among what is still on its way.
    platform::Progress::Scope nobodys(platform::Progress::kNone);
    m_queue->addOperation(operation);
}

fs::path NRVNetworkService::tempFileName() const
{
    // Named as the writer of kept files names its temporary files, the one form that sweeps remove.
    return platform::FileManager::freshTemporaryWritePath(NSFileManagerKZ::tempPath(), "download");
}

void NRVNetworkService::downloadURLToPathSuccessFailure(const platform::URL& url, const fs::path& target,
    DownloadSuccess success, DownloadFailure failure, DownloadCheck check)
{
    auto temporary = tempFileName();
    auto operation = platform::HTTPRequestOperation::create(platform::HTTPRequest(url));
    operation->setOutputFile(temporary);
    operation->setQueuePriority(platform::Operation::QueuePriority::Low);
    // The service holds its queue, and the queue the operation until it ends: held from here, the
    // service would never go while a download is in flight. One that has gone (a test's reset)
    // drops the answer, and its file with it.
    std::weak_ptr<NRVNetworkService> weakSelf = sharedAs<NRVNetworkService>();
    operation->setCompletionBlockWithSuccessFailure(
        [weakSelf, url, temporary, target, check, success, failure](
            platform::HTTPRequestOperation&, const std::string&) {
            auto self = weakSelf.lock();
            if (!self) {
                removeIfPresent(temporary);
                return;
            }
            self->downloadFinished(url, temporary, target, check, success, failure);
        },
        [url, temporary, target, failure](platform::HTTPRequestOperation&, const platform::Error& error) {
            platform::logFormat("Error downloading remote resource: %@; Error = %@", url, error);
            auto reported = error;
            auto files = platform::FileManager::defaultManager();
            platform::FileError removalError;
            if (files->fileExistsAtPath(temporary) && !files->removeItemAtPath(temporary, &removalError))
                reported = fileError(removalError, url);
            if (failure)
                failure(url, target, reported);
        });
    m_queue->addOperation(operation);
}

void NRVNetworkService::downloadFinished(const platform::URL& url, const fs::path& temporary, const fs::path& target,
    const DownloadCheck& check, const DownloadSuccess& success, const DownloadFailure& failure)
{
    // The extension decides the test, exactly as written: "XML" is no XML document to check.
    auto extension = url.pathExtension();
    if (extension == "zip") {
        unpackDownloadedArchive(url, temporary, target, success, failure);
        return;
    }
    if (extension == "xml") {
        checkDownloadedDocument(url, temporary, target, [url, check](const std::string& text) {
            // No delegate: only well-formedness counts, then the owner's own test.
            auto parser = platform::XMLParser::createWithData(text);
            if (!parser.parse()) {
                auto parseError = parser.parserError().value_or(platform::XMLParseError {});
                platform::logFormat("Error parsing XML: %@", url);
                platform::logFormat("error: [%@]", parseError.description);
                platform::logFormat("reason: [%@]", parseError);
                return std::optional<DownloadError>(DownloadError::make(platform::XMLParseError::domain, parseError.code,
                    parseError.description, url.absoluteString()));
            }
            return unusableDocumentError(url, text, check);
        }, success, failure);
        return;
    }
    if (extension == "json") {
        // A garbage or truncated answer must not take the place of the last good configuration.
        checkDownloadedDocument(url, temporary, target, [url, check](const std::string& text) {
            std::string parseError;
            if (!platform::JSON::parse(text, &parseError)) {
                platform::logFormat("Error parsing JSON: %@: %@", url, parseError);
                return std::optional<DownloadError>(
                    DownloadError::make(kNRVNetworkServiceErrorDomain, kUnusableDocumentError, parseError, url.absoluteString()));
            }
            return unusableDocumentError(url, text, check);
        }, success, failure);
        return;
    }
    auto error = putFileInPlace(temporary, target, url);
    removeIfPresent(temporary);
    report(url, target, error, success, failure);
}

void NRVNetworkService::unpackDownloadedArchive(const platform::URL& url, const fs::path& archive,
    const fs::path& target, const DownloadSuccess& success, const DownloadFailure& failure)
{
    // "config.xml.zip" must hold "config.xml"; only that entry comes out, and under a name of our
    // own, so whatever the archive or the address say, nothing is written outside the folder.
    auto entryName = fs::path(url.lastPathComponent()).stem().string();
    auto folder = tempFileName();
    auto extracted = folder / "entry";
    std::optional<DownloadError> error;
    if (auto zipError = platform::ZipArchive::extractEntryToFile(archive, entryName, extracted)) {
        platform::logFormat("Error unpacking ZIP: %@", url);
        error = DownloadError::make(
            kNRVNetworkServiceErrorDomain, kUnpackingError, formatDescription(*zipError), url.absoluteString());
    } else {
        error = putFileInPlace(extracted, target, url);
    }
    removeIfPresent(folder);
    removeIfPresent(archive);
    report(url, target, error, success, failure);
}

void NRVNetworkService::checkDownloadedDocument(const platform::URL& url, const fs::path& temporary,
    const fs::path& target, const DocumentJudge& judge, const DownloadSuccess& success, const DownloadFailure& failure)
{
    auto files = platform::FileManager::defaultManager();
    platform::FileError readError;
    auto bytes = files->contentsAtPath(temporary, &readError);
    std::optional<DownloadError> error;
    if (!bytes) {
        platform::logFormat("Error reading downloaded document: %@", url);
        error = DownloadError::make(kNRVNetworkServiceErrorDomain, kUnreadableDownloadError, readError.description,
            url.absoluteString());
    } else {
        error = judge(std::string(bytes->begin(), bytes->end()));
        if (!error)
            error = putFileInPlace(temporary, target, url);
    }
    removeIfPresent(temporary);
    report(url, target, error, success, failure);
}

std::optional<DownloadError> NRVNetworkService::putFileInPlace(
    const fs::path& file, const fs::path& target, const platform::URL& url)
{
    // One rename over the old file: at every moment the target is the last good file or the new
    // one, whenever the program is stopped, and a failed rename leaves the old one as it was.
    auto files = platform::FileManager::defaultManager();
    platform::FileError error;
    if (!files->createDirectoryAtPathWithIntermediateDirectories(target.parent_path(), true, &error)
        || !files->replaceItemAtPathWithFinishedFile(target, file, &error)) {
        platform::logFormat("error: [%@]", error.description);
        platform::logFormat("reason: [%@]", failureReason(error.code));
        return fileError(error, url);
    }
    return std::nullopt;
}

bool NRVNetworkService::unzipFileToPath(const fs::path& archive, const fs::path& folder)
{
    if (auto error = platform::ZipArchive::extractAllToFolder(archive, folder)) {
        platform::logFormat("Error unpacking ZIP: %@", *error);
        return false;
    }
    return true;
}
