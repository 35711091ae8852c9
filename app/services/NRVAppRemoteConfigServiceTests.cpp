/*
 * Checks the configuration builder, the service that loads through it, and the model classes for
 * tabs, configurations and rating thresholds. Builder tests pass a document straight in and
 * inspect what the completion delivered. Service tests install a bundle in a sandbox, obtain the
 * shared instance and run the event loop until idle, then feed further documents through a fake
 * transport. Each test, or each damage case, makes its own environment first, because the sandbox,
 * clock, log and transport come from it.
 */
#include "app/services/NRVAppRemoteConfigServiceIOS.h"

#include "app/config/ApplicationConfigBuilderIOS.h"
#include "app/config/NRVAppRatingConfig.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/config/NRVPellixConfig.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/intl/Locale.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <functional>
#include <gtest/gtest.h>

using namespace NRVRemoteServiceTestBundle;

namespace {

// The tests' expected values are tied to this text. The US region yields four tabs: weather, the
// video tab written in capitals, a second video tab and maps. The tab outside any "tabs" element
// counts for no region, and the second "tabs" element has no region attribute. The cut-file test
// keeps only the first 300 characters, so the text must stay longer than that.
const char* kDocument = R"xml(<?xml version="1.0"?>
<iphoneconfig>
  <LocaleControl>
    <tabs region="US">
      <tab name="weather" icon="w"><section name="now" url="http://127.0.0.1:8080/us/now"/></tab>
      <TAB name="video" icon="v">
        <section name="mustsee" url="https://127.0.0.1:8443/us/mustsee"/>
        <section name="local" url="javascript:alert(1)"/>
        <unknown name="ignored"><section name="nested" url="http://127.0.0.1:8080/nested"/></unknown>
      </TAB>
      <tab name="video" icon="second"><section name="world" url="http://127.0.0.1:8080/us/world"/></tab>
      <tab name="maps" icon="m"></tab>
    </tabs>
    <tabs>
      <tab name="weather" icon="w"><section name="hourly" url="http://127.0.0.1:8080/default/hourly"/></tab>
    </tabs>
  </LocaleControl>
  <tab name="stray"/>
  <apprating daysUntilPrompt="3"/>
  <apprating daysUntilPrompt="2" usesUntilPrompt="4" eventsUntilPrompt="1"/>
  <Pellix killall="Yes"/>
</iphoneconfig>)xml";

// What one build delivered. Zero completions means the builder gave nothing, and the other members
// then keep their empty defaults.
struct Built {
    int completions { 0 };
    ApplicationConfigBuilder::ConfigurationsByRegion configurations;
    std::shared_ptr<NRVAppRatingConfig> rating;
    std::shared_ptr<NRVPellixConfig> pellix;
};

// The completion writes to a local variable by reference, which works only because the build
// finishes before the call returns.
Built build(const std::string& document)
{
    Built built;
    auto builder = std::make_shared<ApplicationConfigBuilderIOS>();
    builder->buildWithXMLCompletion(
        document, [&built](const auto& configurations, const auto& rating, const auto& pellix) {
            ++built.completions;
            built.configurations = configurations;
            built.rating = rating;
            built.pellix = pellix;
        });
    return built;
}

// A section without a name appears as "?", so it still takes its place in the compared list
// instead of vanishing.
std::vector<std::string> sectionNames(const NRVConfigurableApplicationTab& tab)
{
    std::vector<std::string> names;
    for (auto& section : tab.sections())
        names.push_back(section->sectionName().value_or("?"));
    return names;
}

// The service as the application makes it, with the given document as its file.
std::shared_ptr<NRVAppRemoteConfigServiceIOS> serviceWithDocument(
    platform::TestEnvironment& env, const std::string& document)
{
    install(env.sandbox(), "4.2",
        { { "NRVAppRemoteConfigServiceIOS", { "http://127.0.0.1:8080/appconfig/config.xml" } } },
        { { "NRVAppRemoteConfigServiceIOS.xml", document },
            { "en.lproj/Localizable.strings", "\"apprating.prompt.text\" = \"Rate us?\";\n" } });
    // The bundle must be installed before the instance is first requested, since the service takes
    // its addresses and first copy from there. Running until idle lets the initial load finish
    // before a test looks at the values.
    auto service = NRVAppRemoteConfigServiceIOS::sharedInstance();
    env.runUntilIdle();
    return service;
}

} // namespace

