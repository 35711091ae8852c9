#include "platform/ui/ImageViewLoader.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/intl/Screen.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/SecretMasking.h"
#include "platform/net/TransportError.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PendingContent.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace platform {

namespace {

    struct PendingLoad {
        std::weak_ptr<ImageView> view;
        uint64_t generation { 0 };
        std::shared_ptr<HTTPTask> task;
        // The view waits for its picture until the load is dropped: fetched, decoded and set, or not.
        PendingContent::Token pending;
    };

    // Touched on the main thread only. Keyed by the view's address; the weak pointer tells a view that
    // died (and a new one that took its address) from the one that asked.
    std::unordered_map<const ImageView*, PendingLoad>& pendingLoads()
    {
        static auto* loads = new std::unordered_map<const ImageView*, PendingLoad>;
        return *loads;
    }

    uint64_t nextGeneration()
    {
        static uint64_t generation = 0;
        return ++generation;
    }

    void dropPendingLoad(const ImageView& view, bool cancelFetch)
    {
        auto& loads = pendingLoads();
        auto found = loads.find(&view);
        if (found == loads.end())
            return;
        if (cancelFetch && found->second.task)
            HTTPClient::shared()->cancel(found->second.task);
        loads.erase(found);
    }

    // The largest picture the view can make use of: its size in pixels, with room for a picture
    // scaled down by up to kViewSizeSlack into it (a list's thumbnail often comes a few times larger
    // than its cell shows), and never less than kSmallestLimit a side.
    ImageSizeLimit limitForView(const ImageView& view)
    {
        constexpr double kViewSizeSlack = 4;
        constexpr double kSmallestLimit = 256;
        double pixels = Screen::scale().value_or(1) * kViewSizeSlack;
        auto side = [&](double points) {
            double limit = std::clamp(points * pixels, kSmallestLimit, double(kMaximumImageDimension));
            return static_cast<uint32_t>(limit);
        };
        auto size = view.bounds().size;
        return { side(size.width), side(size.height) };
    }

    // Runs on a global queue: nothing is decoded unless the header names a picture of a size the
    // view can use. Without a picture, `why` says what came instead, for the run that names it.
    std::shared_ptr<Image> decodeAnswer(
        const URL& url, const HTTPResult& result, ImageSizeLimit limit, std::string& why)
    {
        if (result.error) {
            logFormat("image load failed for %@: %@", url, *result.error);
            why = result.error->localizedDescription();
            return nullptr;
        }
        if (!result.isSuccessful()) {
            int status = result.response ? result.response->statusCode : 0;
            logFormat("image load failed for %@: status %d", url, status);
            why = format("status %d", status);
            return nullptr;
        }
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(result.body.data()), result.body.size());
        if (bytes.size() > ImageViewLoader::kMaximumImageBytes) {
            logFormat("image load from %@ did not bring a usable picture", url);
            why = "too large";
            return nullptr;
        }
        auto image = Image::imageWithDataWithinLimit(bytes, limit, maskSecretsInAddress(url.absoluteString()));
        if (!image) {
            logFormat("image load from %@ did not decode", url);
            why = "not a picture that decodes";
        }
        return image;
    }

    void finishLoad(const ImageView* key, uint64_t generation, std::shared_ptr<Image> image, std::string why)
    {
        auto& loads = pendingLoads();
        auto found = loads.find(key);
        if (found == loads.end() || found->second.generation != generation)
            return;
        auto view = found->second.view.lock();
        if (!image)
            found->second.pending.fail(std::move(why));
        loads.erase(found);
        if (view && image)
            view->setImage(std::move(image));
    }

} // namespace

void ImageViewLoader::setImageWithURLPlaceholderImage(
    const std::shared_ptr<ImageView>& view, const URL& url, std::shared_ptr<Image> placeholder)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!view)
        return;
    dropPendingLoad(*view, true);
    PendingContent::forgetFailuresOf(*view);
    view->setImage(std::move(placeholder));
    auto name = "the picture from " + maskSecretsInAddress(url.absoluteString());
    if (!url.isHTTP()) {
        logFormat("image load refused for %@: not an http or https address", url);
        PendingContent::begin(view, std::move(name)).fail("not an http or https address");
        return;
    }

    HTTPRequest request(url);
    request.setMaximumBodySize(kMaximumImageBytes);
    // Pictures wait behind the requests a screen waits on.
    request.setPriority(HTTPRequest::Priority::Low);
    request.setValueForHTTPHeaderField("image/png, image/jpeg", "Accept");
    const ImageView* key = view.get();
    uint64_t generation = nextGeneration();
    auto limit = limitForView(*view);
    auto pending = PendingContent::begin(view, std::move(name));
    // The request and the picture's decoding are the item's own work, which a wait for it hears.
    Progress::Scope work(pending.workActivity());
    auto task = HTTPClient::shared()->send(
        std::move(request),
        [key, generation, url, limit](const HTTPResult& result) {
            if (result.error && result.error->code == URLError::Cancelled)
                return;
            std::string why;
            auto image = decodeAnswer(url, result, limit, why);
            DispatchQueue::main()->async([key, generation, image = std::move(image), why = std::move(why)]() mutable {
                finishLoad(key, generation, std::move(image), std::move(why));
            });
        },
        DispatchQueue::global());
    pendingLoads()[key] = PendingLoad { view, generation, std::move(task), std::move(pending) };
}

void ImageViewLoader::cancelImageLoad(const ImageView& view)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    dropPendingLoad(view, true);
    // Whoever stops the load takes over what the view shows.
    PendingContent::forgetFailuresOf(view);
}

bool ImageViewLoader::isLoading(const ImageView& view)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto& loads = pendingLoads();
    auto found = loads.find(&view);
    return found != loads.end() && !found->second.view.expired();
}

} // namespace platform
