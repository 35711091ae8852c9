#include "app/startup/NRVApplicationStartup.h"

#include "app/ads/AdParametersService.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/datasource/PV3JSONDatasource.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVServiceList.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Check.h"
#include "platform/runloop/DispatchQueue.h"

namespace NRVApplicationStartup {

void ensureDefaultLocation(StartingState startingState)
{
    auto manager = NRVLocationManager::sharedInstance();
    if (manager->hasValidCurrentLocation()) {
        auto current = manager->currentLocation();
        bool isDefault = current && current->key() == std::optional<std::string>(kDefaultLocationKey);
        if (startingState == StartingState::Kept || isDefault)
            return;
    }
    auto place = std::make_shared<NRVLocationIdentity>();
    place->setType(NRVLocationIdentity::kTypeLocationId);
    place->setKey(std::string(kDefaultLocationKey));
    place->setCountryCode(std::string(kDefaultLocationCountryCode));
    manager->setCurrentLocation(place);
    manager->addFavoriteLocation(place);
}

void resetScreenChoices()
{
    auto settings = NRVSettingsService::sharedInstance();
    // Each is written only when it differs, so that a run that finds them as they should be writes
    // nothing.
    if (settings->mapLayer() != NRVSettingsService::kDefaultMapLayer)
        settings->setMapLayer(std::string(NRVSettingsService::kDefaultMapLayer));
    settings->setIsWeatherDetailsViewVisible(false);
}

void launch(StartingState startingState)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The registry is still empty here; each core service starts when it first registers.
    KZServiceManager::startServicesOfSharedManager();
    // The beacon service reads its user agent from the ad targeting when it is made.
    AdParametersService::installBeaconTargetingMaker();
    NRVServiceList::registerServices();
    // The weather-data client is made by name; this keeps its class in the program.
    PLATFORM_CHECK(PV3JSONDatasource::isRegistered());
    ensureDefaultLocation(startingState);
    if (startingState == StartingState::Default)
        resetScreenChoices();
    // Making the cache also makes it the saved-place manager's way of resolving places; its first
    // validation asks for the current place.
    ApplicationCacheFactory::sharedInstance();
    NRVMasterService::sharedInstance()->startup();
    // The version and throttle services join at the end of launch.
    KZApplicationVersionService::sharedInstance();
    KZThrottleService::sharedInstance();
}

} // namespace NRVApplicationStartup