TEST(ApplicationConfigBuilder, ReadsRegionsTabsSectionsAndSwitches)
{
    platform::TestEnvironment env;
    auto built = build(kDocument);
    ASSERT_EQ(built.completions, 1);
    ASSERT_EQ(built.configurations.size(), 2u);

    auto us = built.configurations.at("US");
    EXPECT_FALSE(us->name());
    EXPECT_FALSE(us->loadDate());
    ASSERT_EQ(us->tabs().size(), 4u);
    EXPECT_EQ(us->tabs()[0]->title(), "weather");
    EXPECT_EQ(us->tabs()[1]->iconName(), "v");
    // Nesting is not looked at: a section inside an unknown element still joins its tab.
    EXPECT_EQ(sectionNames(*us->tabs()[1]), (std::vector<std::string> { "mustsee", "local", "nested" }));
    EXPECT_EQ(us->tabs()[1]->sections()[0]->sectionURL()->absoluteString(), "https://127.0.0.1:8443/us/mustsee");
    // A downloaded address that is no web address is not kept.
    EXPECT_FALSE(us->tabs()[1]->sections()[1]->sectionURL());
    EXPECT_TRUE(us->tabs()[3]->sections().empty());

    // Without a region attribute the tabs are the default ones.
    EXPECT_EQ(sectionNames(*built.configurations.at("default")->tabs()[0]), (std::vector<std::string> { "hourly" }));

    // The later rating element replaces the earlier; the switches read "yes" in any case.
    EXPECT_EQ(built.rating->daysUntilPrompt(), 2);
    EXPECT_EQ(built.rating->usesUntilPrompt(), 4);
    EXPECT_EQ(built.rating->eventsUntilPrompt(), 1);
    EXPECT_TRUE(built.pellix->killAll());
    EXPECT_FALSE(built.pellix->killCompose());
}

TEST(ApplicationConfigBuilder, DeliversNothingWithoutTheEndOfItsRoot)
{
    platform::TestEnvironment env;
    struct Case {
        const char* name;
        const char* document;
    };
    // Each document must give no completion at all, not a partial result. In the cut one the tabs
    // element is complete and only the root's end is missing, yet its tab is not delivered either.
    // The root's name is compared with its case, unlike the tab element in capitals that the test
    // above accepts.
    const Case cases[] = {
        { "another root", "<config><tabs><tab name=\"weather\"/></tabs></config>" },
        { "the root in capitals", "<IPHONECONFIG><tabs/></IPHONECONFIG>" },
        { "a document cut short", "<iphoneconfig><tabs><tab name=\"weather\"/></tabs>" },
        { "a broken document", "<iphoneconfig><tabs></tab></iphoneconfig>" },
    };
    for (auto& test : cases)
        EXPECT_EQ(build(test.document).completions, 0) << test.name;
    EXPECT_TRUE(env.log().contains("application configuration builder error: "));

    // An empty document still completes, with nothing in it.
    auto empty = build("<iphoneconfig/>");
    // One completion with null rating and switches separates a valid but empty document from a
    // broken one, which gives none.
    EXPECT_EQ(empty.completions, 1);
    EXPECT_TRUE(empty.configurations.empty());
    EXPECT_FALSE(empty.rating);
    EXPECT_FALSE(empty.pellix);
}

TEST(NRVAppRemoteConfigService, FallsBackToTheDefaultRegion)
{
    platform::TestEnvironment env;
    auto service = serviceWithDocument(env, kDocument);
    EXPECT_TRUE(service->ready());

    struct Case {
        const char* locale;
        const char* section;
    };
    // The document stores "US" and the default only. So "en_US" finds its own first section "now",
    // while "en_GB" and "fr_FR" miss on "GB" and "FR" and get "hourly" from the default.
    const Case cases[] = { { "en_US", "now" }, { "en_GB", "hourly" }, { "fr_FR", "hourly" } };
    for (auto& test : cases) {
        platform::Locale::setCurrentForTesting(test.locale);
        auto configuration = service->currentConfiguraiton();
        ASSERT_TRUE(configuration) << test.locale;
        EXPECT_EQ(configuration->tabs()[0]->sections()[0]->sectionName(), test.section) << test.locale;
    }

    platform::Locale::setCurrentForTesting("en_US");
    EXPECT_TRUE(service->isTabAvailable("video"));
    EXPECT_TRUE(service->isTabAvailableWithSection("video", std::string("local")));
    // Only the first tab of a title is asked.
    EXPECT_FALSE(service->isTabAvailableWithSection("video", std::string("world")));
    // The maps tab exists but has no sections, so asking for it together with a section name
    // fails.
    EXPECT_FALSE(service->isTabAvailableWithSection("maps", std::string("radar")));
    EXPECT_FALSE(service->isTabAvailable("inseason"));
    // A direct lookup by region has no fallback: "GB" is null here although the current
    // configuration for "en_GB" was found above.
    EXPECT_FALSE(service->configurationWithRegion("GB"));
}

