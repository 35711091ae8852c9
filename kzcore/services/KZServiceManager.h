#pragma once

#include "platform/base/Object.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/ObserverList.h"
#include "platform/ui/Application.h"
#include "platform/values/Value.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KZService;

// The registry of the core library's long-lived services. It keeps every service that registered,
// in registration order, starts them when the application launches or comes back to the foreground,
// stops them when it goes to the background, and owns the diagnostic mode that lets a tester point
// services at other servers.
class KZServiceManager : public platform::Object {
    PLATFORM_OBJECT(KZServiceManager, platform::Object)
public:
    static constexpr const char* kKZServiceManagerDiagnosticsModeChangedNotification
        = "kKZServiceManagerDiagnosticsModeChangedNotification";
    static constexpr const char* kNRVMasterServiceDiagnosticModePersistentKey
        = "kNRVMasterServiceDiagnosticModePersistentKey";

    static std::shared_ptr<KZServiceManager> sharedInstance();
    // Class-level forms that act on the shared manager.
    static void startServicesOfSharedManager();
    static void stopServicesOfSharedManager();

    // Adds the service and brings it to the registry's state: started at once while the registry runs.
    void registerService(const std::shared_ptr<KZService>&); // registerService:
    void startServices();
    // The start pass: does nothing while the registry already runs. The notification's user info
    // goes to every service's `serviceWillStart`.
    void startServices(const platform::Notification*); // startServices:
    // The stop pass: does nothing unless the registry runs. The services are stopped at the next turn
    // of the main queue, inside a background task.
    void stopServices();

    bool isRunning() const;
    std::vector<std::shared_ptr<KZService>> services() const;

    bool diagnosticModeEnabled() const;
    void setDiagnosticModeEnabled(bool); // setDiagnosticModeEnabled:
    // Called on the setting thread whenever the diagnostic mode changes; `observer` names the
    // observation for removal.
    void addDiagnosticModeObserver(const void* observer, std::function<void(bool enabled)>);
    void removeDiagnosticModeObserver(const void* observer);

    void beginBackgroundTask(platform::BackgroundTaskIdentifier*); // beginBackgroundTask:
    void endBackgroundTask(platform::BackgroundTaskIdentifier*); // endBackgroundTask:

    KZServiceManager();
    ~KZServiceManager() override;

private:
    // One service's life-cycle calls, run in the order they were asked for and never two at once.
    // They run with no lock held, by whichever thread finds the service idle; a thread that finds it
    // busy leaves its step to the thread running the others, so no thread ever waits for another.
    struct Step {
        enum Kind { Register, Start, Stop } kind;
        platform::Value userInfo;
    };
    struct Entry {
        std::shared_ptr<KZService> service;
        std::deque<Step> steps;
        bool isBusy { false };
    };
    // Queues the step and runs the entry's steps unless another thread already runs them; called
    // with `lock` held, returns with it held.
    void runStep(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>&, Step);
    void runSteps(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>&);
    static void perform(KZService&, const Step&);
    void stopServicesOfPass(uint64_t generation, platform::BackgroundTaskIdentifier);
    static bool loadDiagnosticModeEnabled();
    static void storeDiagnosticModeEnabled(bool);

    // Guards the fields below; never held while a service is called.
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Entry>> m_entries;
    bool m_isRunning { false };
    // Counts start passes; a stop queued before the latest start is stale and does nothing.
    uint64_t m_startGeneration { 0 };
    std::atomic<bool> m_diagnosticModeEnabled { false };
    platform::ObserverList<bool> m_diagnosticModeObservers;
};
