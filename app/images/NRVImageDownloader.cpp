/*
 * Runs one HTTP request at a time for an address and hands the decoded image to the delegate.
 * Starting, cancelling and finishing all meet in m_request: only the answer of the task held there
 * counts, so clearing or replacing it shuts out an older answer. The completion handler holds the
 * downloader weakly, so a waiting request does not keep it alive. The delegate and key are read
 * when the answer arrives, not when the download starts.
 */
#include "app/images/NRVImageDownloader.h"

#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPClient.h"
#include "platform/runloop/DispatchQueue.h"

#include <span>

NRVImageDownloader::NRVImageDownloader(platform::URL url)
    : m_url(std::move(url))
{
}

NRVImageDownloader::~NRVImageDownloader()
{
    if (m_request)
        platform::HTTPClient::shared()->cancel(m_request);
}

std::shared_ptr<NRVImageDownloader> NRVImageDownloader::create(platform::URL url)
{
    return std::make_shared<NRVImageDownloader>(std::move(url));
}

std::shared_ptr<NRVImageDownloader> NRVImageDownloader::downloadImageWithURL(platform::URL url)
{
    return create(std::move(url));
}

void NRVImageDownloader::startDownload()
{
    // A download still running for this downloader gives way to the new one.
    if (m_request)
        platform::HTTPClient::shared()->cancel(m_request);
    m_activeDownload = std::string();
    m_isRequestCanceled = false;
    std::weak_ptr<NRVImageDownloader> weakThis = weakAs<NRVImageDownloader>();
    // The handler is built before send returns the task it must name, so it captures a shared slot
    // that is filled afterwards. Until then the slot holds null, which requestFinished turns away.
    auto task = std::make_shared<std::shared_ptr<platform::HTTPTask>>();
    m_request = platform::HTTPClient::shared()->send(
        platform::HTTPRequest(m_url), [weakThis, task](const platform::HTTPResult& result) {
            if (auto self = weakThis.lock())
                self->requestFinished(*task, result);
        });
    *task = m_request;
}

void NRVImageDownloader::cancelDownload()
{
    // Set before the cancel, so that an answer delivered during that call is already turned away.
    m_isRequestCanceled = true;
    if (m_request)
        platform::HTTPClient::shared()->cancel(m_request);
    dropRequest();
}

void NRVImageDownloader::requestFinished(
    const std::shared_ptr<platform::HTTPTask>& task, const platform::HTTPResult& result)
{
    // An answer of a request that was cancelled or replaced meanwhile is not this download's.
    if (m_isRequestCanceled || !task || task != m_request)
        return;
    // Done before the result is looked at, so every outcome leaves the downloader idle and a
    // delegate that starts a new download from its callback keeps that new request.
    dropRequest();
    if (result.error) {
        platform::logFormat("image download failed for %@: %@", m_url, *result.error);
        return;
    }
    if (!result.isSuccessful()) {
        // Status 0 in the log stands for a result without a response.
        platform::logFormat(
            "image download failed for %@: status %d", m_url, result.response ? result.response->statusCode : 0);
        return;
    }
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(result.body.data()), result.body.size());
    auto image = platform::Image::imageWithData(bytes);
    if (!image) {
        platform::logFormat("image download from %@ did not bring an image", m_url);
        return;
    }
    if (auto delegate = m_delegate.lock())
        delegate->imageDidLoadWithKey(image, key());
}

void NRVImageDownloader::dropRequest()
{
    m_request = nullptr;
    m_activeDownload = std::nullopt;
}
