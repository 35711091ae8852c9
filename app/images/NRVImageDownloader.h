#pragma once

#include "app/images/NRVImageDownloaderDelegate.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class HTTPTask;
struct HTTPResult;
}

// Fetches one picture from an address and hands it, decoded, to its delegate with the caller's key,
// so that one delegate can tell several downloads apart. Everything runs on the main thread.
//
// Only an answer of 200 to 299 whose bytes decode as a picture reaches the delegate; any other
// answer, a failure and a cancelled download leave it untold.
class NRVImageDownloader : public platform::Object {
    PLATFORM_OBJECT(NRVImageDownloader, platform::Object)
public:
    explicit NRVImageDownloader(platform::URL); // initWithURL:
    // Cancels the running request.
    ~NRVImageDownloader() override;
    NRVImageDownloader(const NRVImageDownloader&) = delete;
    NRVImageDownloader& operator=(const NRVImageDownloader&) = delete;

    static std::shared_ptr<NRVImageDownloader> create(platform::URL);
    // A new downloader for this address at every call: two calls never share one, so a later call
    // never fetches an earlier call's address.
    static std::shared_ptr<NRVImageDownloader> downloadImageWithURL(platform::URL); // downloadImageWithURL:

    void startDownload();
    void cancelDownload();

    std::weak_ptr<NRVImageDownloaderDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<NRVImageDownloaderDelegate> delegate) { m_delegate = std::move(delegate); }
    const platform::URL& url() const { return m_url; }
    void setUrl(platform::URL url) { m_url = std::move(url); }
    // Present (empty) while a download runs.
    const std::optional<std::string>& activeDownload() const { return m_activeDownload; }
    const std::shared_ptr<platform::HTTPTask>& request() const { return m_request; }
    int64_t key() const { return m_key.load(); }
    void setKey(int64_t key) { m_key.store(key); }
    bool isRequestCanceled() const { return m_isRequestCanceled; }

private:
    void requestFinished(const std::shared_ptr<platform::HTTPTask>&, const platform::HTTPResult&); // requestFinished:
    void dropRequest();

    std::weak_ptr<NRVImageDownloaderDelegate> m_delegate;
    platform::URL m_url;
    std::optional<std::string> m_activeDownload;
    std::shared_ptr<platform::HTTPTask> m_request;
    std::atomic<int64_t> m_key { 0 };
    bool m_isRequestCanceled { false };
};
