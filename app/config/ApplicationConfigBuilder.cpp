/*
 * Turns parser events into configurations by region, a rating configuration and a pellix
 * configuration. Start tags create working objects and end tags complete them: sections gather
 * until their tab ends, tabs until their "tabs" element ends, and that configuration is then filed
 * under its region. The end of the root element hands everything to the stored completion. The
 * order of events therefore matters, since each handler relies on working state left by earlier
 * ones.
 */
#include "app/config/ApplicationConfigBuilder.h"

#include "app/config/NRVAppRatingConfig.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/config/NRVPellixConfig.h"
#include "app/xml/XmlParser.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

namespace {

bool isElement(const std::string& name, std::string_view expected)
{
    return platform::equalsIgnoringCase(name, expected);
}

bool isYes(const std::optional<std::string>& value) { return value && platform::equalsIgnoringCase(*value, "yes"); }

} // namespace

ApplicationConfigBuilder::ApplicationConfigBuilder() = default;

std::string ApplicationConfigBuilder::mainElementName() const
{
    // The function has no return value to fall back on, so this call must not return.
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "mainElementName");
}

void ApplicationConfigBuilder::buildWithXMLCompletion(const std::string& data, Completion completion)
{
    // Stored before parsing starts, because the end of the root element calls it from inside the
    // parse below.
    m_completionCallback = std::move(completion);
    XmlParser parser;
    parser.addXmlHandler(sharedAs<ApplicationConfigBuilder>());
    std::optional<platform::XMLParseError> error;
    // A parse error is only logged; the caller gets no error value and learns of a failure by the
    // completion not having run.
    if (!parser.parseXmlDataRequireTagParseError(data, std::nullopt, &error) && error)
        platform::logFormat("application configuration builder error: %@", error->description);
}

// The root is matched with its case: for the root name "iphoneconfig", an element "iPhoneConfig"
// does not match, while "TABS" inside the root is still taken as "tabs".
bool ApplicationConfigBuilder::handleTag(const std::string& name) { return name == mainElementName(); }

bool ApplicationConfigBuilder::onStartElementAttributes(
    const std::string& name, const platform::XMLAttributes& attributes)
{
    if (isElement(name, "tabs"))
        startTabs(attributes);
    else if (isElement(name, "tab"))
        startTab(attributes);
    else if (isElement(name, "section"))
        startSection(attributes);
    else if (isElement(name, "apprating"))
        startAppRating(attributes);
    else if (isElement(name, "pellix"))
        startPellix(attributes);
    return true;
}

void ApplicationConfigBuilder::startTabs(const platform::XMLAttributes& attributes)
{
    m_workingConfiguration = std::make_shared<NRVConfiguration>();
    // Without a region attribute the configuration goes under the default region. The name is kept
    // until the end tag, which uses it as the key.
    m_workingConfigurationRegion = attributes.valueForName("region").value_or(kDefaultRegion);
    m_workingConfigurationTabs.emplace();
    m_workingTabCount = 0;
}

void ApplicationConfigBuilder::startTab(const platform::XMLAttributes& attributes)
{
    auto tab = std::make_shared<NRVConfigurableApplicationTab>();
    tab->setTitle(attributes.valueForName("name"));
    tab->setIconName(attributes.valueForName("icon"));
    // A tab outside a "tabs" element has no list to join and is dropped.
    if (m_workingConfigurationTabs)
        m_workingConfigurationTabs->push_back(tab);
    m_workingConfigurableTab = tab;
    ++m_workingTabCount;
}

void ApplicationConfigBuilder::startSection(const platform::XMLAttributes& attributes)
{
    auto section = std::make_shared<NRVConfigurableApplicationSection>();
    section->setSectionName(attributes.valueForName("name"));
    auto address = attributes.valueForName("url");
    // A missing address and one that is not a web address both leave the section without one; the
    // section itself is still listed.
    section->setSectionURL(address ? NRVConfigurableApplicationSection::webAddress(*address) : std::nullopt);
    // The list is created by the first section and reset when a tab ends, so each tab starts
    // collecting afresh.
    if (!m_workingConfigurationSections)
        m_workingConfigurationSections.emplace();
    m_workingConfigurationSections->push_back(section);
}

void ApplicationConfigBuilder::startAppRating(const platform::XMLAttributes& attributes)
{
    // An attribute that is left out keeps its unset threshold. A second rating element replaces
    // the first whole, so values from the two are not merged.
    auto rating = std::make_shared<NRVAppRatingConfig>();
    if (auto days = attributes.valueForName("daysUntilPrompt"))
        rating->setDaysUntilPrompt(platform::intValueOfText(*days));
    if (auto uses = attributes.valueForName("usesUntilPrompt"))
        rating->setUsesUntilPrompt(platform::intValueOfText(*uses));
    if (auto events = attributes.valueForName("eventsUntilPrompt"))
        rating->setEventsUntilPrompt(platform::intValueOfText(*events));
    m_ratingConfig = rating;
}

void ApplicationConfigBuilder::startPellix(const platform::XMLAttributes& attributes)
{
    auto pellix = std::make_shared<NRVPellixConfig>();
    // Only "yes", in any case, turns a switch on; a missing attribute or another text such as
    // "true" or "1" counts as off.
    pellix->setKillAll(isYes(attributes.valueForName("killall")));
    // The attribute is spelt this way in the documents the servers send.
    pellix->setKillCompose(isYes(attributes.valueForName("killcomponse")));
    m_pellixConfig = pellix;
}

bool ApplicationConfigBuilder::onEndElement(const std::string& name)
{
    m_contents.clear();
    if (name == mainElementName()) {
        // Moving the callback out first leaves the member empty, so one build delivers at most
        // once even if another root end arrives, and the callback may set a new one.
        auto completion = std::exchange(m_completionCallback, nullptr);
        // A document without "tabs" delivers an empty map, and the rating and pellix pointers are
        // null when their elements did not occur.
        if (completion)
            completion(m_configurationDictionary.value_or(ConfigurationsByRegion {}), m_ratingConfig, m_pellixConfig);
        return true;
    }
    if (isElement(name, "tab"))
        endTab();
    else if (isElement(name, "tabs"))
        endTabs();
    return false;
}

void ApplicationConfigBuilder::endTab()
{
    // The tab joined the list at its start tag. The list shares the same object, so sections set
    // here show up there too; a tab without sections gets an empty list.
    if (m_workingConfigurableTab)
        m_workingConfigurableTab->setSections(m_workingConfigurationSections.value_or(
            std::vector<std::shared_ptr<NRVConfigurableApplicationSection>> {}));
    m_workingConfigurationSections.reset();
}

void ApplicationConfigBuilder::endTabs()
{
    // With nested "tabs" elements the inner end tag has already filed and cleared the
    // configuration, so the outer end tag stops here.
    if (!m_workingConfiguration)
        return;
    // The tabs are set before the configuration is filed. A later "tabs" element for the same
    // region replaces the earlier one: two for "us" leave only the second's tabs.
    m_workingConfiguration->setTabs(m_workingConfigurationTabs.value_or(NRVConfiguration::Tabs {}));
    if (!m_configurationDictionary)
        m_configurationDictionary.emplace();
    (*m_configurationDictionary)[m_workingConfigurationRegion] = m_workingConfiguration;
    m_workingConfiguration = nullptr;
    m_workingConfigurationTabs.reset();
}

bool ApplicationConfigBuilder::onContent(const std::string& text)
{
    m_contents += text;
    return true;
}
