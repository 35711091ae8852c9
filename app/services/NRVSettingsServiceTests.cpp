/*
 * Runs the settings service against a sandboxed caches folder and checks both what it answers and
 * what reaches its property list. Each test sets up a test environment before it obtains a
 * service, then drives setters and getters and looks at the file, the log or the stored defaults.
 * Two kinds of service object appear: the shared one, for behaviour within one run, and freshly
 * constructed ones, which stand for a later launch because they hold no settings in memory from
 * before. Whether the file exists after a call is the usual sign that a setter wrote.
 */
#include "app/services/NRVFormattingService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/Locale.h"
#include "platform/location/LocationServices.h"
#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::filesystem::path settingsFile() { return platform::Sandbox::caches() / NRVSettingsService::kSettingsFileName; }

// Reads the list from disk without going through the service, so a test sees what was stored and
// not what a getter fills in. A missing file reads as no bytes, and a failed parse gives a default
// Value.
platform::Value readSettingsFile()
{
    std::ifstream file(settingsFile(), std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the compiler would take
    // the line for a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::PropertyList::parse(std::string_view(bytes)).value_or(platform::Value());
}

} // namespace

TEST(NRVSettingsService, FreshInstallationAnswersTheDefaults)
{
    // Declared before the service so that it is set up first and, as locals go in reverse order,
    // torn down after this test's pointer to the service.
    platform::TestEnvironment env;
    auto settings = NRVSettingsService::sharedInstance();
    EXPECT_TRUE(settings->ready());
    EXPECT_EQ(settings->unitOfMeasureSelection(), 0u);
    EXPECT_EQ(settings->mapLayer(), "radar");
    EXPECT_FLOAT_EQ(settings->mapLayerTransparency(), 0.75f);
    EXPECT_FLOAT_EQ(settings->mapAnimationSpeed(), 0.5f);
    EXPECT_TRUE(settings->isMapAnimationSpeedDefault());
    EXPECT_TRUE(settings->isMapLayerTransparencyDefault());
    EXPECT_EQ(settings->mapBaseTileType(), 0);
    EXPECT_EQ(settings->mapPOIType(), 0);
    EXPECT_FALSE(settings->gpsDotEnabled());
    EXPECT_FALSE(settings->isWeatherDetailsViewVisible());
    EXPECT_TRUE(settings->overlayWeatherOnCustomBackground());
    EXPECT_EQ(settings->customTextColorScheme(), 0u);
    EXPECT_FALSE(settings->forceUpgrade());
    EXPECT_FALSE(settings->latestAppVersion());
    EXPECT_FALSE(settings->apnDeviceToken());
    EXPECT_FALSE(settings->areAdsEnabled());
    EXPECT_TRUE(settings->arePushAlertsEnabled());
    EXPECT_TRUE(settings->isFineGridEnabled());
    EXPECT_TRUE(settings->isFutureRadarEnabled());
    // None of the getters above may write: a default is computed at each read and leaves no file.
    // The one getter that does store something is therefore called only after this check.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));

    // The location switch is on, and stored at its first read.
    EXPECT_TRUE(settings->isAppLocationServiceEnabled());
    // The optional lookup tells a stored value from an absent one; the getter alone would answer
    // true in both cases.
    EXPECT_EQ(readSettingsFile().optionalBool(NRVSettingsService::kSettingsAppLocationServiceEnabledKey), true);
}

