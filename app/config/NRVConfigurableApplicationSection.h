#pragma once

#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Coding.h"

#include <optional>
#include <string>

// One named section of a configured tab, with the address its screen loads.
class NRVConfigurableApplicationSection : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVConfigurableApplicationSection, platform::Object)
public:
    NRVConfigurableApplicationSection() = default;

    const std::optional<std::string>& sectionName() const { return m_sectionName; }
    void setSectionName(std::optional<std::string> name) { m_sectionName = std::move(name); }
    const std::optional<platform::URL>& sectionURL() const { return m_sectionURL; }
    // Only web addresses are kept: the address comes from a downloaded document.
    void setSectionURL(const std::optional<platform::URL>&);

    // The address of an http or https text, else nothing.
    static std::optional<platform::URL> webAddress(const std::string&);

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_sectionName;
    std::optional<platform::URL> m_sectionURL;
};
