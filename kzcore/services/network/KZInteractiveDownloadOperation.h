/*
 * Gives a download normal queue priority and leaves the rest to its base class.
 */
#pragma once

#include "kzcore/services/network/KZDownloadOperation.h"

// A download the user waits for: it runs before the background downloads.
class KZInteractiveDownloadOperation : public KZDownloadOperation {
    PLATFORM_OBJECT(KZInteractiveDownloadOperation, KZDownloadOperation)
public:
    static std::shared_ptr<KZInteractiveDownloadOperation> downloadOperationWithURLRequestToPathSuccessFailure(
        const platform::HTTPRequest& request, std::filesystem::path target, DownloadSuccess success,
        DownloadFailure failure) // downloadOperationWithURLRequest:toPath:success:failure:
    {
        // Naming this type makes makeDownload() both create it and read its own
        // defaultQueuePriority().
        return makeDownload<KZInteractiveDownloadOperation>(
            request, std::move(target), std::move(success), std::move(failure));
    }
    // Hides the base's static function, since a static one cannot be overridden; makeDownload()
    // picks it by type at compile time.
    static platform::Operation::QueuePriority defaultQueuePriority()
    {
        return platform::Operation::QueuePriority::Normal;
    }

    KZInteractiveDownloadOperation() = default;
};
