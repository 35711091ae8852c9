/*
 * Hands out one shared LumoSettings, made with its defaults on first request.
 */
#include "app/features/lumo/LumoSettings.h"

#include "platform/base/SingletonRegistry.h"

std::shared_ptr<LumoSettings> LumoSettings::sharedLumoSettings()
{
    return platform::singletonMadeOnce<LumoSettings>([] { return std::make_shared<LumoSettings>(); });
}
