/*
 * Ties a refresh rule to the service's life cycle. On a start the base records its state first and
 * the rule starts after it; on a stop the rule goes first. The life-cycle methods take a shared
 * copy of the rule under the lock and call it with the lock released, so a rule replaced meanwhile
 * lives until the call ends.
 */
#include "kzcore/services/KZRefreshableService.h"

#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSObjectKZ.h"
#include "platform/base/Exception.h"

void KZRefreshableService::serviceWillStart(const platform::Value& userInfo)
{
    auto rule = refreshRule();
    if (!rule)
        platform::Exception::raise(kKZServiceException, "Refreshable Service <%@> does not have a refresh rule!",
            NSObjectKZ::className(*this));
    attachRuleDelegate(rule);
    KZService::serviceWillStart(userInfo);
}

void KZRefreshableService::serviceDidStart()
{
    KZService::serviceDidStart();
    if (auto rule = refreshRule())
        rule->start();
}

void KZRefreshableService::serviceWillStop()
{
    if (auto rule = refreshRule())
        rule->stop();
    KZService::serviceWillStop();
}

void KZRefreshableService::diagnosticsChanged()
{
    if (auto rule = refreshRule()) {
        rule->stop();
        rule->start();
    }
}

void KZRefreshableService::serviceDidRegister()
{
    KZService::serviceDidRegister();
    if (auto rule = refreshRule())
        attachRuleDelegate(rule);
}

std::shared_ptr<KZRefreshRule> KZRefreshableService::refreshRule() const
{
    std::lock_guard lock(m_ruleLock);
    return m_refreshRule;
}

void KZRefreshableService::setRefreshRule(std::shared_ptr<KZRefreshRule> rule)
{
    {
        std::lock_guard lock(m_ruleLock);
        m_refreshRule = rule;
    }
    if (rule)
        attachRuleDelegate(rule);
}

void KZRefreshableService::attachRuleDelegate(const std::shared_ptr<KZRefreshRule>& rule)
{
    // Inside the constructor there is no owner yet to point the rule at.
    auto self = std::dynamic_pointer_cast<KZRefreshableService>(weak_from_this().lock());
    // Registration and start attach again, so a rule that already points here is left alone. The
    // rule must not be null. It gets a weak pointer because the service owns the rule.
    if (!self || rule->delegate().get() == static_cast<KZRefreshable*>(this))
        return;
    rule->setDelegate(std::weak_ptr<KZRefreshable>(self));
}

void KZRefreshableService::setCurrentMode(unsigned mode)
{
    // The effective mode is compared, not the stored one: with diagnostic mode off, asking for 1
    // passes each time.
    if (currentMode() == mode)
        return;
    // Stored first, so a `refresh` that reads the mode finds the new one.
    KZService::setCurrentMode(mode);
    refresh();
}

void KZRefreshableService::refresh() { NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "refresh"); }
