/*
 * Supplies the phone's document builder to the shared loading code and hands out the one instance
 * of the service.
 */
#include "app/services/NRVAppRemoteConfigServiceIOS.h"

#include "app/config/ApplicationConfigBuilderIOS.h"

std::shared_ptr<NRVAppRemoteConfigServiceIOS> NRVAppRemoteConfigServiceIOS::sharedInstance()
{
    return sharedInstanceOf<NRVAppRemoteConfigServiceIOS>();
}

std::shared_ptr<ApplicationConfigBuilder> NRVAppRemoteConfigServiceIOS::newConfigBuilder() const
{
    return std::make_shared<ApplicationConfigBuilderIOS>();
}
