#include "kzcore/services/KZServiceManager.h"

#include "kzcore/services/KZService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"

std::shared_ptr<KZServiceManager> KZServiceManager::sharedInstance()
{
    return platform::singletonMadeOnce<KZServiceManager>([] { return std::make_shared<KZServiceManager>(); });
}

void KZServiceManager::startServicesOfSharedManager() { sharedInstance()->startServices(); }

void KZServiceManager::stopServicesOfSharedManager() { sharedInstance()->stopServices(); }

KZServiceManager::KZServiceManager()
{
    m_diagnosticModeEnabled = loadDiagnosticModeEnabled();
    auto center = platform::NotificationCenter::defaultCenter();
    // The registry follows the application by itself as well; together with the delegate's own
    // calls exactly one pass runs, because a pass in the state it leads to does nothing.
    center->addObserver(this, platform::UIApplicationWillEnterForegroundNotification,
        [this](const platform::Notification& notification) { startServices(&notification); });
    center->addObserver(this, platform::UIApplicationDidEnterBackgroundNotification,
        [this](const platform::Notification&) { stopServices(); });
}

KZServiceManager::~KZServiceManager() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void KZServiceManager::registerService(const std::shared_ptr<KZService>& service)
{
    platform::logFormat("Registering Service: %@", service->name());
    auto entry = std::make_shared<Entry>();
    entry->service = service;
    std::unique_lock lock(m_lock);
    m_entries.push_back(entry);
    entry->steps.push_back({ Step::Register, platform::Value() });
    if (m_isRunning)
        entry->steps.push_back({ Step::Start, platform::Value() });
    // The registering thread runs the steps itself, so the service has registered (and started, while
    // the registry runs) when this returns; a start pass meanwhile leaves its step to this thread.
    entry->isBusy = true;
    runSteps(lock, entry);
}

void KZServiceManager::startServices() { startServices(nullptr); }

void KZServiceManager::startServices(const platform::Notification* notification)
{
    platform::log("Starting Services...");
    auto userInfo = notification ? notification->userInfo : platform::Value();
    std::unique_lock lock(m_lock);
    if (m_isRunning)
        return;
    ++m_startGeneration;
    m_isRunning = true;
    // A service registered from here on (one that starts may register another) finds the registry
    // running and starts by itself; the pass starts the ones registered before it.
    auto entries = m_entries;
    for (auto& entry : entries)
        runStep(lock, entry, { Step::Start, userInfo });
}

void KZServiceManager::stopServices()
{
    platform::log("Stopping Services...");
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_isRunning)
            return;
        m_isRunning = false;
        generation = m_startGeneration;
    }
    platform::BackgroundTaskIdentifier task = platform::kBackgroundTaskInvalid;
    beginBackgroundTask(&task);
    auto self = sharedAs<KZServiceManager>();
    platform::DispatchQueue::main()->async([self, generation, task] { self->stopServicesOfPass(generation, task); });
}

void KZServiceManager::stopServicesOfPass(uint64_t generation, platform::BackgroundTaskIdentifier task)
{
    // A start pass that came after this stop was asked for makes it stale, so the running flag and
    // the services' states never disagree. A stop queued on a service is run before any start queued
    // after it.
    {
        std::unique_lock lock(m_lock);
        std::vector<std::shared_ptr<Entry>> entries;
        if (generation == m_startGeneration && !m_isRunning)
            entries = m_entries;
        for (auto& entry : entries) {
            if (generation != m_startGeneration)
                break;
            runStep(lock, entry, { Step::Stop, platform::Value() });
        }
    }
    endBackgroundTask(&task);
}

void KZServiceManager::runStep(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>& entry, Step step)
{
    entry->steps.push_back(std::move(step));
    if (entry->isBusy)
        return;
    entry->isBusy = true;
    runSteps(lock, entry);
}

void KZServiceManager::runSteps(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>& entry)
{
    while (!entry->steps.empty()) {
        auto step = std::move(entry->steps.front());
        entry->steps.pop_front();
        lock.unlock();
        try {
            perform(*entry->service, step);
        } catch (...) {
            lock.lock();
            entry->isBusy = false;
            throw;
        }
        lock.lock();
    }
    entry->isBusy = false;
}

void KZServiceManager::perform(KZService& service, const Step& step)
{
    switch (step.kind) {
    case Step::Register:
        platform::logFormat("Loading Service: %@", service.name());
        service.serviceDidRegister();
        return;
    case Step::Start:
        platform::logFormat("Starting Service: %@", service.name());
        service.serviceWillStart(step.userInfo);
        service.serviceDidStart();
        return;
    case Step::Stop:
        service.serviceWillStop();
        service.serviceDidStop();
        platform::logFormat("Service %@ Stopped", service.name());
        return;
    }
}

bool KZServiceManager::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_isRunning;
}

std::vector<std::shared_ptr<KZService>> KZServiceManager::services() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::shared_ptr<KZService>> services;
    services.reserve(m_entries.size());
    for (auto& entry : m_entries)
        services.push_back(entry->service);
    return services;
}

bool KZServiceManager::diagnosticModeEnabled() const { return m_diagnosticModeEnabled.load(); }

void KZServiceManager::setDiagnosticModeEnabled(bool enabled)
{
    if (m_diagnosticModeEnabled.exchange(enabled) == enabled)
        return;
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kKZServiceManagerDiagnosticsModeChangedNotification, sharedAs<KZServiceManager>());
    storeDiagnosticModeEnabled(enabled);
    m_diagnosticModeObservers.notify(enabled);
}

void KZServiceManager::addDiagnosticModeObserver(const void* observer, std::function<void(bool)> callback)
{
    m_diagnosticModeObservers.add(observer, std::move(callback));
}

void KZServiceManager::removeDiagnosticModeObserver(const void* observer)
{
    m_diagnosticModeObservers.remove(observer);
}

bool KZServiceManager::loadDiagnosticModeEnabled()
{
    auto stored = KZServiceDefaults::objectForKey(kNRVMasterServiceDiagnosticModePersistentKey);
    return stored && stored->boolValue().value_or(false);
}

void KZServiceManager::storeDiagnosticModeEnabled(bool enabled)
{
    KZServiceDefaults::setObjectForKey(platform::Value(enabled), kNRVMasterServiceDiagnosticModePersistentKey);
}

void KZServiceManager::beginBackgroundTask(platform::BackgroundTaskIdentifier* task)
{
    // The expiration handler ends the same task; its identifier is known only once the task exists.
    auto identifier = std::make_shared<platform::BackgroundTaskIdentifier>(platform::kBackgroundTaskInvalid);
    std::weak_ptr<platform::Application> weakApplication = platform::Application::sharedApplication();
    *identifier = platform::Application::sharedApplication()->beginBackgroundTaskWithExpirationHandler(
        [identifier, weakApplication] {
            if (auto application = weakApplication.lock())
                application->endBackgroundTask(*identifier);
        });
    *task = *identifier;
}

void KZServiceManager::endBackgroundTask(platform::BackgroundTaskIdentifier* task)
{
    platform::Application::sharedApplication()->endBackgroundTask(*task);
    *task = platform::kBackgroundTaskInvalid;
}
