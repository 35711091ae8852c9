/*
 * Checks Bundle against a bundle folder in the test data, from Info.plist entries and resource
 * paths to deferred values and localised texts, and the string table parser against short
 * literals. The tests that touch the shared settings open with a TestEnvironment; the parser test
 * needs none, as it works on its argument alone.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

    const std::filesystem::path kBundle = std::filesystem::path(NRV_TESTDATA_DIR) / "TestApp.bundle";

    TEST(BundleTests, InfoDictionaryAndResources)
    {
        TestEnvironment env;
        Bundle::setMainBundlePath(kBundle);
        auto bundle = Bundle::mainBundle();
        EXPECT_EQ(bundle->bundleIdentifier(), "com.example.testapp");
        EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("4.2.1"));
        EXPECT_EQ(bundle->objectForInfoDictionaryKey("SampleService")[1], Value("http://127.0.0.1:8081"));
        EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").isNull());

        EXPECT_EQ(bundle->pathForResourceOfType("Forecast", "json"), kBundle / "Forecast.json");
        EXPECT_EQ(bundle->pathForResourceOfType("Forecast.json", ""), kBundle / "Forecast.json");
        // The top folder has no such file, so the search goes on to the localisation's folder.
        EXPECT_EQ(bundle->pathForResourceOfType("Notice", "txt"), kBundle / "en.lproj" / "Notice.txt");
        EXPECT_EQ(bundle->pathForResourceOfType("Missing", "json"), std::nullopt);
        // This path would lead back to the file found above, so only the refusal of "/" in a name
        // makes the answer nothing.
        EXPECT_EQ(bundle->pathForResourceOfType("../TestApp.bundle/Forecast", "json"), std::nullopt);
        EXPECT_EQ(bundle->pathsForResourcesOfType("json").size(), 1u);

        // A nested bundle is found like any resource and then opened as a bundle with its own
        // Info.plist and texts.
        auto core = Bundle::bundleWithPath(*bundle->pathForResourceOfType("KZCore", "bundle"));
        ASSERT_TRUE(core);
        EXPECT_EQ(core->bundleIdentifier(), "com.example.testapp.core");
        EXPECT_EQ(core->localizedStringForKeyValueTable("Retry"), "Try again");
        EXPECT_EQ(Bundle::bundleWithPath(kBundle / "Nothing.bundle"), nullptr);
    }

    // Deferred entries are made once, together, by the first read of one of them or of the whole
    // dictionary; other reads leave them unmade, and an entry that the maker leaves out is missing.
    TEST(BundleTests, DeferredInfoValuesAreMadeOnceWhenOneIsFirstRead)
    {
        TestEnvironment env;
        int made = 0;
        // "SampleService" is named as deferred but not made, although the file has an entry for
        // it; that entry must not come back.
        Bundle::setDeferredInfoValuesForPath(kBundle, { "SampleService", "Later" }, [&made] {
            ++made;
            Value::Dictionary values;
            values.set(Value("Later"), Value("https://127.0.0.1:8443"));
            return values;
        });
        Bundle::setMainBundlePath(kBundle);
        auto bundle = Bundle::mainBundle();
        EXPECT_EQ(bundle->bundleIdentifier(), "com.example.testapp");
        EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("4.2.1"));
        // The two reads above ask for keys that are not deferred, so the maker has not run.
        EXPECT_EQ(made, 0);
        EXPECT_EQ(bundle->objectForInfoDictionaryKey("Later"), Value("https://127.0.0.1:8443"));
        EXPECT_EQ(made, 1);
        EXPECT_TRUE(bundle->objectForInfoDictionaryKey("SampleService").isNull()) << "left out: missing";
        // A second Bundle object reads the file for itself but shares the path's deferred values,
        // here through the whole dictionary.
        auto other = Bundle::bundleWithPath(kBundle);
        EXPECT_EQ(other->infoDictionary()["Later"], Value("https://127.0.0.1:8443"));
        EXPECT_FALSE(other->infoDictionary().contains("SampleService"));
        EXPECT_EQ(other->infoDictionary()["CFBundleIdentifier"], Value("com.example.testapp"));
        EXPECT_EQ(made, 1) << "made once for every bundle of the path";
    }

    TEST(BundleTests, MainBundleIsResetBetweenTests)
    {
        TestEnvironment env;
        // No folder is set in this test, so the main bundle has an empty path and reads no file,
        // whatever folder earlier tests set.
        EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), std::nullopt);
        EXPECT_TRUE(Bundle::mainBundle()->infoDictionary().isEmpty());
    }

    TEST(BundleTests, LocalizedStringsFollowThePreferredLanguages)
    {
        TestEnvironment env;
        auto bundle = Bundle::bundleWithPath(kBundle);
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("Today"), "Today");
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("Quote"), "Say \"hi\"\næ");
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("Unquoted"), "Word");
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("feelsLike", "", "text"), "Feels like %@");
        // The missing-key rule: the given value, else the key.
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("Nope", "Fallback"), "Fallback");
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("Nope"), "Nope");
        // The key exists in the table "text", as seen above, but tables are not searched for one
        // another.
        EXPECT_EQ(bundle->localizedStringForKeyValueTable("feelsLike"), "feelsLike");

        UserDefaults::standardUserDefaults()->setObjectForKey(
            Value::makeArray({ "nb-NO", "en" }), UserDefaults::AppleLanguages);
        auto norwegian = Bundle::bundleWithPath(kBundle);
        // "nb-NO" has no folder of its own and is cut to "nb"; the development region and "Base"
        // add nothing new.
        EXPECT_EQ(norwegian->preferredLocalizations(), (std::vector<std::string> { "nb", "en" }));
        // Only localisations the bundle holds count, and a language is never a path out of it.
        UserDefaults::standardUserDefaults()->setObjectForKey(
            Value::makeArray({ "../TestApp.bundle/nb", "fr", "en", "nb" }), UserDefaults::AppleLanguages);
        // The first name holds a "/" and "fr" has no folder. The rest keep the user's order, not
        // that of the alphabet or the folder.
        EXPECT_EQ(Bundle::bundleWithPath(kBundle)->preferredLocalizations(), (std::vector<std::string> { "en", "nb" }));
        // `norwegian` has loaded no table yet, and its localisations are worked out afresh when it
        // does, so the languages must be put back before its first text is read.
        UserDefaults::standardUserDefaults()->setObjectForKey(
            Value::makeArray({ "nb-NO", "en" }), UserDefaults::AppleLanguages);
        EXPECT_EQ(norwegian->localizedStringForKeyValueTable("Today"), "I dag");
        // Missing in Norwegian, found in the development language.
        EXPECT_EQ(norwegian->localizedStringForKeyValueTable("Tomorrow"), "Tomorrow");
    }

    TEST(BundleTests, StringTableParsing)
    {
        // One text for each form: a comment, a quoted pair, an unquoted key, and a key alone that
        // stands for itself.
        auto table = Bundle::parseStringTable("/* c */ \"a\" = \"1\"; b = \"two words\"; \"c\";");
        ASSERT_TRUE(table);
        EXPECT_EQ(*table, (std::map<std::string, std::string> { { "a", "1" }, { "b", "two words" }, { "c", "c" } }));
        // In turn: no closing ";", no value, a stray quote, an open comment and a short escape.
        // The third reads `open = ` as its key and then meets x where "=" or ";" must stand; the
        // last has four characters after "\U", but the third is a quote and no hex digit.
        for (const char* bad :
            { "\"a\" = \"1\"", "\"a\" = ;", "\"open = \"x\";", "/* never closed", "\"a\" = \"\\U12\";" })
            EXPECT_EQ(Bundle::parseStringTable(bad), std::nullopt) << bad;
    }

} // namespace
} // namespace platform
