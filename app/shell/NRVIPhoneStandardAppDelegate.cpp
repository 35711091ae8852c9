#include "app/shell/NRVIPhoneStandardAppDelegate.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationManager.h"
#include "app/screens/settings/SettingsPopups.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "app/startup/NRVApplicationStartup.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

NRVIPhoneStandardAppDelegate::~NRVIPhoneStandardAppDelegate()
{
    if (m_gpsTimer)
        m_gpsTimer->invalidate();
}

std::shared_ptr<NRVRootScreen> NRVIPhoneStandardAppDelegate::masterViewController() const
{
    return m_masterViewController;
}

bool NRVIPhoneStandardAppDelegate::applicationDidFinishLaunchingWithOptions(
    platform::Application& application, const platform::Value& launchOptions)
{
    NRVAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
    m_gpsManager = nullptr;
    m_lastVersion = platform::UserDefaults::standardUserDefaults()->stringForKey(kLastVersionRanKey);
    auto info = NRVMainBundle::infoDictionary();
    const auto* version = info.find("CFBundleShortVersionString");
    m_currentVersion = version ? version->stringValue().value_or(std::string()) : std::string();
    m_applicationUpgraded = m_lastVersion && *m_lastVersion != m_currentVersion;
    m_showTutorial = !m_lastVersion || m_applicationUpgraded;

    auto beacons = NRVBeaconService::sharedInstance();
    const auto* push = launchOptions.find(platform::UIApplicationLaunchOptionsRemoteNotificationKey);
    if (push)
        beacons->emitBeacon("launch-from-push-notification");
    m_locationUpdating = false;

    auto ads = NRVAdManager::sharedNRVAdManager();
    if (!m_lastVersion) {
        ads->setLaunchType(1);
        beacons->emitBeacon("launch:first-time");
    } else if (m_applicationUpgraded) {
        ads->setLaunchType(2);
        beacons->emitBeacon("launch:after-upgrade");
    } else {
        ads->setLaunchType(0);
        beacons->emitBeacon(push ? "launch:push-notification" : "launch:clean");
    }
    setUpDefaultLocation();
    LumoStore::setContextSource(sharedAs<NRVIPhoneStandardAppDelegate>());
    // The settings screen's location switch and the place search start and stop GPS tracking here.
    std::weak_ptr<NRVIPhoneStandardAppDelegate> weakSelf = sharedAs<NRVIPhoneStandardAppDelegate>();
    SettingsPopups::installLocationServices(
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->startLocationServices();
        },
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->stopLocationServices();
        });

    auto screen = platform::Window::createWithScreenBounds();
    screen->setBackgroundColor(platform::Color::whiteColor());
    m_window = screen;
    legalConsentComplete();
    m_window->makeKeyAndVisible();
    return true;
}

std::filesystem::path NRVIPhoneStandardAppDelegate::storePath()
{
    return platform::Sandbox::documents() / LumoStore::kStoreFileName;
}

std::shared_ptr<platform::ManagedObjectContext> NRVIPhoneStandardAppDelegate::managedObjectContext()
{
    std::call_once(m_contextOnce, [this] {
        // A first run has no documents folder yet.
        std::error_code ignored;
        std::filesystem::create_directories(storePath().parent_path(), ignored);
        auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
        if (bundle)
            m_managedObjectContext = LumoStore::makeContext(*bundle, storePath());
    });
    return m_managedObjectContext;
}

void NRVIPhoneStandardAppDelegate::setUpDefaultLocation() { NRVApplicationStartup::ensureDefaultLocation(); }

void NRVIPhoneStandardAppDelegate::applicationWillResignActive(platform::Application&)
{
    platform::log("applicationWillResignActive");
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (!m_lastVersion || m_applicationUpgraded) {
        defaults->setObjectForKey(platform::Value(m_currentVersion), kLastVersionRanKey);
        platform::logFormat("applicationWillResignActive updating last version ran to %@", m_currentVersion);
    }
    defaults->synchronize();
}

void NRVIPhoneStandardAppDelegate::legalConsentComplete()
{
    m_consentComplete = true;
    NRVMasterService::sharedInstance()->startup();
    startLocationServices();
    auto splash = NRVBaseViewController::viewControllerFromNib<SplashScreenViewController>();
    if (!splash)
        return;
    splash->setPrivacyPolicyUpdated(m_applicationUpgraded);
    splash->setDelegate(std::static_pointer_cast<SplashScreenDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()));
    if (m_window)
        m_window->setRootViewController(splash);
}

void NRVIPhoneStandardAppDelegate::splashScreenComplete()
{
    auto root = NRVBaseViewController::viewControllerFromNib<NRVMasterViewController>();
    if (!root)
        return;
    root->setShowTutorial(m_showTutorial);
    m_masterViewController = root;
    if (m_window)
        m_window->setRootViewController(root);
}

void NRVIPhoneStandardAppDelegate::applicationDidEnterBackground(platform::Application&) { stopLocationServices(); }

void NRVIPhoneStandardAppDelegate::applicationWillEnterForeground(platform::Application&)
{
    // Consent counts as given for the whole process once it was, so the GPS page keeps following
    // the device after every trip to the background.
    if (m_consentComplete)
        startLocationServices();
}

void NRVIPhoneStandardAppDelegate::applicationWillTerminate(platform::Application&) { stopLocationServices(); }
