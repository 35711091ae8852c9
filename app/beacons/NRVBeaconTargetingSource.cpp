#include "app/beacons/NRVBeaconTargetingSource.h"

#include "platform/intl/SettableFact.h"

namespace {

// No maker until the ad targeting installs one; every test starts without it.
platform::SettableFact<NRVBeaconTargetingSource::Maker>& makerSetting()
{
    static auto* setting
        = new platform::SettableFact<NRVBeaconTargetingSource::Maker>([] { return NRVBeaconTargetingSource::Maker(); });
    return *setting;
}

} // namespace

void NRVBeaconTargetingSource::setMaker(Maker maker) { makerSetting().set(std::move(maker)); }

std::shared_ptr<NRVBeaconTargetingSource> NRVBeaconTargetingSource::make()
{
    auto maker = makerSetting().get();
    return maker ? maker() : nullptr;
}
