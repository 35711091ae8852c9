#pragma once

#include "app/screens/themes/NRVColorScheme.h"
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>

// A background "glass": a picture laid over the weather background, with the colour scheme of the
// texts drawn on it.
class NRVGlass : public platform::Object {
    PLATFORM_OBJECT(NRVGlass, platform::Object)
public:
    const std::optional<std::string>& glassName() const { return m_glassName; }
    void setGlassName(std::optional<std::string> name) { m_glassName = std::move(name); }
    const std::optional<std::string>& glassImageFileName() const { return m_glassImageFileName; }
    void setGlassImageFileName(std::optional<std::string> name) { m_glassImageFileName = std::move(name); }
    const std::shared_ptr<NRVColorScheme>& colorScheme() const { return m_colorScheme; }
    void setColorScheme(std::shared_ptr<NRVColorScheme> scheme) { m_colorScheme = std::move(scheme); }

private:
    std::optional<std::string> m_glassName;
    std::optional<std::string> m_glassImageFileName;
    std::shared_ptr<NRVColorScheme> m_colorScheme;
};
