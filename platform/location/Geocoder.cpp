/*
 * Answers reverse geocoding requests with a preset reply and remembers which positions were asked
 * about. The reply, the availability flag and the request list sit in one mutex-guarded state
 * shared by all Geocoder objects, and the getters return copies of them. A request copies the
 * reply, records its position, then queues the completion on the main queue.
 */
#include "platform/location/Geocoder.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"

#include <mutex>

namespace platform {

namespace {

struct GeocoderState {
    std::mutex lock;
    bool isAvailable { true };
    Geocoder::Answer answer { LocationError { LocationError::LocationUnknown, "No result for this position." } };
    std::vector<Location> requested;
};

std::shared_ptr<GeocoderState> geocoderState()
{
    return singletonMadeOnce<GeocoderState>([] { return std::make_shared<GeocoderState>(); });
}

} // namespace

bool Geocoder::isAvailable()
{
    auto shared = geocoderState();
    std::lock_guard lock(shared->lock);
    return shared->isAvailable;
}

void Geocoder::setAvailable(bool isAvailable)
{
    auto shared = geocoderState();
    std::lock_guard lock(shared->lock);
    shared->isAvailable = isAvailable;
}

void Geocoder::setAnswer(Answer answer)
{
    auto shared = geocoderState();
    std::lock_guard lock(shared->lock);
    shared->answer = std::move(answer);
}

Geocoder::Answer Geocoder::answer()
{
    auto shared = geocoderState();
    std::lock_guard lock(shared->lock);
    return shared->answer;
}

std::vector<Location> Geocoder::requestedLocations()
{
    auto shared = geocoderState();
    std::lock_guard lock(shared->lock);
    return shared->requested;
}

void Geocoder::reverseGeocodeLocationCompletionHandler(const Location& location, CompletionHandler completion)
{
    // The reply is fixed now, so a later setAnswer does not change a request already queued.
    // answer() takes the same non-recursive mutex, so calling it inside the block below would
    // deadlock.
    Answer reply = answer();
    {
        auto shared = geocoderState();
        std::lock_guard lock(shared->lock);
        shared->requested.push_back(location);
    }
    dispatchAsync(DispatchQueue::main(), [reply = std::move(reply), completion = std::move(completion)] {
        // Calling an empty std::function would throw; the position has been recorded all the same.
        if (!completion)
            return;
        if (auto* error = std::get_if<LocationError>(&reply))
            completion({}, *error);
        else
            completion(std::get<std::vector<Placemark>>(reply), std::nullopt);
    });
}

} // namespace platform