TEST(NRVAppRemoteConfigService, KeepsItsValuesUntilADocumentReadsToTheEnd)
{
    platform::TestEnvironment env;
    auto service = serviceWithDocument(env, kDocument);
    // The map holds shared pointers, so comparing it later for equality proves that the very same
    // configuration objects are still in place, not merely equal copies.
    auto before = service->configurationsByRegion();

    // A download that is well-formed XML but of another root changes nothing.
    service->refresh();
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    // The status is 200, so the transfer itself succeeds and only the builder's refusal of the
    // root keeps the old values.
    env.transport()->respond(request->identifier, 200, "<config><tabs/></config>");
    env.runUntilIdle();
    EXPECT_EQ(service->configurationsByRegion(), before);

    // An unreadable file is logged and ignored.
    service->loadFromCache(env.sandbox() / "missing.xml");
    EXPECT_TRUE(env.log().contains("App remote config service error"));
    EXPECT_EQ(service->configurationsByRegion(), before);

    // Without a default configuration a region of its own is needed.
    service->refresh();
    env.runUntilIdle();
    // This document reads to its end, so it replaces everything instead of merging: the earlier
    // default region is gone, and "en_GB" finds neither "GB" nor a default.
    env.transport()->respond(env.transport()->lastRequest()->identifier, 200,
        "<iphoneconfig><tabs region=\"US\"><tab name=\"maps\"/></tabs></iphoneconfig>");
    env.runUntilIdle();
    platform::Locale::setCurrentForTesting("en_GB");
    EXPECT_FALSE(service->currentConfiguraiton());
    EXPECT_FALSE(service->isTabAvailable("maps"));
    // The new document has no rating element, and its null replaces the thresholds of the first
    // one.
    EXPECT_FALSE(service->appRatingConfig());
}

TEST(NRVAppRemoteConfigService, AKeptDocumentThatCannotBeReadGivesWayToTheFirstCopyInTheSameRun)
{
    // Two ways a kept file can be bad: the cut text can be read but never completes the build,
    // while the folder yields no bytes at all. They enter the replacement through different
    // branches of the load and must end alike.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    } cases[] = {
        { "cut", [](const std::filesystem::path& file) { writeFile(file, std::string(kDocument).substr(0, 300)); } },
        { "a folder in its place",
            [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "inside"); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TestEnvironment env;
        // The video tab exists only in the US configuration, so the check below needs this locale.
        platform::Locale::setCurrentForTesting("en_US");
        auto file = platform::Sandbox::library() / "Private Documents" / "NRVAppRemoteConfigServiceIOS" / "config.xml";
        std::filesystem::create_directories(file.parent_path());
        // The damage has to be in place before the service is created, because the service must
        // meet it on its first load.
        c.damage(file);
        auto service = serviceWithDocument(env, kDocument);
        EXPECT_TRUE(service->ready());
        EXPECT_TRUE(service->isTabAvailableWithSection("video", "mustsee"))
            << "the first copy's sections serve at once";
        // The first copy now stands where the damaged file was, and the damaged one is kept under
        // its own path instead of being deleted.
        EXPECT_EQ(readFile(file), kDocument);
        EXPECT_TRUE(std::filesystem::exists(platform::damagedFilePath(file)));
        // Exactly one log entry shows that the replacement ran once and that the nested load
        // succeeded without asking for another.
        EXPECT_EQ(env.log().count("The kept file of NRVAppRemoteConfigServiceIOS could not be read"), 1u);
    }
}

// Guards the resource file itself, not the code: it must complete, contain a default region, and
// carry both the rating and the switches. An edit to that file can make this test fail.
TEST(NRVAppRemoteConfigService, TheShippedFirstCopyReads)
{
    platform::TestEnvironment env;
    auto document
        = readFile(std::filesystem::path(NRV_SOURCE_DIR) / "app" / "resources" / "NRVAppRemoteConfigServiceIOS.xml");
    auto built = build(document);
    ASSERT_EQ(built.completions, 1);
    EXPECT_TRUE(built.configurations.count("default"));
    for (auto& [region, configuration] : built.configurations) {
        std::vector<std::string> titles;
        for (auto& tab : configuration->tabs()) {
            titles.push_back(tab->title().value_or(""));
            for (auto& section : tab->sections())
                EXPECT_TRUE(section->sectionURL()) << region << " " << *section->sectionName();
        }
        // Each region must list the same four tabs in this order. A missing, extra or reordered
        // tab in one region fails with that region's name.
        EXPECT_EQ(titles, (std::vector<std::string> { "weather", "maps", "video", "inseason" })) << region;
    }
    EXPECT_TRUE(built.rating);
    EXPECT_TRUE(built.pellix);
}

