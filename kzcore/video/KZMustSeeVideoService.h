#pragma once

#include "kzcore/video/KZVideoService.h"

class KZBreakingWeatherService;

// The core library's must-see clips. While breaking weather is reported for the user's country the
// list is kept only five minutes.
class KZMustSeeVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZMustSeeVideoService, KZVideoService)
public:
    static constexpr double kBreakingWeatherMaxAgeForVideoRequest = 300;

    static std::shared_ptr<KZMustSeeVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZMustSeeVideoService>();
    }

    // Takes the shared breaking-weather service.
    KZMustSeeVideoService();

    std::string name() const override { return "KZ Must See Video Service"; }
    double maxAgeForVideoRequest() const override;

private:
    std::shared_ptr<KZBreakingWeatherService> m_breakingWeather;
};