TEST(NRVSettingsService, UnitsFollowTheLocaleUntilTheUserChoosesOthers)
{
    platform::TestEnvironment env;
    platform::Locale::setCurrentForTesting("de_DE");
    auto settings = NRVSettingsService::sharedInstance();
    EXPECT_EQ(settings->unitOfMeasureSelection(), 1u);

    // Metric is already in effect through the locale, so choosing it stores nothing and the
    // selection goes on following the locale.
    settings->setUnitOfMeasureSelection(1);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));

    // 0 differs from the 1 in effect, so it is stored, although 0 is also the answer of a fresh
    // installation. The optional lookup below tells this stored 0 from a missing key.
    settings->setUnitOfMeasureSelection(0);
    EXPECT_EQ(settings->unitOfMeasureSelection(), 0u);
    EXPECT_EQ(readSettingsFile().optionalInt64(NRVSettingsService::kUOMSelectionKey), 0);
    // The formatting service hears of it.
    EXPECT_EQ(NRVFormattingService::uom(), 0);
    // With imperial units in effect, 50 goes through unconverted and only gains its sign.
    EXPECT_EQ(NRVFormattingService::formatTemperature(50), "50°F");

    // The same units again write nothing.
    std::filesystem::remove(settingsFile());
    // With the file gone, only the settings in memory can show that 0 is already chosen, so a
    // missing file does not bring on a write by itself.
    settings->setUnitOfMeasureSelection(0);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST(NRVSettingsService, SettersWriteTheFileOnlyWhenTheyStoreSomething)
{
    platform::TestEnvironment env;
    auto settings = NRVSettingsService::sharedInstance();
    struct Case {
        const char* name;
        std::function<void()> set;
        bool writes;
    };
    // The rows run in order on one service, and each builds on the values left by those before it.
    // "Ads off again" writes nothing only because the row above stored false, so moving or
    // inserting a row can change what later ones should expect.
    const Case cases[] = {
        // Boolean setters compare with what their getter answers, defaults included.
        { "ads off while the default is on", [&] { settings->setAdsEnabled(false); }, true },
        { "ads off again", [&] { settings->setAdsEnabled(false); }, false },
        { "location switch on, its default", [&] { settings->setAppLocationServiceEnabled(true); }, false },
        { "location switch off", [&] { settings->setAppLocationServiceEnabled(false); }, true },
        { "details hidden, its default", [&] { settings->setIsWeatherDetailsViewVisible(false); }, false },
        { "details shown", [&] { settings->setIsWeatherDetailsViewVisible(true); }, true },
        { "overlay on, its default", [&] { settings->setOverlayWeatherOnCustomBackground(true); }, false },
        { "overlay off", [&] { settings->setOverlayWeatherOnCustomBackground(false); }, true },
        { "colour scheme 0, its default", [&] { settings->setCustomTextColorScheme(0); }, false },
        { "colour scheme 2", [&] { settings->setCustomTextColorScheme(2); }, true },
        { "push alerts off, as absent", [&] { settings->setPushAlertsEnabled(false); }, false },
        { "force upgrade off, as absent", [&] { settings->setForceUpgrade(false); }, false },
        { "force upgrade on", [&] { settings->setForceUpgrade(true); }, true },
        { "latest version", [&] { settings->setLatestAppVersion("4.3"); }, true },
        { "latest version again", [&] { settings->setLatestAppVersion("4.3"); }, false },
        { "token",
            [&] {
                settings->setApnDeviceToken(platform::Value::Data { 1, 2 });
            },
            true },
        { "same token",
            [&] {
                // A second Data object with the same bytes: tokens must be compared by content for
                // this call to write nothing.
                settings->setApnDeviceToken(platform::Value::Data { 1, 2 });
            },
            false },
        // Map setters write at every call.
        { "GPS dot", [&] { settings->setGpsDotEnabled(true); }, true },
        { "GPS dot again", [&] { settings->setGpsDotEnabled(true); }, true },
        { "map layer", [&] { settings->setMapLayer("satellite"); }, true },
        { "map layer again", [&] { settings->setMapLayer("satellite"); }, true },
        { "transparency", [&] { settings->setMapLayerTransparency(0.75f); }, true },
    };
    for (auto& c : cases) {
        // Clears the trace of the previous row, so an existing file can only come from this one.
        // The service keeps its values in memory, and removing a file that isn't there is no
        // error.
        std::filesystem::remove(settingsFile());
        c.set();
        EXPECT_EQ(std::filesystem::exists(settingsFile()), c.writes) << c.name;
    }
    // Reads back what the whole table left behind, so a setter that wrote the file but stored the
    // wrong value is caught here.
    EXPECT_FALSE(settings->isAppLocationServiceEnabled());
    EXPECT_TRUE(settings->isWeatherDetailsViewVisible());
    EXPECT_FALSE(settings->overlayWeatherOnCustomBackground());
    EXPECT_EQ(settings->customTextColorScheme(), 2u);
    EXPECT_TRUE(settings->forceUpgrade());
    EXPECT_EQ(settings->latestAppVersion(), "4.3");
    EXPECT_EQ(settings->mapLayer(), "satellite");

    // Null removes what a null-able setting stored, and the default answers again.
    settings->setMapLayer(std::nullopt);
    settings->setApnDeviceToken(std::nullopt);
    EXPECT_EQ(settings->mapLayer(), "radar");
    EXPECT_FALSE(settings->apnDeviceToken());
}