TEST(NRVConfigurableApplicationTab, FillsItsAddressPatternWithTheEscapedPlace)
{
    platform::TestEnvironment env;
    // The key and the type are joined by a colon, which is escaped for use in an address:
    // "USGA0028" with type 1 becomes "USGA0028%3A1".
    NRVLocationIdentity place;
    place.setKey("USGA0028");
    place.setType(1);
    struct Case {
        const char* pattern;
        std::optional<std::string> expected;
    };
    // Covers both a place inside the path and one inside the query. An existing escape such as
    // "%25" passes through unchanged, while a stray "%s%d" leaves no valid address, and the script
    // and file schemes are refused even though their pattern could be filled.
    const Case cases[] = {
        { "http://127.0.0.1:8080/tab/%@/page", "http://127.0.0.1:8080/tab/USGA0028%3A1/page" },
        // Other format directives are text, never read as arguments.
        { "https://127.0.0.1:8443/t?p=%@&q=%25s", "https://127.0.0.1:8443/t?p=USGA0028%3A1&q=%25s" },
        { "http://127.0.0.1:8080/%@/%s%d", std::nullopt },
        { "javascript:go('%@')", std::nullopt },
        { "file:///etc/%@", std::nullopt },
    };
    NRVConfigurableApplicationTab tab;
    // A tab with no pattern set gives no address.
    EXPECT_FALSE(tab.urlForLocation(place));
    for (auto& test : cases) {
        tab.setTargetURLFormat(std::string(test.pattern));
        auto url = tab.urlForLocation(place);
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, test.expected)
            << test.pattern;
    }
}

TEST(NRVConfiguration, StalenessAndArchiveKeys)
{
    platform::TestEnvironment env;
    auto configuration = std::make_shared<NRVConfiguration>("regional");
    EXPECT_FALSE(configuration->isStale());
    EXPECT_FALSE(NRVConfiguration().isStale());
    EXPECT_TRUE(configuration->boolForConfigurationKey("anything"));

    auto tab = std::make_shared<NRVConfigurableApplicationTab>();
    tab->setTitle(std::string("video"));
    tab->setIconName(std::string("v"));
    auto section = std::make_shared<NRVConfigurableApplicationSection>();
    section->setSectionName(std::string("mustsee"));
    section->setSectionURL(platform::URL::create("http://127.0.0.1:8080/s"));
    tab->setSections({ section });
    configuration->setTabs({ tab });

    // The archive round trip shows which fields are stored. Name, loading date, tab titles and
    // section addresses come back.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(configuration);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVConfiguration>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "regional");
    EXPECT_EQ(decoded->loadDate(), configuration->loadDate());
    ASSERT_EQ(decoded->tabs().size(), 1u);
    EXPECT_EQ(decoded->tabs()[0]->title(), "video");
    // The icon name was set to "v" above but is not part of the archive, so the decoded tab has
    // none.
    EXPECT_FALSE(decoded->tabs()[0]->iconName());
    EXPECT_EQ(decoded->tabs()[0]->sections()[0]->sectionURL()->absoluteString(), "http://127.0.0.1:8080/s");

    // Loaded yesterday on the device: stale from midnight on.
    env.advanceClock(24 * 3600);
    EXPECT_TRUE(configuration->isStale());

    auto rating = std::make_shared<NRVAppRatingConfig>();
    rating->setDaysUntilPrompt(5);
    rating->setUsesUntilPrompt(7);
    rating->setEventsUntilPrompt(2);
    auto decodedRating = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVAppRatingConfig>(
        *platform::KeyedArchiver::archivedDataWithRootObject(rating));
    ASSERT_TRUE(decodedRating);
    EXPECT_EQ(decodedRating->daysUntilPrompt(), 5);
    EXPECT_EQ(decodedRating->usesUntilPrompt(), 7);
    // The event threshold was set to 2 but is not archived and reads as unset after decoding,
    // unlike the days and uses.
    EXPECT_EQ(decodedRating->eventsUntilPrompt(), NRVAppRatingConfig::kUnset);
}
