/*
 * Configures a repeating timer source and returns it suspended unless asked to resume; without a
 * queue the result is null.
 */
#include "kzcore/services/refresh/KZCreateTimerSource.h"

#include "platform/runloop/DispatchQueue.h"

std::shared_ptr<platform::DispatchTimerSource> KZCreateTimerSource(uint64_t interval, uint64_t leeway,
    std::shared_ptr<platform::DispatchQueue> queue, platform::Task handler, bool resume)
{
    if (!queue)
        return nullptr;
    auto source = platform::DispatchTimerSource::create(std::move(queue));
    source->setTimer(0, static_cast<platform::TimeInterval>(interval), static_cast<platform::TimeInterval>(leeway));
    source->setEventHandler(std::move(handler));
    // Resumed last, because the first fire is due at once and needs its handler in place.
    if (resume)
        source->resume();
    return source;
}
