/*
 * Looks up clips by a location's DMA key; the null check must come before the location is
 * dereferenced.
 */
#include "app/video/NRVLocalVideoService.h"

#include "app/data/NRVLocation.h"

NRVGenericVideoService::Videos NRVLocalVideoService::videosForLocation(
    const std::shared_ptr<const NRVLocation>& location) const
{
    if (!location || !isUnitedStates(*location))
        return {};
    return filedVideosForKey(location->dma());
}
