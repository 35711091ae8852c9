/*
 * Answers what other screens ask about the running application: its delegate and root screen,
 * whether this launch follows an upgrade, and where the sandbox folders lie. Both lookups start
 * from the shared application's delegate, and a failed cast travels on as null, so callers must
 * check the result.
 */
#include "app/shell/NRVAppDelegate.h"

#include "app/shell/NRVRootScreen.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

std::shared_ptr<NRVAppDelegate> NRVAppDelegate::currentAppDelegate()
{
    return std::dynamic_pointer_cast<NRVAppDelegate>(platform::Application::sharedApplication()->delegate());
}

bool NRVAppDelegate::applicationUpgraded() const
{
    // A fresh install has neither a stored version nor an old list and answers false; "5.1" stored
    // against "5.2" running answers true.
    if (!m_lastVersion)
        return oldLocationsExist();
    return *m_lastVersion != m_currentVersion;
}

bool NRVAppDelegate::oldLocationsExist() const
{
    return !platform::UserDefaults::standardUserDefaults()->objectForKey(kOldLocationListKey).isNull();
}

std::filesystem::path NRVAppDelegate::applicationDocumentsDirectory() const { return platform::Sandbox::documents(); }

std::filesystem::path NRVAppDelegate::applicationCachesDirectory() const { return platform::Sandbox::caches(); }

std::filesystem::path NRVAppDelegate::applicationLibraryDirectory() const { return platform::Sandbox::library(); }

std::shared_ptr<NRVRootScreen> currentRootScreen()
{
    auto delegate = NRVAppDelegate::currentAppDelegate();
    return delegate ? delegate->masterViewController() : nullptr;
}
