#pragma once

#include "kzcore/services/KZService.h"
#include "kzcore/services/refresh/KZRefreshRule.h"

#include <memory>
#include <mutex>

// A service that keeps remote data current on its own: its refresh rule runs while the service is
// started and calls `refresh` whenever the rule finds it due. A change of the diagnostic mode
// restarts the rule; a change of the service's mode refreshes at once.
class KZRefreshableService : public KZService, public KZRefreshable {
    PLATFORM_OBJECT(KZRefreshableService, KZService)
public:
    static constexpr const char* kKZServiceException = "KZService Exception";

    // Raises "KZService Exception" when the service has no refresh rule.
    void serviceWillStart(const platform::Value& userInfo) override;
    void serviceDidStart() override;
    void serviceWillStop() override;
    void diagnosticsChanged() override;
    void serviceDidRegister() override;

    std::shared_ptr<KZRefreshRule> refreshRule() const;
    // Owns the rule and makes the service its delegate. A rule set while the service is being made
    // gets its delegate when the service registers.
    void setRefreshRule(std::shared_ptr<KZRefreshRule>); // setRefreshRule:

    // Refreshes at once, on the caller's thread, when the effective mode changes.
    void setCurrentMode(unsigned) override; // setCurrentMode:

    // Abstract: each concrete service fetches its data here.
    void refresh() override;

private:
    void attachRuleDelegate(const std::shared_ptr<KZRefreshRule>&);

    mutable std::mutex m_ruleLock;
    std::shared_ptr<KZRefreshRule> m_refreshRule;
};
