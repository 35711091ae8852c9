#pragma once

namespace platform {
class ScrollView;
}

namespace SevereAlertScrollBeacons {

// When a scroll comes to rest: the up beacon when the vertical offset got smaller than the stored
// one, the down beacon when it got larger, nothing when equal; then the offset is stored.
void emitForScroll(double& storedOffset, const platform::ScrollView&, const char* upBeacon, const char* downBeacon);

} // namespace SevereAlertScrollBeacons
