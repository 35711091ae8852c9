#pragma once

#include "app/services/NRVAppRemoteConfigService.h"

// The phone's application configuration service: its file "config.xml" is read by the phone's
// builder; its server addresses, folder and first copy are named after this class.
class NRVAppRemoteConfigServiceIOS : public NRVAppRemoteConfigService {
    PLATFORM_OBJECT(NRVAppRemoteConfigServiceIOS, NRVAppRemoteConfigService)
public:
    static std::shared_ptr<NRVAppRemoteConfigServiceIOS> sharedInstance();

    NRVAppRemoteConfigServiceIOS() = default;

    std::shared_ptr<ApplicationConfigBuilder> newConfigBuilder() const override;
};
