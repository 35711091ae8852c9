#include "app/services/NRVServiceList.h"

#include "app/ads/NRVAdConfigService.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "app/services/NRVSettingsService.h"

namespace NRVServiceList {

void registerServices()
{
    auto master = NRVMasterService::sharedInstance();
    if (!master->claimServiceListRegistration())
        return;
    // The order in which the services start and are asked to refresh. Each line names the
    // service's place in that order; services not built yet keep their place as a comment.
    master->registerService(NRVBeaconService::sharedInstance()); // 1
    master->registerService(NRVSettingsService::sharedInstance()); // 2
    master->registerService(NRVFormattingService::sharedInstance()); // 3
    //  4 NRVWeatherThemeServiceIOS
    master->registerService(NRVHyperLocalService::sharedInstance()); // 5
    //  6 LumoService
    master->registerService(NRVAppRemoteConfigServiceIOS::sharedInstance()); // 7
    master->registerService(NRVNetworkService::sharedInstance()); // 8
    //  9 NRVMustSeeVideoService
    // 10 NRVOnTVVideoService
    // 11 NRVWorldVideoService
    // 12 NRVLocalVideoService
    master->registerService(NRVAdConfigService::sharedInstance()); // 13
    // 14 NRVRegionalVideoService
    // 15 NRVUSVideoService
}

} // namespace NRVServiceList
