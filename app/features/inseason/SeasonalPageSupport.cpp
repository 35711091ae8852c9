/*
 * Builds the level bars, fetches the map pictures and manages the location listening for the
 * seasonal pages. The functions keep no state of their own: a page passes in its views and the
 * slot that holds its forwarder. A map request ends in one shared answer step whether it succeeds,
 * fails or cannot be made, and that step first gives the page its result and then settles the
 * view's pending mark. Listening is a pair of calls around one slot, where a filled slot means
 * that the page has started.
 */
#include "app/features/inseason/SeasonalPageSupport.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/datasource/ImageServerDatasource.h"
#include "app/features/inseason/AnimateBarView.h"
#include "app/images/PictureLimits.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/SecretMasking.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PendingContent.h"

#include <utility>

namespace SeasonalPageSupport {

platform::Rect barFrameAtY(const platform::View& group, double y)
{
    // 26 is twice the left margin of 13, so the bar is centred: a group 320 wide gives a bar 294
    // wide.
    return platform::Rect(13, y, group.frame().size.width - 26, kBarHeight);
}

std::shared_ptr<AnimateBarView> barViewAtY(const platform::View& group, double y)
{
    return AnimateBarView::create(barFrameAtY(group, y), kBarLengthPercent, 0, kBarFontSize);
}

std::string localizedText(const std::string& key) { return NRVMainBundle::localizedStringForKey(key, ""); }

namespace {

// Returns null when the bytes are refused or do not decode, and the caller reports that as a
// missing map.
std::shared_ptr<platform::Image> pictureFrom(const std::string& body, const std::string& path)
{
    // The span only views the body's bytes, so the body has to outlive the decoding; both happen
    // within this call.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // Only a PNG or JPEG header of a map's size is decoded.
    return platform::Image::imageWithDataWithinLimit(bytes, PictureLimits::kWeatherMap, path);
}

} // namespace

void loadMapImage(const std::shared_ptr<platform::View>& view, const std::string& path,
    std::function<void(std::shared_ptr<platform::Image>)> done)
{
    auto url = ImageServerDatasource::serverURL(ImageServerDatasource::kMapImageServerKey, path);
    // The view waits for its map until the answer has been handed over, and lacks it when the answer
    // brought none.
    auto pending = std::make_shared<platform::PendingContent::Token>(platform::PendingContent::begin(
        view, "the map from " + (url ? platform::maskSecretsInAddress(url->absoluteString()) : path)));
    // Both request callbacks and the queued block copy this lambda, so the token is held through a
    // shared pointer and the copies settle the same one. The page gets its result before the token
    // is settled, so the view has its picture by the time it stops counting as waiting.
    auto answer = [done = std::move(done), pending](std::shared_ptr<platform::Image> picture, std::string why) {
        // Read before the move below, which leaves the pointer empty.
        bool hasPicture = picture != nullptr;
        done(std::move(picture));
        if (hasPicture)
            pending->reset();
        else
            pending->fail(std::move(why));
    };
    // Even without a server the answer comes asynchronously, so a caller can finish its own
    // set-up, such as starting a spinner, before `done` runs.
    if (!url) {
        // Answered at the next turn, as a request would be.
        platform::DispatchQueue::main()->async([answer] { answer(nullptr, "no map server is set"); });
        return;
    }
    platform::HTTPRequest request(*url);
    request.setTimeoutInterval(kMapTimeout);
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    operation->setQueuePriority(platform::Operation::QueuePriority::Low);
    operation->setCompletionBlockWithSuccessFailure(
        [answer, path](platform::HTTPRequestOperation& operation, const std::string& body) {
            auto picture = pictureFrom(body, path);
            if (!picture)
                platform::logFormat("The map at %@ is no picture", operation.request().url().absoluteString());
            // 0 stands for a missing response. The text built from it matters only when there is
            // no picture, because the answer step drops it otherwise.
            auto status = operation.response() ? operation.response()->statusCode : 0;
            answer(picture,
                status == 200 ? std::string("not a picture that decodes") : platform::format("status %d", status));
        },
        [answer](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            // A failure that got as far as a response is described by its status; one without a
            // response, such as a refused connection, by the error's own text.
            auto response = operation.response();
            answer(
                nullptr, response ? platform::format("status %d", response->statusCode) : error.localizedDescription());
        });
    operation->start();
}

void stopActivity(const std::shared_ptr<platform::ActivityIndicatorView>& indicator)
{
    // Outlets can be empty, so a null indicator is accepted and ignored, as a null label is below.
    if (!indicator)
        return;
    indicator->stopAnimating();
    indicator->setHidden(true);
}

void fadeLabel(const std::shared_ptr<platform::Label>& label, double alpha)
{
    if (!label)
        return;
    // The block holds its own reference to the label, so the label outlives the page's outlet if
    // that is cleared first.
    platform::View::animateWithDurationAnimations(kErrorFadeDuration, [label, alpha] { label->setAlpha(alpha); });
}

void startListening(
    std::shared_ptr<LocationForwarder>& slot, std::weak_ptr<ApplicationCacheLocationChangedDelegate> page)
{
    // A filled slot means an earlier start; a second forwarder would bring each location to the
    // page twice.
    if (slot)
        return;
    slot = std::make_shared<LocationForwarder>(std::move(page));
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->startListeningForCurrentLocationWithDelegate(slot);
}

void stopListening(std::shared_ptr<LocationForwarder>& slot)
{
    // Emptying the slot first makes a second stop do nothing and lets a later start register a new
    // forwarder. The local pointer keeps the old one alive until the cache has been told.
    auto forwarder = std::exchange(slot, nullptr);
    if (!forwarder)
        return;
    if (auto cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->stopListeningForDelegate(forwarder);
}

} // namespace SeasonalPageSupport
