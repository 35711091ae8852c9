#pragma once

#include "kzcore/services/network/KZNetworkOperation.h"
#include "platform/net/HTTPRequestOperation.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

// Downloads one file. The body streams into a temporary file; only a complete answer replaces the
// file at the target path, and success is reported only once the file is in place. A failed or
// cancelled download, or one whose file cannot be put in place, takes the failure path, removes
// the temporary file and leaves the target as it was.
class KZDownloadOperation : public platform::HTTPRequestOperation, public KZNetworkOperation {
    PLATFORM_OBJECT(KZDownloadOperation, platform::HTTPRequestOperation)
public:
    using DownloadSuccess = std::function<void(const platform::HTTPRequest&, const std::filesystem::path&)>;
    using DownloadFailure = std::function<void(
        const platform::HTTPRequest&, const std::filesystem::path&, const platform::Error&)>;

    // Both callbacks are required. The callbacks get the request as the caller made it.
    static std::shared_ptr<KZDownloadOperation> downloadOperationWithURLRequestToPathSuccessFailure(
        const platform::HTTPRequest&, std::filesystem::path target, DownloadSuccess,
        DownloadFailure); // downloadOperationWithURLRequest:toPath:success:failure:
    static platform::Operation::QueuePriority defaultQueuePriority() { return platform::Operation::QueuePriority::Low; }

    KZDownloadOperation() = default;

    bool autoCancelOnServiceStop() const override { return m_autoCancelOnServiceStop.load(); }
    void setAutoCancelOnServiceStop(bool value) override { m_autoCancelOnServiceStop.store(value); }

    const std::filesystem::path& temporaryPath() const { return m_temporaryPath; }
    const std::filesystem::path& targetPath() const { return m_targetPath; }

protected:
    template <typename Operation>
    static std::shared_ptr<Operation> makeDownload(const platform::HTTPRequest& request, std::filesystem::path target,
        DownloadSuccess success, DownloadFailure failure)
    {
        auto operation = std::make_shared<Operation>();
        operation->configure(request, std::move(target), std::move(success), std::move(failure));
        operation->setQueuePriority(Operation::defaultQueuePriority());
        return operation;
    }

    void deliverSuccess() override;
    void deliverFailure(const platform::Error&) override;

private:
    void configure(const platform::HTTPRequest&, std::filesystem::path target, DownloadSuccess, DownloadFailure);
    void fail(const platform::Error&);

    std::atomic<bool> m_autoCancelOnServiceStop { true };
    std::optional<platform::HTTPRequest> m_callerRequest;
    std::filesystem::path m_targetPath;
    std::filesystem::path m_temporaryPath;
    DownloadSuccess m_downloadSuccess;
    DownloadFailure m_downloadFailure;
};
