/*
 * Starts the registered services, ticks their timed refresh and waits for all of them to become
 * ready. Calls to start and refresh a service are posted to a queue, so one slow service does not
 * hold up the loop over the others. Entering the background shuts the registry down and returning
 * to the foreground starts it again. A readiness wait runs from notifyWhenAllServicesAreReady
 * through serviceIsReady, or the time limit, to readinessWaitEnded, where a generation number lets
 * each wait end once at most.
 */
#include "app/services/NRVMasterService.h"

#include "app/services/NRVGenericService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"

namespace {

std::shared_ptr<platform::DispatchQueue> queueFor(const NRVGenericService& service)
{
    return service.requiresMainThread() ? platform::DispatchQueue::main() : platform::DispatchQueue::global();
}

} // namespace

std::shared_ptr<NRVMasterService> NRVMasterService::sharedInstance()
{
    return platform::singletonMadeOnce<NRVMasterService>([] { return std::make_shared<NRVMasterService>(); });
}

NRVMasterService::NRVMasterService()
{
    // Only the exact text "yes" turns the mode on; a missing default leaves it off. The flag is
    // set directly, so nothing is announced or written back.
    auto stored = KZServiceDefaults::stringForKey(kNRVMasterServiceDiagnosticModeKey);
    m_diagnosticModeEnabled.store(stored && *stored == "yes");

    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(this, platform::UIApplicationDidEnterBackgroundNotification,
        [this](const platform::Notification&) { shutdown(); });
    center->addObserver(this, platform::UIApplicationWillEnterForegroundNotification,
        [this](const platform::Notification&) { startup(); });
}

NRVMasterService::~NRVMasterService()
{
    // Both callbacks hold a plain `this`, so they must be gone before the object is.
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_timer)
        m_timer->invalidate();
}

void NRVMasterService::registerService(const std::shared_ptr<NRVGenericService>& service)
{
    std::lock_guard lock(m_lock);
    m_services.push_back(service);
}

std::vector<std::shared_ptr<NRVGenericService>> NRVMasterService::services() const
{
    // Hands out a copy, which callers can walk without holding the lock.
    std::lock_guard lock(m_lock);
    return m_services;
}

// exchange returns the old value, so the first caller gets true and later ones false, even when
// two ask at the same moment.
bool NRVMasterService::claimServiceListRegistration() { return !m_isServiceListRegistered.exchange(true); }

void NRVMasterService::startup()
{
    std::lock_guard lock(m_lock);
    if (m_running)
        return;
    // A service registered after this loop is not started until the next startup, though the ticks
    // reach it, as they read the list afresh.
    for (auto& service : m_services)
        queueFor(*service)->async([service] { service->start(); });
    // The first tick comes now instead of 45 s later. It takes m_lock again through services(),
    // which works because the mutex is recursive.
    timerFired();
    std::weak_ptr<NRVMasterService> weakThis = weakAs<NRVMasterService>();
    m_timer = platform::Timer::scheduledTimer(kTimerInterval, true, [weakThis](platform::Timer&) {
        if (auto self = weakThis.lock())
            self->timerFired();
    });
    m_running = true;
}

void NRVMasterService::shutdown()
{
    // Stops the ticks only: the services are not told, and work already queued still runs.
    // Clearing m_running lets the next startup start every service again.
    std::lock_guard lock(m_lock);
    m_running = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

bool NRVMasterService::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_running;
}

void NRVMasterService::timerFired()
{
    for (auto& service : services())
        queueFor(*service)->async([service] { service->timedRefresh(); });
}

