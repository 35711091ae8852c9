#include "app/features/inseason/SeasonalPageSupport.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/datasource/ImageServerDatasource.h"
#include "app/features/inseason/AnimateBarView.h"
#include "app/images/PictureLimits.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

#include <utility>

namespace SeasonalPageSupport {

platform::Rect barFrameAtY(const platform::View& group, double y)
{
    return platform::Rect(13, y, group.frame().size.width - 26, kBarHeight);
}

std::shared_ptr<AnimateBarView> barViewAtY(const platform::View& group, double y)
{
    return AnimateBarView::create(barFrameAtY(group, y), kBarLengthPercent, 0, kBarFontSize);
}

std::string localizedText(const std::string& key) { return NRVMainBundle::localizedStringForKey(key, ""); }

namespace {

std::shared_ptr<platform::Image> pictureFrom(const std::string& body, const std::string& path)
{
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // Only a PNG or JPEG header of a map's size is decoded.
    return platform::Image::imageWithDataWithinLimit(bytes, PictureLimits::kWeatherMap, path);
}

} // namespace

void loadMapImage(const std::string& path, std::function<void(std::shared_ptr<platform::Image>)> done)
{
    auto url = ImageServerDatasource::serverURL(ImageServerDatasource::kMapImageServerKey, path);
    if (!url) {
        // Answered at the next turn, as a request would be.
        platform::DispatchQueue::main()->async([done] { done(nullptr); });
        return;
    }
    platform::HTTPRequest request(*url);
    request.setTimeoutInterval(kMapTimeout);
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    operation->setQueuePriority(platform::Operation::QueuePriority::Low);
    operation->setCompletionBlockWithSuccessFailure(
        [done, path](platform::HTTPRequestOperation& operation, const std::string& body) {
            auto picture = pictureFrom(body, path);
            if (!picture)
                platform::logFormat("The map at %@ is no picture", operation.request().url().absoluteString());
            done(picture);
        },
        [done](platform::HTTPRequestOperation&, const platform::Error&) { done(nullptr); });
    operation->start();
}

void stopActivity(const std::shared_ptr<platform::ActivityIndicatorView>& indicator)
{
    if (!indicator)
        return;
    indicator->stopAnimating();
    indicator->setHidden(true);
}

void fadeLabel(const std::shared_ptr<platform::Label>& label, double alpha)
{
    if (!label)
        return;
    platform::View::animateWithDurationAnimations(kErrorFadeDuration, [label, alpha] { label->setAlpha(alpha); });
}

void startListening(
    std::shared_ptr<LocationForwarder>& slot, std::weak_ptr<ApplicationCacheLocationChangedDelegate> page)
{
    if (slot)
        return;
    slot = std::make_shared<LocationForwarder>(std::move(page));
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->startListeningForCurrentLocationWithDelegate(slot);
}

void stopListening(std::shared_ptr<LocationForwarder>& slot)
{
    auto forwarder = std::exchange(slot, nullptr);
    if (!forwarder)
        return;
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->stopListeningForDelegate(forwarder);
}

} // namespace SeasonalPageSupport
