/*
 * Looks clips up by country code for United States places only; a null location gives an empty
 * list.
 */
#include "app/video/NRVWorldVideoService.h"

#include "app/data/NRVLocation.h"

NRVGenericVideoService::Videos NRVWorldVideoService::videosForLocation(
    const std::shared_ptr<const NRVLocation>& location) const
{
    if (!location || !isUnitedStates(*location))
        return {};
    return filedVideosForKey(location->countryCode());
}
