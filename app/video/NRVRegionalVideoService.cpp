/*
 * Looks up the clips filed under a place's nine-region code; no place gives none.
 */
#include "app/video/NRVRegionalVideoService.h"

#include "app/data/NRVLocation.h"

NRVGenericVideoService::Videos NRVRegionalVideoService::videosForLocation(
    const std::shared_ptr<const NRVLocation>& location) const
{
    if (!location)
        return {};
    return filedVideosForKey(location->region9());
}
