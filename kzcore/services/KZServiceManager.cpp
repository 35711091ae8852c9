#include "kzcore/services/KZServiceManager.h"

#include "kzcore/services/KZService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"

std::shared_ptr<KZServiceManager> KZServiceManager::sharedInstance()
{
    return platform::singleton<KZServiceManager>([] { return std::make_shared<KZServiceManager>(); });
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
    std::lock_guard lock(m_lock);
    m_services.push_back(service);
    platform::logFormat("Loading Service: %@", service->name());
    service->serviceDidRegister();
    if (m_isRunning) {
        platform::logFormat("Starting Service: %@", service->name());
        service->serviceWillStart(platform::Value());
        service->serviceDidStart();
    }
}

void KZServiceManager::startServices() { startServices(nullptr); }

void KZServiceManager::startServices(const platform::Notification* notification)
{
    platform::log("Starting Services...");
    std::lock_guard lock(m_lock);
    if (m_isRunning)
        return;
    auto userInfo = notification ? notification->userInfo : platform::Value();
    // Indexes rather than iterators: a service that starts may register another one.
    for (size_t index = 0; index < m_services.size(); ++index) {
        auto service = m_services[index];
        platform::logFormat("Starting Service: %@", service->name());
        service->serviceWillStart(userInfo);
        service->serviceDidStart();
    }
    ++m_startGeneration;
    m_isRunning = true;
}

void KZServiceManager::stopServices()
{
    platform::log("Stopping Services...");
    std::lock_guard lock(m_lock);
    if (!m_isRunning)
        return;
    m_isRunning = false;
    platform::BackgroundTaskIdentifier task = platform::kBackgroundTaskInvalid;
    beginBackgroundTask(&task);
    auto generation = m_startGeneration;
    auto self = sharedAs<KZServiceManager>();
    platform::DispatchQueue::main()->async([self, generation, task] { self->stopServicesOfPass(generation, task); });
}

void KZServiceManager::stopServicesOfPass(uint64_t generation, platform::BackgroundTaskIdentifier task)
{
    // The services stop outside the lock: one that waits in `serviceWillStop` (the network service
    // drains its requests) must not hold up registrations from other threads. A start pass that came
    // after this stop was asked for makes it stale, so the running flag and the services' states
    // never disagree.
    std::vector<std::shared_ptr<KZService>> services;
    {
        std::lock_guard lock(m_lock);
        if (generation == m_startGeneration && !m_isRunning)
            services = m_services;
    }
    for (auto& service : services) {
        {
            std::lock_guard lock(m_lock);
            if (generation != m_startGeneration)
                break;
        }
        service->serviceWillStop();
        service->serviceDidStop();
        platform::logFormat("Service %@ Stopped", service->name());
    }
    endBackgroundTask(&task);
}

bool KZServiceManager::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_isRunning;
}

std::vector<std::shared_ptr<KZService>> KZServiceManager::services() const
{
    std::lock_guard lock(m_lock);
    return m_services;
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
