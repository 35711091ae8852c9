#pragma once

#include "app/config/ApplicationConfigBuilder.h"
#include "app/services/NRVGenericRemoteService.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NRVAppRatingConfig;
class NRVConfiguration;
class NRVPellixConfig;

// Keeps the downloaded application configuration: per region the tabs and their sections, the
// rating-prompt thresholds and the social-posting switches. The device's region picks its
// configuration, and the one stored under "default" stands in for regions without their own.
// Each load that reads its document to the end replaces all three; until then, and after a
// document that breaks off, the previous values stay.
class NRVAppRemoteConfigService : public NRVGenericRemoteService {
    PLATFORM_OBJECT(NRVAppRemoteConfigService, NRVGenericRemoteService)
public:
    using ConfigurationsByRegion = ApplicationConfigBuilder::ConfigurationsByRegion;

    // Ready at once: a screen that asks before the first load gets no configuration.
    NRVAppRemoteConfigService();

    // The configuration of the device's region, else the one stored under "default".
    std::shared_ptr<NRVConfiguration> currentConfiguraiton() const;
    std::shared_ptr<NRVConfiguration> configurationWithRegion(
        const std::string& region) const; // configurationWithRegion:
    ConfigurationsByRegion configurationsByRegion() const;
    std::shared_ptr<NRVAppRatingConfig> appRatingConfig() const;
    std::shared_ptr<NRVPellixConfig> pellixConfig() const;
    void setConfigurationsByRegion(ConfigurationsByRegion); // setConfigurationsByRegion:
    void setAppRatingConfig(std::shared_ptr<NRVAppRatingConfig>); // setAppRatingConfig:
    void setPellixConfig(std::shared_ptr<NRVPellixConfig>); // setPellixConfig:

    void loadFromCache(const std::filesystem::path&) override;
    // The reader of the platform's document; the base raises the abstract-class exception.
    virtual std::shared_ptr<ApplicationConfigBuilder> newConfigBuilder() const;

    // The first tab of the current configuration with that title decides.
    bool isTabAvailable(const std::string& title) const; // isTabAvailable:
    // With a section name, the tab must also have a section of that name.
    bool isTabAvailableWithSection(
        const std::string& title, const std::optional<std::string>& section) const; // isTabAvailable:withSection:

    // The region part of the device's normalized locale ("US" of "en_US").
    static std::string deviceRegion();

private:
    void replaceDamagedFileAndLoad(const std::filesystem::path&, const std::string& reason);

    mutable std::mutex m_lock;
    std::atomic<bool> m_hasReplacedDamagedFile { false };
    std::atomic<bool> m_hasLoadedDocument { false };
    ConfigurationsByRegion m_configurationsByRegion;
    std::shared_ptr<NRVAppRatingConfig> m_appRatingConfig;
    std::shared_ptr<NRVPellixConfig> m_pellixConfig;
};
