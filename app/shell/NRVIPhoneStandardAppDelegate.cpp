#include "app/shell/NRVIPhoneStandardAppDelegate.h"

#include "app/services/NRVMasterService.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/Timer.h"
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
