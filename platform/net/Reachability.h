#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Object.h"

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class Timer;

// Whether the internet can be reached: a real answer (some interface other than loopback is up
// and has an address) unless a setting overrides it, as tests do. Changes of the answer are posted
// as "kReachabilityChangedNotification" with this object and the user info {"reachable": bool}.
class Reachability : public Object {
    PLATFORM_OBJECT(Reachability, Object)
public:
    static constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";
    static constexpr const char* kReachableKey = "reachable";

    static std::shared_ptr<Reachability> shared();

    bool isInternetReachable() const;

    // Overrides the real answer (nothing puts it back); posts the change notification when the
    // answer changes. Test teardown removes the setting.
    void setReachableOverride(std::optional<bool>);

    // Checks the real answer every `interval` seconds on the main run loop and posts changes.
    void startNotifier(TimeInterval interval = 5);
    void stopNotifier();

    static bool hasActiveNonLoopbackInterface();

    Reachability() = default;
    ~Reachability() override;

private:
    void postIfChanged();

    mutable std::mutex m_lock;
    std::optional<bool> m_override;
    std::optional<bool> m_lastAnswer;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
