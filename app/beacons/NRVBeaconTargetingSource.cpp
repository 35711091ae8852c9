#include "app/beacons/NRVBeaconTargetingSource.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace {

struct MakerSetting {
    std::mutex lock;
    NRVBeaconTargetingSource::Maker maker;
};

MakerSetting& makerSetting()
{
    static MakerSetting* setting = [] {
        auto* setting = new MakerSetting;
        platform::SingletonRegistry::shared().addResetHook([setting] {
            std::lock_guard lock(setting->lock);
            setting->maker = nullptr;
        });
        return setting;
    }();
    return *setting;
}

} // namespace

void NRVBeaconTargetingSource::setMaker(Maker maker)
{
    auto& setting = makerSetting();
    std::lock_guard lock(setting.lock);
    setting.maker = std::move(maker);
}

std::shared_ptr<NRVBeaconTargetingSource> NRVBeaconTargetingSource::make()
{
    Maker maker;
    {
        auto& setting = makerSetting();
        std::lock_guard lock(setting.lock);
        maker = setting.maker;
    }
    return maker ? maker() : nullptr;
}
