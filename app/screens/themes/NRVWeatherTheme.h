#pragma once

#include "app/screens/themes/NRVGlass.h"
#include "platform/base/Object.h"

#include <memory>

// A background with the glass laid over it. The base background is whatever object its owner
// keeps there; no type of its own exists for it.
class NRVWeatherTheme : public platform::Object {
    PLATFORM_OBJECT(NRVWeatherTheme, platform::Object)
public:
    const std::shared_ptr<platform::Object>& baseBackground() const { return m_baseBackground; }
    void setBaseBackground(std::shared_ptr<platform::Object> background) { m_baseBackground = std::move(background); }
    const std::shared_ptr<NRVGlass>& glass() const { return m_glass; }
    void setGlass(std::shared_ptr<NRVGlass> glass) { m_glass = std::move(glass); }

private:
    std::shared_ptr<platform::Object> m_baseBackground;
    std::shared_ptr<NRVGlass> m_glass;
};
