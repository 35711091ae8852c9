/*
 * Reports the direction of a finished scroll by comparing it with the caller's previous resting
 * offset, which each caller keeps for itself.
 */
#include "app/features/severe/SevereAlertScrollBeacons.h"

#include "app/beacons/NRVBeaconService.h"
#include "platform/ui/ScrollView.h"

namespace SevereAlertScrollBeacons {

void emitForScroll(double& storedOffset, const platform::ScrollView& scrollView, const char* upBeacon, const char* downBeacon)
{
    double offset = scrollView.contentOffset().y;
    if (storedOffset > offset)
        NRVBeaconService::sharedInstance()->emitBeacon(upBeacon);
    else if (storedOffset < offset)
        NRVBeaconService::sharedInstance()->emitBeacon(downBeacon);
    // Stored after the comparison. From 0, resting at 120 sends the down beacon; resting next at
    // 80 sends the up beacon.
    storedOffset = offset;
}

} // namespace SevereAlertScrollBeacons
