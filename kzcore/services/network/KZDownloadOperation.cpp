#include "kzcore/services/network/KZDownloadOperation.h"

#include "kzcore/foundation/NSFileManagerKZ.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

namespace {

// The platform's URL-loading codes for a downloaded file that could not be put in place.
constexpr int kCannotMoveFile = -3005;

platform::Error fileError(int code, const platform::FileError& error)
{
    return platform::URLError::make(code, error.description, error.path.string());
}

} // namespace

std::shared_ptr<KZDownloadOperation> KZDownloadOperation::downloadOperationWithURLRequestToPathSuccessFailure(
    const platform::HTTPRequest& request, fs::path target, DownloadSuccess success, DownloadFailure failure)
{
    return makeDownload<KZDownloadOperation>(request, std::move(target), std::move(success), std::move(failure));
}

void KZDownloadOperation::configure(
    const platform::HTTPRequest& request, fs::path target, DownloadSuccess success, DownloadFailure failure)
{
    PLATFORM_PARAMETER_ASSERT(success);
    PLATFORM_PARAMETER_ASSERT(failure);
    m_callerRequest = request;
    m_targetPath = std::move(target);
    // Named as the writer of kept files names its temporary files, the one form that sweeps remove.
    m_temporaryPath = platform::FileManager::freshTemporaryWritePath(NSFileManagerKZ::tempPath(), "download");
    m_downloadSuccess = std::move(success);
    m_downloadFailure = std::move(failure);

    auto sent = request;
    sent.setValueForHTTPHeaderField("no-cache", "Cache-Control");
    setRequest(std::move(sent));
    setOutputFile(m_temporaryPath);
    m_autoCancelOnServiceStop.store(true);
}

void KZDownloadOperation::deliverSuccess()
{
    platform::HTTPRequestOperation::deliverSuccess();
    auto files = platform::FileManager::defaultManager();
    platform::FileError error;
    if (!files->createDirectoryAtPathWithIntermediateDirectories(m_targetPath.parent_path(), true, &error)) {
        platform::logFormat("Failed to create full path to config file: %@", error.description);
        fail(fileError(platform::URLError::CannotCreateFile, error));
        return;
    }
    // One rename over the old file: a stop at any moment leaves the old file or the new one.
    if (!files->replaceItemAtPathWithFinishedFile(m_targetPath, m_temporaryPath, &error)) {
        platform::logFormat("Failed to move downloaded config file to destination folder: %@", error.description);
        fail(fileError(kCannotMoveFile, error));
        return;
    }
    auto success = std::exchange(m_downloadSuccess, nullptr);
    m_downloadFailure = nullptr;
    if (success)
        success(*m_callerRequest, m_targetPath);
}

void KZDownloadOperation::deliverFailure(const platform::Error& error)
{
    platform::HTTPRequestOperation::deliverFailure(error);
    platform::logFormat("Error downloading remote resource: %@; Error = %@", *m_callerRequest, error);
    fail(error);
}

void KZDownloadOperation::fail(const platform::Error& error)
{
    // A temporary file that was never written is no error of its own.
    if (platform::FileManager::defaultManager()->fileExistsAtPath(m_temporaryPath))
        platform::FileManager::defaultManager()->removeItemAtPath(m_temporaryPath);
    auto failure = std::exchange(m_downloadFailure, nullptr);
    m_downloadSuccess = nullptr;
    if (failure)
        failure(*m_callerRequest, m_targetPath, error);
}
