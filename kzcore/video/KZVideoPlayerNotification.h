#pragma once

#include "kzcore/video/vmap/KZVMAPObjectMemory.h"
#include "kzcore/video/vmap/KZVMAPSeldomAddress.h"
#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <functional>
#include <memory>
#include <optional>

// One timed entry of an ad timeline: a tracking address to request, or an action of a target, due
// at the first tick whose stream time is strictly greater than `timeInterval`. It fires once.
class KZVideoPlayerNotification : public platform::Object {
    PLATFORM_OBJECT(KZVideoPlayerNotification, platform::Object)
public:
    // An operation of the target taking no argument.
    using Action = std::function<void(platform::Object& target)>;

    KZVideoPlayerNotification() = default;
    static std::shared_ptr<KZVideoPlayerNotification> initWithTimeIntervalAndUrl(
        platform::TimeInterval, platform::URL); // initWithTimeInterval:andUrl:
    static std::shared_ptr<KZVideoPlayerNotification> initWithTimeIntervalAndSelectorOnTarget(platform::TimeInterval,
        Action, const std::weak_ptr<platform::Object>& target); // initWithTimeInterval:andSelector:onTarget:
    // Placed in `memory` when one is given (a timeline's), which the notification then keeps alive.
    static std::shared_ptr<KZVideoPlayerNotification> initWithTimeIntervalAndUrlAndSelectorOnTarget(
        platform::TimeInterval, std::optional<platform::URL>, Action, const std::weak_ptr<platform::Object>& target,
        const std::shared_ptr<KZVMAPObjectMemory>& memory = nullptr); // initWithTimeInterval:andUrl:andSelector:onTarget:

    std::shared_ptr<platform::Object> targetOfAction() const { return m_targetOfAction.lock(); }
    void setTargetOfAction(const std::weak_ptr<platform::Object>& target) { m_targetOfAction = target; }
    bool sent() const { return m_sent; }
    void setSent(bool sent) { m_sent = sent; }
    const std::optional<platform::URL>& url() const { return m_url.get(); }
    void setUrl(std::optional<platform::URL> url) { m_url.set(std::move(url)); }
    const Action& actionToTake() const { return m_actionToTake; }
    void setActionToTake(Action action) { m_actionToTake = std::move(action); }
    bool hasAction() const { return static_cast<bool>(m_actionToTake); }
    platform::TimeInterval timeInterval() const { return m_timeInterval; }
    void setTimeInterval(platform::TimeInterval time) { m_timeInterval = time; }

private:
    std::weak_ptr<platform::Object> m_targetOfAction;
    bool m_sent { false };
    KZVMAPSeldomAddress m_url;
    Action m_actionToTake;
    platform::TimeInterval m_timeInterval { 0 };
};
