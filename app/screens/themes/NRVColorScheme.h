#pragma once

#include "app/screens/themes/NRVColor.h"
#include "platform/base/Object.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A named set of colours, each under its own name.
class NRVColorScheme : public platform::Object {
    PLATFORM_OBJECT(NRVColorScheme, platform::Object)
public:
    NRVColorScheme() = default;
    explicit NRVColorScheme(std::optional<std::string> name)
        : m_colorSchemeName(std::move(name))
    {
    }

    const std::optional<std::string>& colorSchemeName() const { return m_colorSchemeName; }
    void setColorSchemeName(std::optional<std::string> name) { m_colorSchemeName = std::move(name); }

    // Null for a name the scheme does not hold.
    std::shared_ptr<NRVColor> colorForName(const std::string& name) const; // colorForName:
    void setColorForName(std::shared_ptr<NRVColor>, const std::string& name); // setColor:forName:
    std::map<std::string, std::shared_ptr<NRVColor>> colorsDictionary() const;

private:
    std::optional<std::string> m_colorSchemeName;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<NRVColor>> m_colorsDictionary;
};
