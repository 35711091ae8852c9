/*
 * Checks how the unit service picks its unit system and converts temperatures, and how the
 * read-only settings view answers from a file, from defaults or from a token set on it. Every test
 * makes a fresh test environment first, and the looping ones make one per pass, counting on a new
 * shared instance each time. Stored values and the settings file have to be in place before that
 * instance is asked for, because both classes read them in the constructor. Results are then
 * checked through the getters and, for the unit choice, in the service defaults as well.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/units/KZLegacySettings.h"
#include "kzcore/services/units/KZUnitsOfMeasureService.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Sandbox.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::TestEnvironment;
using Service = KZUnitsOfMeasureService;

// Puts the settings under the file name that KZLegacySettings declares, in the sandbox's caches
// directory. It has to run before the settings object is made, since a later file would go
// unnoticed.
void writeSettingsFile(const platform::Value& settings)
{
    auto path = platform::Sandbox::caches() / KZLegacySettings::kSettingsFileName;
    // An ofstream creates no directories and would fail without a sign if the folder were absent.
    std::filesystem::create_directories(path.parent_path());
    auto bytes = platform::PropertyList::write(settings, platform::PropertyList::Format::XML);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// Reads the defaults directly, because uom() gives the same answer for a stored 0 and for a locale
// that yields 0. An absent key comes back as nullopt.
std::optional<int64_t> storedChoice()
{
    auto value = KZServiceDefaults::objectForKey(Service::kKZUnitsOfMeasureServiceValueKey);
    return value ? value->int64Value() : std::nullopt;
}

// Walks one service object through its states: nothing stored, a stored choice, refused values,
// and back to the locale.
TEST(KZUnitsOfMeasureService, FollowsTheLocaleUntilAnotherSystemIsChosen)
{
    TestEnvironment env;
    KZServiceTestBundle::install(env.sandbox(), "4.1");
    auto service = Service::sharedInstance();
    EXPECT_EQ("KZ Unit Of Measure Service", service->name());
    // Nothing is stored yet, so this 0 comes from the environment's starting locale.
    EXPECT_EQ(0, service->uom());
    EXPECT_EQ(std::nullopt, storedChoice());

    service->setUom(1);
    EXPECT_EQ(1, service->uom());
    EXPECT_EQ(1, storedChoice());
    // These lie just outside the accepted range 0 to 2. The -1 matters most: it is also the
    // field's mark for no choice, so letting it through would wipe the stored 1.
    for (int32_t unknown : { -1, 3 }) {
        service->setUom(unknown);
        EXPECT_EQ(1, service->uom()) << unknown;
        EXPECT_EQ(1, storedChoice()) << unknown;
    }
    EXPECT_TRUE(env.log().contains("Unknown unit of measure 3 ignored"));

    // The locale's own system is never stored, so the locale decides again.
    service->setUom(0);
    EXPECT_EQ(std::nullopt, storedChoice());
    // The field holds -1 again, so uom() asks the locale on each call. The same object therefore
    // answers 1 for de_DE and 2 for en_GB without being made anew.
    platform::Locale::setCurrentForTesting("de_DE");
    EXPECT_EQ(1, service->uom());
    platform::Locale::setCurrentForTesting("en_GB");
    EXPECT_EQ(2, service->uom());
}

// Every case runs 4.1 after 4.0, which is 40100 against 40000, so each one counts as an upgrade.
// Only the marker decides whether the constructor looks at the legacy file.
TEST(KZUnitsOfMeasureService, TakesTheLegacyChoiceOverOnceAfterAnUpgrade)
{
    struct Case {
        const char* what;
        std::optional<int64_t> legacy;
        bool isMigrationDone;
        std::optional<int64_t> storedBefore;
        int expectedUom;
        std::optional<int64_t> expectedStored;
    };
    // In the first case the 2 from the file is copied into the defaults. In the second the file
    // yields -1, so nothing is stored and the locale's 0 applies. In the third the marker is
    // present, so the stored 1 stands and the 2 in the file is ignored.
    const Case cases[] = {
        { "legacy hybrid", 2, false, std::nullopt, 2, 2 },
        { "no legacy choice", std::nullopt, false, std::nullopt, 0, std::nullopt },
        { "migration already done", 2, true, 1, 1, 1 },
    };
    for (auto& c : cases) {
        TestEnvironment env;
        KZServiceTestBundle::install(env.sandbox(), "4.1");
        // The version service compares versions when it is made, which happens inside the unit
        // service's constructor, so this has to be stored before then.
        KZServiceDefaults::setObjectForKey(
            platform::Value("4.0"), KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        if (c.isMigrationDone)
            KZServiceDefaults::setObjectForKey(
                platform::Value("Upgraded"), Service::kKZUnitsOfMeasureServiceUserDefaultsUpgraded);
        if (c.storedBefore)
            KZServiceDefaults::setObjectForKey(
                platform::Value(*c.storedBefore), Service::kKZUnitsOfMeasureServiceValueKey);
        platform::Value::Dictionary dictionary;
        if (c.legacy)
            dictionary.set(KZLegacySettings::kUOMSelectionKey, *c.legacy);
        // Written even without a legacy choice, so that case covers a readable file that lacks the
        // key rather than a missing file.
        writeSettingsFile(platform::Value(dictionary));

        auto service = Service::sharedInstance();
        EXPECT_EQ(c.expectedUom, service->uom()) << c.what;
        EXPECT_EQ(c.expectedStored, storedChoice()) << c.what;
        // The marker is expected even where there was no choice to take over; otherwise a later
        // upgrade would read the legacy file again.
        EXPECT_EQ("Upgraded", KZServiceDefaults::stringForKey(Service::kKZUnitsOfMeasureServiceUserDefaultsUpgraded))
            << c.what;
    }
}

// With English units the number passes through unchanged; after the switch to metric it is
// converted.
TEST(KZUnitsOfMeasureService, NormalizesTemperaturesToFahrenheit)
{
    TestEnvironment env;
    KZServiceTestBundle::install(env.sandbox(), "4.1");
    auto service = Service::sharedInstance();
    EXPECT_EQ(70, service->normalizeTemperature(70));
    service->setUom(1);
    // The pairs cover the rounding: 37 gives 98.6 and becomes 99, while -18 gives -0.4 and becomes
    // 0.
    const std::pair<int32_t, int32_t> cases[]
        = { { 100, 212 }, { 37, 99 }, { -40, -40 }, { -18, 0 }, { -20, -4 }, { 0, 32 },
              // Beyond what 32 bits hold in Fahrenheit: held at the ends rather than overflowing.
              { INT32_MAX, INT32_MAX }, { INT32_MIN, INT32_MIN } };
    for (auto [celsius, fahrenheit] : cases)
        EXPECT_EQ(fahrenheit, service->normalizeTemperature(celsius)) << celsius;
}

TEST(KZLegacySettings, AnswersDefaultsForAMissingOrDamagedFile)
{
    // A null pointer stands for no file at all. The cast gives both list elements the type const
    // char*, without which the list's type could not be deduced.
    for (const char* content : { static_cast<const char*>(nullptr), "not a property list" }) {
        TestEnvironment env;
        if (content) {
            auto path = platform::Sandbox::caches() / KZLegacySettings::kSettingsFileName;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << content;
        }
        auto settings = KZLegacySettings::sharedInstance();
        EXPECT_TRUE(settings->isAppLocationServiceEnabled());
        // The unit service reads -1 as no choice, so a damaged file leaves the decision to the
        // locale.
        EXPECT_EQ(-1, settings->unitOfMeasureSelection());
        EXPECT_EQ(0.5f, settings->mapAnimationSpeed());
        EXPECT_TRUE(settings->isMapAnimationSpeedDefault());
        EXPECT_EQ(0.75f, settings->mapLayerTransparency());
        EXPECT_TRUE(settings->isMapLayerTransparencyDefault());
        EXPECT_EQ(0u, settings->mapBaseTileType());
        EXPECT_FALSE(settings->gpsDotEnabled());
        EXPECT_EQ(0, settings->mapPOIType());
        EXPECT_EQ("radar", settings->mapLayer());
        EXPECT_EQ(std::nullopt, settings->apnDeviceToken());
        EXPECT_EQ("", settings->guid());
    }
}

TEST(KZLegacySettings, ReadsTheApplicationsSettingsFile)
{
    TestEnvironment env;
    // The identifier comes from the service defaults, not from the property list, so it is seeded
    // separately.
    KZServiceDefaults::setObjectForKey(platform::Value("guid-1234"), KZLegacySettings::kNRVApplicationGuid);
    platform::Value::Dictionary dictionary;
    dictionary.set(KZLegacySettings::kSettingsAppLocationServiceEnabledKey, false);
    dictionary.set(KZLegacySettings::kUOMSelectionKey, int64_t { 1 });
    dictionary.set(KZLegacySettings::kSettingsMapAnimationKey, 0.25);
    dictionary.set(KZLegacySettings::kSettingsMapOverlayTransparencyKey, 0.75);
    dictionary.set(KZLegacySettings::kSettingsMapUserMapViewTypeKey, int64_t { 2 });
    dictionary.set(KZLegacySettings::kSettingsMapGPSDotEnabledKey, true);
    dictionary.set(KZLegacySettings::kSettingsMapPOITypeKey, int64_t { 3 });
    dictionary.set(KZLegacySettings::kSettingsMapLayerKey, "satellite");
    dictionary.set(KZLegacySettings::kAPNDeviceTokenKey, platform::Value::Data { 1, 2, 3 });
    writeSettingsFile(platform::Value(dictionary));

    auto settings = KZLegacySettings::sharedInstance();
    EXPECT_EQ("guid-1234", settings->guid());
    EXPECT_FALSE(settings->isAppLocationServiceEnabled());
    EXPECT_EQ(1, settings->unitOfMeasureSelection());
    // 0.25 is exact in binary, so narrowing the stored double to float loses nothing and an exact
    // comparison holds.
    EXPECT_EQ(0.25f, settings->mapAnimationSpeed());
    EXPECT_FALSE(settings->isMapAnimationSpeedDefault());
    // The file does hold a transparency, but it equals the default 0.75: the answer goes by the
    // value, not by whether the key is present.
    EXPECT_TRUE(settings->isMapLayerTransparencyDefault());
    EXPECT_EQ(2u, settings->mapBaseTileType());
    EXPECT_TRUE(settings->gpsDotEnabled());
    EXPECT_EQ(3, settings->mapPOIType());
    EXPECT_EQ("satellite", settings->mapLayer());
    EXPECT_EQ((platform::Value::Data { 1, 2, 3 }), settings->apnDeviceToken());
    EXPECT_FALSE(settings->fineGridEnabled());

    // A token set on the object shows at once and leaves the application's file as it was.
    settings->setApnDeviceToken(platform::Value::Data { 9 });
    EXPECT_EQ((platform::Value::Data { 9 }), settings->apnDeviceToken());
    // Made directly, because sharedInstance() would hand back the object that already carries the
    // new token.
    KZLegacySettings reread;
    EXPECT_EQ((platform::Value::Data { 1, 2, 3 }), reread.apnDeviceToken());
}

} // namespace
