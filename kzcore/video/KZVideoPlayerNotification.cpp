/*
 * Builds the timed entries of the ad timeline. Both shorter factories pass their arguments on to
 * the full one, filling the parts they lack with an empty address or action, so the fields are set
 * in one place and a new entry starts out unsent.
 */
#include "kzcore/video/KZVideoPlayerNotification.h"

std::shared_ptr<KZVideoPlayerNotification> KZVideoPlayerNotification::initWithTimeIntervalAndUrl(
    platform::TimeInterval time, platform::URL url)
{
    return initWithTimeIntervalAndUrlAndSelectorOnTarget(time, std::move(url), nullptr, {});
}

std::shared_ptr<KZVideoPlayerNotification> KZVideoPlayerNotification::initWithTimeIntervalAndSelectorOnTarget(
    platform::TimeInterval time, Action action, const std::weak_ptr<platform::Object>& target)
{
    return initWithTimeIntervalAndUrlAndSelectorOnTarget(time, std::nullopt, std::move(action), target);
}

std::shared_ptr<KZVideoPlayerNotification> KZVideoPlayerNotification::initWithTimeIntervalAndUrlAndSelectorOnTarget(
    platform::TimeInterval time, std::optional<platform::URL> url, Action action,
    const std::weak_ptr<platform::Object>& target, const std::shared_ptr<KZVMAPObjectMemory>& memory)
{
    // Either way the object and its reference counts share one allocation; a given memory supplies
    // it through the allocator, otherwise the heap does.
    auto notification = memory
        ? std::allocate_shared<KZVideoPlayerNotification>(KZVMAPObjectAllocator<KZVideoPlayerNotification>(memory))
        : std::make_shared<KZVideoPlayerNotification>();
    notification->m_timeInterval = time;
    notification->m_url.set(std::move(url));
    notification->m_actionToTake = std::move(action);
    notification->m_targetOfAction = target;
    return notification;
}
