/*
 * Decides how long a fetched must-see list stays fresh, asking the shared breaking-weather service
 * anew on each call.
 */
#include "kzcore/video/KZMustSeeVideoService.h"

#include "kzcore/services/breaking/KZBreakingWeatherService.h"

KZMustSeeVideoService::KZMustSeeVideoService()
    : m_breakingWeather(KZBreakingWeatherService::sharedInstance())
{
}

double KZMustSeeVideoService::maxAgeForVideoRequest() const
{
    // Without that service the base class's age applies.
    if (m_breakingWeather && !m_breakingWeather->breakingWeatherForCurrentCountry().empty())
        return kBreakingWeatherMaxAgeForVideoRequest;
    return KZVideoService::maxAgeForVideoRequest();
}
