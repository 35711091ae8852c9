#pragma once

#include "kzcore/services/refresh/KZRefreshRule.h"
#include "platform/base/Object.h"
#include "platform/runloop/DispatchTimerSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// A rule driven by a heartbeat: a repeating timer source on the default global queue whose first
// tick comes as soon as the rule is first started and then every `heartbeatTimeInterval` seconds.
// On each tick the rule asks `needsRefresh` and, when due, refreshes its delegate. Subclasses
// decide `needsRefresh`; here every tick is due.
//
// Rules are made through their static create functions, which build the heartbeat once the rule
// is owned (its ticks hold the rule only weakly, so a rule that is let go stops ticking).
class KZAbstractTimeBasedRefreshRule : public platform::Object, public KZRefreshRule {
    PLATFORM_OBJECT(KZAbstractTimeBasedRefreshRule, platform::Object)
public:
    static constexpr uint64_t kDefaultHeartbeatLeeway = 10;

    static std::shared_ptr<KZAbstractTimeBasedRefreshRule> createWithHeartbeatTimeInterval(
        uint64_t seconds); // initWithHeartbeatTimeInterval:
    static std::shared_ptr<KZAbstractTimeBasedRefreshRule> createWithHeartbeatTimeIntervalHeartbeatLeeway(
        uint64_t seconds, uint64_t leeway); // initWithHeartbeatTimeInterval:heartbeatLeeway:

    // Plain creation leaves the rule without a heartbeat: it can be started and stopped but never
    // ticks.
    KZAbstractTimeBasedRefreshRule() = default;
    KZAbstractTimeBasedRefreshRule(uint64_t seconds, uint64_t leeway);
    ~KZAbstractTimeBasedRefreshRule() override;

    std::shared_ptr<KZRefreshable> delegate() const override;
    // No delegate stops the rule; a new delegate restarts a started rule.
    void setDelegate(const std::weak_ptr<KZRefreshable>&) override;
    bool needsRefresh() const override;
    void start() override;
    void stop() override;
    bool isStarted() const;

    // Replaces the heartbeat with a new one built from the current interval and leeway; a started
    // rule goes on running on the new one, a stopped one stays stopped.
    void updateHeartbeatTimer();

    // Changing either rebuilds the heartbeat, as observing them would.
    uint64_t heartbeatTimeInterval() const { return m_heartbeatTimeInterval.load(); }
    void setHeartbeatTimeInterval(uint64_t);
    uint64_t hearbeatLeeway() const { return m_hearbeatLeeway.load(); }
    void setHearbeatLeeway(uint64_t);

    // The current heartbeat, for tests that look at its schedule.
    std::shared_ptr<platform::DispatchTimerSource> heartbeat() const;

protected:
    template <typename Rule, typename... Args> static std::shared_ptr<Rule> makeRule(Args&&... args)
    {
        auto rule = std::make_shared<Rule>(std::forward<Args>(args)...);
        rule->updateHeartbeatTimer();
        return rule;
    }

private:
    void tick();
    void startLocked();
    void stopLocked();

    mutable std::recursive_mutex m_lock;
    std::weak_ptr<KZRefreshable> m_delegate;
    bool m_started { false };
    std::shared_ptr<platform::DispatchTimerSource> m_heartbeat;
    std::atomic<uint64_t> m_hearbeatLeeway { kDefaultHeartbeatLeeway };
    std::atomic<uint64_t> m_heartbeatTimeInterval { 0 };
    // Ticks of one rule never overlap, even when a refresh outlasts the interval.
    std::mutex m_tickLock;
};
