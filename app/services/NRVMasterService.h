#pragma once

#include "app/services/NRVGenericServiceDelegate.h"
#include "platform/base/Object.h"
#include "platform/runloop/ObserverList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class NRVGenericService;

namespace platform {
class Timer;
}

// The application's registry of long-lived services. It starts them in the order of its list,
// asks each every 45 s whether its timed refresh is due, offers a barrier that completes once every
// service is ready, and holds the hidden diagnostic mode. The list is filled in a fixed order by
// NRVServiceList::registerServices.
class NRVMasterService : public platform::Object, public NRVGenericServiceDelegate {
    PLATFORM_OBJECT(NRVMasterService, platform::Object)
public:
    static constexpr const char* kNRVMasterServiceDiagnosticModeKey = "kNRVMasterServiceDiagnosticModeKey";
    static constexpr double kTimerInterval = 45;
    // How long the readiness barrier waits for services that never get ready.
    static constexpr double kReadinessTimeLimit = 10;

    static std::shared_ptr<NRVMasterService> sharedInstance();

    NRVMasterService();
    ~NRVMasterService() override;

    // Appends the service; no duplicate test.
    void registerService(const std::shared_ptr<NRVGenericService>&); // registerService:
    std::vector<std::shared_ptr<NRVGenericService>> services() const;
    // True the first time it is asked for this registry: the ordered list is registered once.
    bool claimServiceListRegistration();

    void startup();
    void shutdown();
    void timerFired();
    bool isRunning() const;

    // Calls the observer's `serviceIsReady:` with null on the main queue once every service is
    // ready, or once the time limit has passed.
    void notifyWhenAllServicesAreReady(
        const std::weak_ptr<NRVGenericServiceDelegate>&); // notifyWhenAllServicesAreReady:
    void serviceIsReady(const std::shared_ptr<NRVGenericService>&) override;
    int32_t servicesWaitingCount() const;

    bool diagnosticModeEnabled() const { return m_diagnosticModeEnabled.load(); }
    // Every set is announced to the observers; the user default is written when the value changes.
    void setDiagnosticModeEnabled(bool); // setDiagnosticModeEnabled:
    // Called on the setting thread at every set of the diagnostic mode.
    void addDiagnosticModeObserver(const void* observer, std::function<void(bool enabled)>);
    void removeDiagnosticModeObserver(const void* observer);

private:
    void readinessWaitEnded(uint64_t generation, bool timedOut);

    mutable std::recursive_mutex m_lock;
    std::shared_ptr<platform::Timer> m_timer;
    std::vector<std::shared_ptr<NRVGenericService>> m_services;
    bool m_running { false };
    std::atomic<bool> m_diagnosticModeEnabled { false };
    std::atomic<bool> m_isServiceListRegistered { false };
    // The services not yet ready in the current readiness wait.
    std::set<const NRVGenericService*> m_waitingServices;
    uint64_t m_readinessGeneration { 0 };
    std::weak_ptr<NRVGenericServiceDelegate> m_delegate;
    platform::ObserverList<bool> m_diagnosticModeObservers;
};
