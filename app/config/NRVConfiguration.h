#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVConfigurableApplicationTab;

// The tabs configured for one region, in document order.
class NRVConfiguration : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVConfiguration, platform::Object)
public:
    using Tabs = std::vector<std::shared_ptr<NRVConfigurableApplicationTab>>;

    // No name and no load date: a configuration read from the configuration document.
    NRVConfiguration() = default;
    // Named, and loaded now.
    explicit NRVConfiguration(std::string name); // initWithName:

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    const std::optional<platform::Date>& loadDate() const { return m_loadDate; }
    void setLoadDate(std::optional<platform::Date> date) { m_loadDate = date; }
    const Tabs& tabs() const { return m_tabs; }
    void setTabs(Tabs tabs) { m_tabs = std::move(tabs); }

    // Loaded before today's midnight on the device; a configuration without a load date is not stale.
    bool isStale() const;
    // Every key is on.
    bool boolForConfigurationKey(const std::string&) const { return true; } // boolForConfigurationKey:

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_name;
    std::optional<platform::Date> m_loadDate;
    Tabs m_tabs;
};
