#include "kzcore/services/beacon/KZBeaconService.h"

#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/base/Exception.h"

std::shared_ptr<KZBeaconService> KZBeaconService::sharedInstance()
{
    return registeredSharedInstance<KZBeaconService>();
}

KZBeaconService::KZBeaconService()
{
    setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
}

void KZBeaconService::assertDatasource() const { PLATFORM_ASSERT(datasource(), kMissingDatasource); }

void KZBeaconService::serviceWillStart(const platform::Value& userInfo)
{
    assertDatasource();
    KZFileBasedService::serviceWillStart(userInfo);
}

bool KZBeaconService::updateServiceWithJSON(const platform::Value&)
{
    // Nothing here reads a beacon document yet, so none is kept: the cached copy never replaces the
    // first copy, and a stale one cannot outlive the format it was written for.
    return false;
}

void KZBeaconService::emitBeacon(const std::string&) { assertDatasource(); }

std::shared_ptr<KZTokenDatasource> KZBeaconService::datasource() const
{
    std::lock_guard lock(m_datasourceLock);
    return m_datasource.lock();
}

void KZBeaconService::setDatasource(const std::weak_ptr<KZTokenDatasource>& datasource)
{
    std::lock_guard lock(m_datasourceLock);
    m_datasource = datasource;
}
