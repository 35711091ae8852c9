#include "app/startup/NRVStartupBundle.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/values/PropertyList.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(NRVStartupBundle, ServerAuthorityIsReplacedInEveryTextAndOverridesReplaceWholeKeys)
{
    auto info = platform::Value::makeDictionary({
        { "NRVPushRegister", platform::Value::makeArray({ "http://127.0.0.1:8080", "http://127.0.0.1:8080/x" }) },
        { "PV3JSONDatasource", platform::Value::makeArray({ "127.0.0.1:8080" }) },
        { "Nested", platform::Value::makeDictionary({ { "a", "127.0.0.1:8080 and 127.0.0.1:8080" } }) },
        { "Other", "http://127.0.0.1:80801" },
        { "Count", 3 },
    });
    auto changed = NRVStartupBundle::infoDictionaryWithServerAuthority(info, "127.0.0.1:41234");
    EXPECT_EQ(changed,
        platform::Value::makeDictionary({
            { "NRVPushRegister", platform::Value::makeArray({ "http://127.0.0.1:41234", "http://127.0.0.1:41234/x" }) },
            { "PV3JSONDatasource", platform::Value::makeArray({ "127.0.0.1:41234" }) },
            { "Nested", platform::Value::makeDictionary({ { "a", "127.0.0.1:41234 and 127.0.0.1:41234" } }) },
            { "Other", "http://127.0.0.1:412341" },
            { "Count", 3 },
        }));

    auto overridden = NRVStartupBundle::infoDictionaryWithOverrides(info,
        platform::Value::makeDictionary(
            { { "PV3JSONDatasource", platform::Value::makeArray({ "data.test" }) }, { "PV3APIKey", "real" } }));
    EXPECT_EQ(*overridden.find("PV3JSONDatasource"), platform::Value::makeArray({ "data.test" }));
    EXPECT_EQ(*overridden.find("PV3APIKey"), platform::Value("real"));
    EXPECT_EQ(*overridden.find("Count"), platform::Value(3));
}

TEST(NRVStartupBundle, CopyHoldsTheResourcesTheCoreBundleAndTheChangedInfoPlist)
{
    platform::TestEnvironment env;
    auto folder = env.sandbox() / "tmp" / "Norvane.app";
    // A leftover of an earlier run is replaced.
    std::filesystem::create_directories(folder / "stale");
    ASSERT_FALSE(NRVStartupBundle::makeBundle(folder, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        std::string("127.0.0.1:5555"),
        platform::Value::makeDictionary({ { "PV3APIKey", "other-api-key" }, { "NRVTwitterSecret", "other-secret" },
            { "NRVAppStoreID", "4242" } })));

    EXPECT_FALSE(std::filesystem::exists(folder / "stale"));
    EXPECT_TRUE(std::filesystem::exists(folder / "en.lproj" / "Localizable.strings"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "KZCore.bundle"));
    auto bundle = platform::Bundle::bundleWithPath(folder);
    ASSERT_TRUE(bundle);
    // Secrets reach the program from memory; the file it wrote holds none of them.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("PV3APIKey"), platform::Value("other-api-key"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NRVTwitterSecret"), platform::Value("other-secret"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NRVAppStoreID"), platform::Value("4242"));
    auto written = platform::FileManager::defaultManager()->contentsAtPath(folder / "Info.plist");
    ASSERT_TRUE(written);
    std::string text(written->begin(), written->end());
    EXPECT_EQ(text.find("other-"), std::string::npos);
    EXPECT_NE(text.find("4242"), std::string::npos);
    for (auto [name, isSecret] : std::initializer_list<std::pair<const char*, bool>> { { "PV3APIKey", true },
             { "KZPV3CLientKey", true }, { "NRVKickappsDeveloperKey", true }, { "NRVFacebookAPISecret", true },
             { "PV3JSONDatasource", false }, { "CFBundleIdentifier", false } })
        EXPECT_EQ(NRVStartupBundle::isSecretInfoKey(name), isSecret) << name;
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("PV3JSONDatasource")[0], platform::Value("127.0.0.1:5555"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleIdentifier"), platform::Value("com.norvane.weather"));
    // The Storm Desk's image list names the same server.
    auto images = platform::FileManager::defaultManager()->contentsAtPath(folder / "StormDeskImages.plist");
    auto list = images ? platform::PropertyList::parse(*images) : std::nullopt;
    ASSERT_TRUE(list && list->array() && !list->array()->empty());
    EXPECT_TRUE((*list)[0].optionalString("ImageURL").value_or("").starts_with("http://127.0.0.1:5555/images/"));
}

TEST(NRVStartupBundle, ResourcesWithoutAnInfoPlistAreRefused)
{
    platform::TestEnvironment env;
    auto empty = env.sandbox() / "Empty.app";
    std::filesystem::create_directories(empty);
    auto error = NRVStartupBundle::makeBundle(
        env.sandbox() / "Copy.app", { empty, empty / "KZCore.bundle" }, std::nullopt, platform::Value());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no Info.plist"), std::string::npos);
}
