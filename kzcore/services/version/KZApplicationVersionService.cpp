/*
 * Decides at construction whether this launch is a first one, an upgrade or neither, by comparing
 * the bundle's version with the stored one. The running version is stored only when the
 * application resigns active, so until then other services, such as the unit service with its
 * migration, can still see the upgrade. From that moment both answers turn false within the same
 * run. The lock guards the version fields once the object is in use; the constructor fills them
 * without it.
 */
#include "kzcore/services/version/KZApplicationVersionService.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

// A stored version comes from an earlier run; one that cannot be read counts as the lowest version
// rather than stopping every launch from here on.
uint32_t numericStoredVersion(const std::optional<std::string>& version)
{
    // A first launch also gets 0, but applicationUpgradedLocked() tests m_lastVersion first, so it
    // is not taken for an upgrade.
    if (!version)
        return 0;
    try {
        return NSBundleKZ::convertVersionStringToInteger(version);
    } catch (const platform::Exception&) {
        platform::logFormat("Unable to read the stored version %@; counting it as 0", *version);
        return 0;
    }
}

} // namespace

std::shared_ptr<KZApplicationVersionService> KZApplicationVersionService::sharedInstance()
{
    return registeredSharedInstance<KZApplicationVersionService>();
}

KZApplicationVersionService::KZApplicationVersionService()
{
    m_currentVersion = NSBundleKZ::applicationVersionNumber().value_or("");
    m_numericCurrentVersion = NSBundleKZ::convertVersionStringToInteger(m_currentVersion);
    m_lastVersion = KZServiceDefaults::stringForKey(kKZApplicationVersionServiceLastVersionRan);
    // The older key is consulted only when the new one is absent. A version taken over this way
    // makes the launch a possible upgrade instead of a first launch.
    if (!m_lastVersion) {
        if (auto older = KZServiceDefaults::stringForKey(kLastVersionRan)) {
            m_lastVersion = older;
            KZServiceDefaults::setObjectForKey(*older, kKZApplicationVersionServiceLastVersionRan);
            KZServiceDefaults::removeObjectForKey(kLastVersionRan);
            KZServiceDefaults::synchronize();
        }
    }
    m_numericLastVersion = numericStoredVersion(m_lastVersion);
    // After a downgrade, say from 5.0 to 4.9, nothing is observed and the stored 5.0 stays.
    if (applicationUpgradedLocked() || !m_lastVersion) {
        m_isObservingResignActive = true;
        platform::NotificationCenter::defaultCenter()->addObserver(this,
            platform::UIApplicationWillResignActiveNotification,
            [this](const platform::Notification&) { applicationWillResignActive(); });
    }
}

KZApplicationVersionService::~KZApplicationVersionService()
{
    // The callback holds a bare this pointer, so it must not outlive the object.
    if (m_isObservingResignActive)
        platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void KZApplicationVersionService::applicationWillResignActive()
{
    std::string current;
    {
        std::lock_guard lock(m_lock);
        // Once the first pass has made both versions equal, further notifications stop here and
        // write nothing.
        if (!applicationUpgradedLocked() && m_lastVersion)
            return;
        current = m_currentVersion;
        m_lastVersion = current;
        // The number follows the text, so the answers after this agree with the stored version.
        m_numericLastVersion = m_numericCurrentVersion;
    }
    // Works from the copy, so the lock is not held while the defaults are written.
    KZServiceDefaults::setObjectForKey(current, kKZApplicationVersionServiceLastVersionRan);
    KZServiceDefaults::synchronize();
}

// The caller holds m_lock, except in the constructor. Numbers are compared because as text "4.10"
// would sort below "4.9"; here they are 41000 and 40900.
bool KZApplicationVersionService::applicationUpgradedLocked() const
{
    return m_lastVersion && m_numericCurrentVersion > m_numericLastVersion;
}

bool KZApplicationVersionService::applicationUpgraded() const
{
    std::lock_guard lock(m_lock);
    return applicationUpgradedLocked();
}

bool KZApplicationVersionService::firstTimeLaunch() const
{
    std::lock_guard lock(m_lock);
    return !m_lastVersion;
}

uint32_t KZApplicationVersionService::numericCurrentVersion() const
{
    std::lock_guard lock(m_lock);
    return m_numericCurrentVersion;
}

uint32_t KZApplicationVersionService::numericLastVersion() const
{
    std::lock_guard lock(m_lock);
    // 0 stands for both no version and an unreadable one; firstTimeLaunch() tells them apart.
    return m_numericLastVersion;
}

std::string KZApplicationVersionService::currentVersion() const
{
    std::lock_guard lock(m_lock);
    return m_currentVersion;
}

std::optional<std::string> KZApplicationVersionService::lastVersion() const
{
    std::lock_guard lock(m_lock);
    return m_lastVersion;
}
