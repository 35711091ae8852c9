/*
 * Hands the application's services to NRVMasterService in one fixed sequence. The master service
 * decides whether the list still has to be registered, so a repeated call ends without effect.
 * Fetching a service's shared instance builds it if nothing has done so before, which makes this
 * function a place where services may first come to life.
 */
#include "app/services/NRVServiceList.h"

#include "app/ads/NRVAdConfigService.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/features/lumo/LumoService.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "app/services/NRVSettingsService.h"
#include "app/video/NRVLocalVideoService.h"
#include "app/video/NRVMustSeeVideoService.h"
#include "app/video/NRVOnTVVideoService.h"
#include "app/video/NRVRegionalVideoService.h"
#include "app/video/NRVUSVideoService.h"
#include "app/video/NRVWorldVideoService.h"

namespace NRVServiceList {

void registerServices()
{
    auto master = NRVMasterService::sharedInstance();
    // The claim comes before the first sharedInstance call, so a refused call neither builds a
    // service nor registers one twice.
    if (!master->claimServiceListRegistration())
        return;
    // The order in which the services start and are asked to refresh. Each line names the
    // service's place in that order; services not built yet keep their place as a comment.
    master->registerService(NRVBeaconService::sharedInstance()); // 1
    // Settings come ahead of formatting, theme and video services; a new line belongs at its
    // numbered place, because appending it at the end would change when it starts and refreshes.
    master->registerService(NRVSettingsService::sharedInstance()); // 2
    master->registerService(NRVFormattingService::sharedInstance()); // 3
    master->registerService(NRVWeatherThemeServiceIOS::sharedInstance()); // 4
    master->registerService(NRVHyperLocalService::sharedInstance()); // 5
    master->registerService(LumoService::sharedInstance()); // 6
    master->registerService(NRVAppRemoteConfigServiceIOS::sharedInstance()); // 7
    master->registerService(NRVNetworkService::sharedInstance()); // 8
    master->registerService(NRVMustSeeVideoService::sharedInstance()); // 9
    master->registerService(NRVOnTVVideoService::sharedInstance()); // 10
    master->registerService(NRVWorldVideoService::sharedInstance()); // 11
    master->registerService(NRVLocalVideoService::sharedInstance()); // 12
    master->registerService(NRVAdConfigService::sharedInstance()); // 13
    master->registerService(NRVRegionalVideoService::sharedInstance()); // 14
    master->registerService(NRVUSVideoService::sharedInstance()); // 15
}

} // namespace NRVServiceList
