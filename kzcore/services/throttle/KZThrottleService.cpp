/*
 * Decides whether this installation may take a named action, by comparing a stored dice value with
 * the percentage in the current document. A new document is parsed completely, swapped in under a
 * lock and then announced; a refused one leaves the old map in force. Dice values live in the
 * defaults under one key per action, apart from the document, so they outlast document changes.
 * Upgrades clear keys in two places: the constructor drops the older key form, and registration
 * drops the dice of actions marked for it.
 */
#include "kzcore/services/throttle/KZThrottleService.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/intl/RandomSource.h"
#include "platform/runloop/NotificationCenter.h"

std::shared_ptr<KZThrottleService> KZThrottleService::sharedInstance()
{
    return registeredSharedInstance<KZThrottleService>();
}

std::string KZThrottleService::throttleValueKeyForAction(const std::string& action)
{
    return platform::format("kKZThrottleServiceThrottleValue-%@", action);
}

KZThrottleService::KZThrottleService()
{
    setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
    clearOldThrottleValues();
}

void KZThrottleService::clearOldThrottleValues()
{
    if (!KZApplicationVersionService::sharedInstance()->applicationUpgraded())
        return;
    // The marker makes the clean-up happen at one upgrade and not at later ones.
    if (KZServiceDefaults::objectForKey(kKZThrottleServiceUserDefaultsUpgraded))
        return;
    for (auto& key : KZServiceDefaults::allKeys()) {
        if (key.starts_with(kOldThrottleValuePrefix))
            KZServiceDefaults::removeObjectForKey(key);
    }
    // Set even when no old key was found, but not on a launch without an upgrade.
    KZServiceDefaults::setObjectForKey("Upgraded", kKZThrottleServiceUserDefaultsUpgraded);
    KZServiceDefaults::synchronize();
}

void KZThrottleService::serviceDidRegister()
{
    // The loop below reads the throttles, so the base step has to come first; over the initial
    // empty map nothing would be removed.
    KZFileBasedService::serviceDidRegister();
    if (!KZApplicationVersionService::sharedInstance()->applicationUpgraded())
        return;
    bool isAnyRemoved = false;
    for (auto& [name, throttle] : *throttles()) {
        if (!throttle->resetsOnUpgrade())
            continue;
        // Only the key goes; the new value is drawn when the action is next asked about.
        KZServiceDefaults::removeObjectForKey(throttleValueKeyForAction(name));
        isAnyRemoved = true;
    }
    if (isAnyRemoved)
        KZServiceDefaults::synchronize();
}

bool KZThrottleService::shouldTakeActionWithName(const std::optional<std::string>& action)
{
    PLATFORM_ASSERT(action, "Action name cannot be nil");
    // Holding the pointer keeps this map, and the iterator into it, valid if an update swaps in
    // another.
    auto current = throttles();
    auto found = current->find(*action);
    // Returns before any draw, so unknown names leave no key behind.
    if (found == current->end())
        return false;
    return userValueForAction(action) <= found->second->percentageEnabled();
}

uint32_t KZThrottleService::userValueForAction(const std::optional<std::string>& action)
{
    PLATFORM_ASSERT(action, "Action name cannot be nil");
    auto key = throttleValueKeyForAction(*action);
    std::lock_guard lock(m_diceLock);
    auto stored = static_cast<uint32_t>(KZServiceDefaults::integerForKey(key));
    // 0 stands for not drawn yet, which the draw below cannot produce: 198 % 99 + 1 is 1 and 197 %
    // 99 + 1 is 99.
    if (stored >= 1)
        return stored;
    // 1 to 99: a percentage of 99 or 100 allows every installation, 0 none.
    uint32_t value = platform::RandomSource::shared()->nextUInt32() % 99 + 1;
    KZServiceDefaults::setObjectForKey(platform::Value(value), key);
    KZServiceDefaults::synchronize();
    platform::logFormat("Set User Value for %@ to %i", *action, value);
    return value;
}

bool KZThrottleService::updateServiceWithJSON(const platform::Value& root)
{
    PLATFORM_ASSERT(!root.isNull(), "Root JSON object cannot be nil");
    auto built = buildThrottlesDictionaryFromJSON(root);
    if (!built)
        return false;
    {
        std::lock_guard lock(m_throttlesLock);
        m_throttles = std::make_shared<const Throttles>(std::move(*built));
    }
    // Posted after the lock is released, because an observer that calls throttles() takes the same
    // non-recursive mutex.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kKZThrottleServiceUpdatedNotification, shared_from_this());
    return true;
}

std::optional<KZThrottleService::Throttles> KZThrottleService::buildThrottlesDictionaryFromJSON(
    const platform::Value& root) const
{
    auto list = processThrottlesUsingDictionary(root);
    if (!list) {
        platform::log("Error loading throttles");
        return std::nullopt;
    }
    Throttles throttles;
    // Assignment lets a later throttle replace an earlier one of the same name.
    for (auto& throttle : *list)
        throttles[throttle->name()] = throttle;
    return throttles;
}

std::optional<std::vector<std::shared_ptr<KZThrottle>>> KZThrottleService::processThrottlesUsingDictionary(
    const platform::Value& root) const
{
    // A document without this key counts as an empty list and is accepted; a value that is no
    // array is refused.
    auto array = arrayFromJSONUsingKey(root, "throttles");
    if (!array)
        return std::nullopt;
    std::vector<std::shared_ptr<KZThrottle>> list;
    for (size_t index = 0; index < array->size(); ++index) {
        auto throttle = KZThrottle::throttleWithJSON(array->at(index));
        if (!throttle) {
            // One bad element refuses the whole list, so a document never takes effect in part.
            platform::log("Bad Throttle Node");
            return std::nullopt;
        }
        list.push_back(std::move(throttle));
    }
    return list;
}

std::shared_ptr<const KZThrottleService::Throttles> KZThrottleService::throttles() const
{
    std::lock_guard lock(m_throttlesLock);
    return m_throttles;
}
