#pragma once

#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Coding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVConfigurableApplicationSection;
class NRVLocationIdentity;

// A configured tab: its title (which names the tab screen that takes its sections), its icon and
// its sections in document order. Tabs made from the weather-data service's JSON also carry an
// address pattern for a place and the base address of their icons.
class NRVConfigurableApplicationTab : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVConfigurableApplicationTab, platform::Object)
public:
    using Sections = std::vector<std::shared_ptr<NRVConfigurableApplicationSection>>;

    NRVConfigurableApplicationTab() = default;

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    const std::optional<std::string>& baseIconURLString() const { return m_baseIconURLString; }
    void setBaseIconURLString(std::optional<std::string> text) { m_baseIconURLString = std::move(text); }
    const std::optional<std::string>& iconName() const { return m_iconName; }
    void setIconName(std::optional<std::string> name) { m_iconName = std::move(name); }
    const std::optional<std::string>& targetURLFormat() const { return m_targetURLFormat; }
    void setTargetURLFormat(std::optional<std::string> format) { m_targetURLFormat = std::move(format); }
    const Sections& sections() const { return m_sections; }
    void setSections(Sections sections) { m_sections = std::move(sections); }

    // The pattern with its "%@" replaced by the place's identifier, escaped as an address
    // component. The pattern is downloaded, so it is never used as a format, and the result is
    // answered only when it is an http or https address.
    std::optional<platform::URL> urlForLocation(const NRVLocationIdentity&) const; // urlForLocation:

    // The icon name is not archived.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_title;
    std::optional<std::string> m_baseIconURLString;
    std::optional<std::string> m_iconName;
    std::optional<std::string> m_targetURLFormat;
    Sections m_sections;
};