TEST(NRVSettingsService, TheFileCarriesTheSettingsToTheNextLaunch)
{
    platform::TestEnvironment env;
    auto settings = NRVSettingsService::sharedInstance();
    settings->setMapLayer("temperature");
    settings->setMapAnimationSpeed(0.25f);
    settings->setApnDeviceToken(platform::Value::Data { 0xde, 0xad });
    settings->setUnitOfMeasureSelection(2);

    // A separate object with its own settings in memory, so the values below can only have come
    // from the file. Asking for the shared instance would not prove that.
    auto relaunched = std::make_shared<NRVSettingsService>();
    EXPECT_EQ(relaunched->mapLayer(), "temperature");
    EXPECT_FLOAT_EQ(relaunched->mapAnimationSpeed(), 0.25f);
    EXPECT_FALSE(relaunched->isMapAnimationSpeedDefault());
    EXPECT_EQ(relaunched->apnDeviceToken(), (platform::Value::Data { 0xde, 0xad }));
    EXPECT_EQ(relaunched->unitOfMeasureSelection(), 2u);
    // Written whole: no temporary file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(settingsFile().string() + ".tmp"));

}

TEST(NRVSettingsService, AFullDiskKeepsTheOldFileWholeAndTheNewValueForThisRun)
{
    platform::TestEnvironment env;
    auto settings = NRVSettingsService::sharedInstance();
    settings->setMapLayer("temperature");
    auto files = platform::FileManager::defaultManager();
    // Taken after the first successful write, so these bytes hold "temperature" and are what must
    // survive the failed write.
    auto before = files->contentsAtPath(settingsFile());
    ASSERT_TRUE(before);

    // Only the next write fails, so it must be armed directly before the setter under test; an
    // earlier write would use it up.
    files->failNextOperation(platform::FileManager::Operation::Write, ENOSPC);
    settings->setMapLayer("satellite");
    EXPECT_EQ(settings->mapLayer(), "satellite");
    // The bytes are compared whole, so a file that was truncated or partly overwritten fails here
    // even if it still parsed.
    EXPECT_EQ(files->contentsAtPath(settingsFile()), before);
    for (auto& name :
        files->contentsOfDirectoryAtPath(settingsFile().parent_path()).value_or(std::vector<std::string>()))
        EXPECT_FALSE(platform::FileManager::isTemporaryWriteName(name)) << name;
    EXPECT_TRUE(env.log().contains("The settings could not be kept"));
    // The failed change lasts only as long as the service that holds it: this one answers
    // "satellite", while a new one reads the old file and answers "temperature".
    EXPECT_EQ(std::make_shared<NRVSettingsService>()->mapLayer(), "temperature");
}

TEST(NRVSettingsService, ADamagedFileIsSetAsideAndEveryDefaultUsed)
{
    for (auto& damaged : platform::damagedPropertyLists()) {
        SCOPED_TRACE(damaged.name);
        // Made anew for each sample, so that the count of one log message below covers this sample
        // alone.
        platform::TestEnvironment env;
        std::filesystem::create_directories(settingsFile().parent_path());
        // The stream is a temporary, flushed and closed at the end of the statement, so all the
        // bytes are on disk before the service is constructed.
        std::ofstream(settingsFile(), std::ios::binary | std::ios::trunc) << damaged.bytes;
        auto settings = std::make_shared<NRVSettingsService>();
        EXPECT_EQ(settings->mapLayer(), "radar");
        EXPECT_EQ(settings->unitOfMeasureSelection(), 0u);
        EXPECT_EQ(env.log().count("Settings file could not be read"), 1u);
        EXPECT_TRUE(std::filesystem::exists(platform::damagedFilePath(settingsFile())));
        // Together with the line above, this shows a move and not a copy: the settings path is
        // free again, and the damaged bytes remain under the other name.
        EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    }
}