void NRVMasterService::notifyWhenAllServicesAreReady(const std::weak_ptr<NRVGenericServiceDelegate>& observer)
{
    std::lock_guard lock(m_lock);
    // A new call replaces a wait still running: the earlier one's generation is now out of date,
    // so its observer is not called.
    auto generation = ++m_readinessGeneration;
    m_delegate = observer;
    m_waitingServices.clear();
    // The pointers serve as identities only; m_services keeps the objects alive. A service
    // registered twice counts once here.
    for (auto& service : m_services)
        m_waitingServices.insert(service.get());

    std::weak_ptr<NRVMasterService> weakThis = weakAs<NRVMasterService>();
    if (m_waitingServices.empty()) {
        // Nothing to wait for: the observer hears it at the next turn, as it would after a wait.
        platform::DispatchQueue::main()->async([weakThis, generation] {
            if (auto self = weakThis.lock())
                self->readinessWaitEnded(generation, false);
        });
        return;
    }
    for (auto& service : m_services) {
        platform::DispatchQueue::main()->async(
            [service, weakThis] { service->notifyWhenServiceBecomesReady(weakThis); });
    }
    // A service that never gets its data (a file that cannot be read) must not hold the splash
    // screen for ever.
    platform::dispatchAfter(kReadinessTimeLimit, platform::DispatchQueue::main(), [weakThis, generation] {
        if (auto self = weakThis.lock())
            self->readinessWaitEnded(generation, true);
    });
}

void NRVMasterService::serviceIsReady(const std::shared_ptr<NRVGenericService>& service)
{
    uint64_t generation;
    {
        std::lock_guard lock(m_lock);
        // A service of an earlier wait, or one already counted, does not count again.
        if (!service || !m_waitingServices.erase(service.get()))
            return;
        if (!m_waitingServices.empty())
            return;
        // Copied under the lock and passed on after it is released. If a new wait begins in
        // between, the number no longer matches and that wait is left alone.
        generation = m_readinessGeneration;
    }
    readinessWaitEnded(generation, false);
}

void NRVMasterService::readinessWaitEnded(uint64_t generation, bool timedOut)
{
    std::shared_ptr<NRVGenericServiceDelegate> observer;
    std::vector<std::shared_ptr<NRVGenericService>> notReady;
    {
        std::lock_guard lock(m_lock);
        // With a wait of generation 1, its end moves the number to 2, so the time limit's task,
        // still carrying 1, returns here.
        if (generation != m_readinessGeneration)
            return;
        // Ends this wait: later answers of its services find no wait to count in.
        ++m_readinessGeneration;
        // Gathered before the set is cleared, in the order of the list.
        for (auto& service : m_services) {
            if (m_waitingServices.contains(service.get()))
                notReady.push_back(service);
        }
        m_waitingServices.clear();
        observer = m_delegate.lock();
    }
    if (timedOut) {
        std::string names;
        for (auto& service : notReady) {
            // Ends the service's own polling, which would otherwise go on for data that may never
            // come.
            service->stopWaitingForReadiness();
            names += names.empty() ? service->className() : ", " + service->className();
        }
        platform::logFormat(
            "All Services Ready. Not ready after %d s: %@", static_cast<int>(kReadinessTimeLimit), names);
    } else {
        platform::log("All Services Ready.");
    }
    if (!observer)
        return;
    // Posted, because the last service may have reported from another thread. Null tells the
    // observer that this is about all services, not one.
    platform::DispatchQueue::main()->async([observer] { observer->serviceIsReady(nullptr); });
}

int32_t NRVMasterService::servicesWaitingCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int32_t>(m_waitingServices.size());
}

void NRVMasterService::setDiagnosticModeEnabled(bool enabled)
{
    if (m_diagnosticModeEnabled.exchange(enabled) != enabled) {
        KZServiceDefaults::setObjectForKey(platform::Value(enabled ? "yes" : "no"), kNRVMasterServiceDiagnosticModeKey);
        KZServiceDefaults::synchronize();
    }
    m_diagnosticModeObservers.notify(enabled);
}

void NRVMasterService::addDiagnosticModeObserver(const void* observer, std::function<void(bool enabled)> callback)
{
    m_diagnosticModeObservers.add(observer, std::move(callback));
}

void NRVMasterService::removeDiagnosticModeObserver(const void* observer)
{
    m_diagnosticModeObservers.remove(observer);
}
