/*
 * Loads the configuration document through a platform-specific builder, publishes its three parts
 * and answers lookups by region, tab and section. A load goes from the file's bytes to the
 * builder, whose completion calls the setters; a file that cannot be read or finished goes to the
 * replacement path, which may call the load again. Readers and setters share one non-recursive
 * mutex, taken anew in each small accessor, so code that already holds it must not call another
 * accessor.
 */
#include "app/services/NRVAppRemoteConfigService.h"

#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"

NRVAppRemoteConfigService::NRVAppRemoteConfigService() { setReady(true); }

std::string NRVAppRemoteConfigService::deviceRegion()
{
    // Everything after the third character is the region: "en_US" gives "US", while "en" has no
    // more than three characters and gives an empty string.
    auto identifier = NSLocaleKZ::normalizedLocaleIdentifier();
    return identifier.size() > 3 ? identifier.substr(3) : std::string();
}

std::shared_ptr<NRVConfiguration> NRVAppRemoteConfigService::currentConfiguraiton() const
{
    // The two lookups lock separately, so a load that finishes between them can answer the second
    // from the new map. The result is null when neither region is stored.
    if (auto configuration = configurationWithRegion(deviceRegion()))
        return configuration;
    return configurationWithRegion(ApplicationConfigBuilder::kDefaultRegion);
}

std::shared_ptr<NRVConfiguration> NRVAppRemoteConfigService::configurationWithRegion(const std::string& region) const
{
    std::lock_guard lock(m_lock);
    auto found = m_configurationsByRegion.find(region);
    return found == m_configurationsByRegion.end() ? nullptr : found->second;
}

NRVAppRemoteConfigService::ConfigurationsByRegion NRVAppRemoteConfigService::configurationsByRegion() const
{
    std::lock_guard lock(m_lock);
    return m_configurationsByRegion;
}

std::shared_ptr<NRVAppRatingConfig> NRVAppRemoteConfigService::appRatingConfig() const
{
    std::lock_guard lock(m_lock);
    return m_appRatingConfig;
}

std::shared_ptr<NRVPellixConfig> NRVAppRemoteConfigService::pellixConfig() const
{
    std::lock_guard lock(m_lock);
    return m_pellixConfig;
}

void NRVAppRemoteConfigService::setConfigurationsByRegion(ConfigurationsByRegion configurations)
{
    std::lock_guard lock(m_lock);
    m_configurationsByRegion = std::move(configurations);
}

void NRVAppRemoteConfigService::setAppRatingConfig(std::shared_ptr<NRVAppRatingConfig> config)
{
    std::lock_guard lock(m_lock);
    m_appRatingConfig = std::move(config);
}

void NRVAppRemoteConfigService::setPellixConfig(std::shared_ptr<NRVPellixConfig> config)
{
    std::lock_guard lock(m_lock);
    m_pellixConfig = std::move(config);
}

void NRVAppRemoteConfigService::loadFromCache(const std::filesystem::path& path)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes) {
        platform::log("App remote config service error");
        // Something in the file's place that is no readable file (a folder, a pipe) is set aside
        // like a damaged document.
        replaceDamagedFileAndLoad(path, "it is no readable file");
        return;
    }
    auto builder = newConfigBuilder();
    // Stays false when the builder ends without calling its completion, which is how a broken or
    // cut document is recognised below.
    bool isBuilt = false;
    // The build runs to its end before this returns, so the completion may use the service.
    builder->buildWithXMLCompletion(std::string(bytes->begin(), bytes->end()),
        [this, &isBuilt](const ConfigurationsByRegion& configurations, const std::shared_ptr<NRVAppRatingConfig>& rating,
            const std::shared_ptr<NRVPellixConfig>& pellix) {
            isBuilt = true;
            setConfigurationsByRegion(configurations);
            setAppRatingConfig(rating);
            setPellixConfig(pellix);
            // Marks that values from a document are in force, so a later damaged file no longer
            // triggers an immediate reload.
            m_hasLoadedDocument = true;
            setReady(true);
        });
    if (!isBuilt)
        replaceDamagedFileAndLoad(path, "the document breaks off before its end");
}

// Calls back into the load at most once. The exchange sets the flag before anything else happens,
// so if the replacement copy fails too, the nested load comes back here, finds the flag set and
// stops.
void NRVAppRemoteConfigService::replaceDamagedFileAndLoad(const std::filesystem::path& path, const std::string& reason)
{
    // A kept document that cannot be read is set aside once for the first copy, which is read at
    // once when no document is in force yet (the service is ready from its creation, so readiness
    // says nothing about that); otherwise the values in force stay for this run.
    if (!m_hasReplacedDamagedFile.exchange(true) && replaceDamagedCachedFile(path, reason) && !m_hasLoadedDocument)
        loadFromCache(path);
}

std::shared_ptr<ApplicationConfigBuilder> NRVAppRemoteConfigService::newConfigBuilder() const
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "newConfigBuilder");
}

bool NRVAppRemoteConfigService::isTabAvailable(const std::string& title) const
{
    return isTabAvailableWithSection(title, std::nullopt);
}

bool NRVAppRemoteConfigService::isTabAvailableWithSection(
    const std::string& title, const std::optional<std::string>& section) const
{
    // Holding the shared pointer keeps this configuration alive for the whole search, even if a
    // load replaces the map meanwhile.
    auto configuration = currentConfiguraiton();
    if (!configuration)
        return false;
    for (auto& tab : configuration->tabs()) {
        if (tab->title() != title)
            continue;
        if (!section)
            return true;
        for (auto& candidate : tab->sections()) {
            if (candidate->sectionName() == section)
                return true;
        }
        // Ends the search at the first tab with the title, so a later tab of the same title cannot
        // supply the section.
        return false;
    }
    return false;
}