TEST(NRVSettingsService, GPSNeedsTheSwitchTheDeviceServicesAndTheAuthorization)
{
    platform::TestEnvironment env;
    using Status = platform::LocationAuthorizationStatus;
    struct Case {
        bool userSwitch;
        bool deviceServices;
        Status status;
        bool gpsEnabled;
    };
    // Each refused row breaks one condition and leaves the other two met, so a failure points at
    // the condition that was ignored.
    const Case cases[] = {
        { true, true, Status::NotDetermined, true },
        { true, true, Status::Authorized, true },
        { true, true, Status::Denied, false },
        { true, true, Status::Restricted, false },
        { true, false, Status::Authorized, false },
        { false, true, Status::Authorized, false },
    };
    auto settings = NRVSettingsService::sharedInstance();
    for (auto& c : cases) {
        // All three conditions are set again for each row, so no row depends on the one before.
        settings->setAppLocationServiceEnabled(c.userSwitch);
        platform::LocationServices::setLocationServicesEnabled(c.deviceServices);
        platform::LocationServices::setAuthorizationStatus(c.status);
        EXPECT_EQ(settings->gpsEnabled(), c.gpsEnabled)
            << c.userSwitch << c.deviceServices << static_cast<int>(c.status);
    }
}

TEST(NRVSettingsService, VersionTextsAsNumbers)
{
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber(std::nullopt), 0u);
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber("4.2"), 40200u);
    // 4 x 10000 + 2 x 100 + 1 = 40201. Missing parts count as 0, which is why "4.2" above gives
    // 40200.
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber("4.2.1"), 40201u);
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber("4.2.1.7"), 40201u) << "a fourth part is ignored";
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber("4"), 40000u);
    EXPECT_EQ(NRVSettingsService::versionStringAsNumber(""), 0u);
    EXPECT_GT(NRVSettingsService::versionStringAsNumber("4.10"), NRVSettingsService::versionStringAsNumber("4.9"));
    // 50000 against 49999, the closest two majors come while minor and patch stay below 100. By
    // the same formula a minor of 100 would spill over: 4.100 would equal 5.0.
    EXPECT_GT(NRVSettingsService::versionStringAsNumber("5.0"), NRVSettingsService::versionStringAsNumber("4.99.99"));
}

TEST(NRVSettingsService, InstallIdentifierAndInfoPlistValues)
{
    platform::TestEnvironment env;
    auto settings = NRVSettingsService::sharedInstance();
    auto guid = settings->guid();
    // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(guid.size(), 36u);
    // The identifier is kept in the service defaults, apart from the settings list, and a second
    // service must find it there and not make another.
    EXPECT_EQ(KZServiceDefaults::stringForKey(NRVSettingsService::kNRVApplicationGuid), guid);
    EXPECT_EQ(std::make_shared<NRVSettingsService>()->guid(), guid);

    EXPECT_EQ(settings->currentVersionNumber(), "4.2.1");
    EXPECT_EQ(settings->currentBuildNumber(), "4210");
    EXPECT_EQ(settings->twitterCallbackURLString(), "norvane://twitter-callback");
    // The same text as the host part of the callback URL above.
    EXPECT_EQ(settings->pellixHost(), "twitter-callback");
    // The sample bundle is a pre-release build.
    EXPECT_FALSE(settings->productionApplication());
    ASSERT_TRUE(settings->appStoreURL());
    EXPECT_EQ(settings->appStoreURL()->host(), "sample.norvane.test");
    EXPECT_EQ(settings->pathURLWithFileName("x.plist").path(), (platform::Sandbox::caches() / "x.plist").string());
}

TEST(NRVSettingsService, AStoredIdentifierIsKeptAndMissingInfoKeysAnswerNothing)
{
    platform::TestEnvironment env;
    // Stored before the service is first asked for, so that it finds this identifier in place.
    KZServiceDefaults::setObjectForKey(
        platform::Value("11111111-2222-3333-4444-555555555555"), NRVSettingsService::kNRVApplicationGuid);
    auto bundle = env.sandbox() / "EmptyBundle";
    std::filesystem::create_directories(bundle);
    // The folder exists but is empty, so lookups of Info.plist values find nothing. The optional
    // getters then answer null, and the plain bool answers false.
    NRVMainBundle::setFolder(bundle);
    auto settings = NRVSettingsService::sharedInstance();
    EXPECT_EQ(settings->guid(), "11111111-2222-3333-4444-555555555555");
    EXPECT_FALSE(settings->productionApplication());
    EXPECT_FALSE(settings->twitterAPIKey());
    EXPECT_FALSE(settings->twitterCallbackURLString());
    EXPECT_FALSE(settings->appStoreURL());
}
