#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVAppRatingConfig;
class NRVConfigurableApplicationSection;
class NRVConfigurableApplicationTab;
class NRVConfiguration;
class NRVPellixConfig;

// Reads the application configuration document: per region the tabs with their sections, the
// rating-prompt thresholds and the social-posting switches. The result is delivered only when the
// root element ends, so a document cut off or broken before that end delivers nothing. Below the
// root, element names are compared without regard to case; unknown elements are ignored.
class ApplicationConfigBuilder : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(ApplicationConfigBuilder, platform::Object)
public:
    using ConfigurationsByRegion = std::map<std::string, std::shared_ptr<NRVConfiguration>>;
    using Completion = std::function<void(const ConfigurationsByRegion&, const std::shared_ptr<NRVAppRatingConfig>&,
        const std::shared_ptr<NRVPellixConfig>&)>;

    static constexpr const char* kDefaultRegion = "default";

    ApplicationConfigBuilder();

    // The root element's exact name; the base names none and raises the abstract-class exception.
    virtual std::string mainElementName() const;

    // Parses the document at once; the completion runs when the root element ends.
    void buildWithXMLCompletion(const std::string& data, Completion); // buildWithXML:completion:

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

private:
    void startTabs(const platform::XMLAttributes&);
    void startTab(const platform::XMLAttributes&);
    void startSection(const platform::XMLAttributes&);
    void startAppRating(const platform::XMLAttributes&);
    void startPellix(const platform::XMLAttributes&);
    void endTab();
    void endTabs();

    std::string m_contents;
    Completion m_completionCallback;
    std::shared_ptr<NRVConfiguration> m_workingConfiguration;
    std::string m_workingConfigurationRegion;
    std::optional<std::vector<std::shared_ptr<NRVConfigurableApplicationTab>>> m_workingConfigurationTabs;
    uint32_t m_workingTabCount { 0 };
    std::shared_ptr<NRVConfigurableApplicationTab> m_workingConfigurableTab;
    std::optional<std::vector<std::shared_ptr<NRVConfigurableApplicationSection>>> m_workingConfigurationSections;
    std::optional<ConfigurationsByRegion> m_configurationDictionary;
    std::shared_ptr<NRVAppRatingConfig> m_ratingConfig;
    std::shared_ptr<NRVPellixConfig> m_pellixConfig;
};
