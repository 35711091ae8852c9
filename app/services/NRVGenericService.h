#pragma once

#include "app/services/NRVGenericServiceDelegate.h"
#include "platform/base/Object.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/values/Date.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The base of the application's long-lived services: the ready flag that the start-up barrier
// polls, a mode per service class for the hidden diagnostic mode, and the timed refresh of twice a
// day, after 09:15 and after 17:15 US-Eastern time (at once when the service never refreshed or its
// last refresh is a day old).
//
// A concrete service answers its one instance through `sharedInstanceOf<T>()`. It joins the
// registry only through the registry's ordered service list (NRVServiceList), never on its own.
class NRVMasterService;

class NRVGenericService : public platform::Object {
    PLATFORM_OBJECT(NRVGenericService, platform::Object)
public:
    static constexpr double kReadinessPollInterval = 0.1;

    NRVGenericService();
    ~NRVGenericService() override;

    // The one instance of a concrete service class, made once (thread-safe).
    template <typename T> static std::shared_ptr<T> sharedInstanceOf()
    {
        return platform::singletonMadeOnce<T>([] { return std::make_shared<T>(); });
    }

    // True makes the registry run `start` and `timedRefresh` on the main queue instead of the
    // default global queue.
    virtual bool requiresMainThread() const { return false; }

    int32_t currentMode() const;
    // Unchanged modes do nothing; otherwise the mode is stored under `currentModeKey` and the
    // service refreshes.
    void setCurrentMode(int32_t); // setCurrentMode:

    virtual void start();
    virtual void refresh();
    virtual void prepareToStop();

    // "<class name>LastRefreshDateKey".
    virtual std::string serviceLastRefreshDateKey() const;
    static std::string lastRefreshDateKeyOf(const std::string& className);
    // "<class name>Mode".
    std::string currentModeKey() const;

    // The twice-a-day rule. The date is stored only once the refresh reports success, so a failed
    // download is asked again at the next tick.
    virtual void timedRefresh();

    // Whether the twice-a-day rule asks for a refresh at `now` after one at `lastRefresh`
    // (nothing: never refreshed).
    static bool isTimedRefreshDue(std::optional<platform::Date> lastRefresh, platform::Date now);
    // The rule that `timedRefresh` applies; the twice-a-day rule unless a service keeps its own.
    virtual bool isRefreshDueAt(std::optional<platform::Date> lastRefresh, platform::Date now) const
    {
        return isTimedRefreshDue(lastRefresh, now);
    }

    // The readiness poll: the delegate hears `serviceIsReady:` once the service is ready.
    void notifyWhenServiceBecomesReady(
        const std::weak_ptr<NRVGenericServiceDelegate>&); // notifyWhenServiceBecomesReady:
    void recheckReadyState();
    // Ends a poll that nobody waits for any more.
    void stopWaitingForReadiness();

    bool ready() const { return m_ready.load(); }
    void setReady(bool ready) { m_ready.store(ready); }

    std::optional<platform::Date> lastRefreshDate() const;
    void setLastRefreshDate(std::optional<platform::Date>);
    std::optional<platform::Date> startTime() const;

protected:
    // The refresh that the timed refresh runs. A service whose refresh finishes later (a download)
    // overrides this and calls the completion with whether it succeeded; the base refreshes and
    // reports success at once. The completion must be called exactly once, on any thread: until
    // it is, no further timed refresh of this service starts.
    virtual void refreshWithCompletion(std::function<void(bool succeeded)>);
    // The stored last-refresh date; a date in the future counts as none.
    std::optional<platform::Date> storedLastRefreshDate() const;
    // Stores now under `serviceLastRefreshDateKey` and synchronises the user defaults.
    void recordRefreshDate();

private:
    void diagnosticModeChanged();
    void loadModeOnce() const;
    void recheckReadyState(uint64_t generation);

    mutable std::mutex m_lock;
    std::weak_ptr<NRVGenericServiceDelegate> m_delegate;
    std::optional<platform::Date> m_startTime;
    mutable std::atomic<int32_t> m_currentMode { 0 };
    std::atomic<bool> m_ready { false };
    std::optional<platform::Date> m_lastRefreshDate;
    std::atomic<bool> m_isTimedRefreshInFlight { false };
    std::atomic<uint64_t> m_readinessGeneration { 0 };
    mutable std::once_flag m_modeLoaded;
    std::weak_ptr<NRVMasterService> m_master;
};
