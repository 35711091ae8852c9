/*
 * Tests the hyperlocal service at three depths: answers handed straight to
 * processHyperlocalData(), results placed in the defaults before the service exists, and the whole
 * way from a reported position to a faked network answer. Every Fixture brings its own environment
 * and main bundle, so the shared instance, the defaults and the log start anew with it. The result
 * in memory changes at once, while the stored one follows on the main queue, so stored values are
 * read only after runUntilIdle().
 */
#include "kzcore/services/hyperlocal/KZHyperlocalService.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/gps/KZGPSService.h"
#include "kzcore/weather/KZPV3Client.h"
#include "kzcore/weather/KZWeatherSystemsService.h"
#include "platform/foundation/Bundle.h"
#include "platform/location/LocationServices.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::TestEnvironment;
using platform::Value;

// A main bundle whose Info.plist carries the sample key of the core weather-data client.
struct Fixture {
    // The environment is a member, so it is ready before this body runs and its sandbox can take
    // the bundle folder.
    Fixture()
    {
        auto folder = env.sandbox() / "Norvane.app";
        std::filesystem::create_directories(folder);
        Value::Dictionary info;
        info.set("CFBundleIdentifier", "com.norvane.tests");
        info.set(KZPV3Client::kAPIKeyInfoDictionaryKey, "sample-core-weather-data-api-key");
        auto bytes = platform::PropertyList::write(Value(info), platform::PropertyList::Format::XML);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the folder becomes the main bundle.
        std::ofstream(folder / "Info.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        platform::Bundle::setMainBundlePath(folder);
    }

    // Reads the defaults directly and not through the service, to see what a restart would find.
    std::optional<Value> storedDictionary()
    {
        return KZServiceDefaults::objectForKey(KZHyperlocalService::kKZHyperlocalServiceParameterDictionaryKey);
    }
    std::optional<std::string> storedString()
    {
        return KZServiceDefaults::stringForKey(KZHyperlocalService::kKZHyperlocalServiceParameterStringKey);
    }

    TestEnvironment env;
};

// Text that does not parse fails the test with that text, and the empty value returned lets the
// remaining checks run on.
Value json(const char* text)
{
    auto value = platform::JSON::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// The rows cover trimming, numbers, empty lists, malformed names next to good ones, escaping, and
// answers without a usable name. In the "city name" row the comma between the values stays plain,
// while the one inside "D,E" becomes %2C.
TEST(KZHyperlocalService, FlattensEachAnswerIntoADictionaryAndAnEscapedParameterString)
{
    struct Case {
        const char* answer;
        const char* string; // nullptr: no result
        const char* dictionary;
        // Text the log must contain; nullptr means that the log is not checked, not that it must
        // be empty.
        const char* logLine;
    };
    const Case cases[] = {
        { R"({"zone":[{"value":"A1"},{"value":" B2 "}]})", "zone=A1,B2", R"({"zone":"A1,B2"})", nullptr },
        { R"({"zone":[]})", "zone=nl", R"({"zone":"nl"})", nullptr },
        { R"({"zone":[{"value":"A1"}],"dma":[{"value":524}]})", "zone=A1&dma=524", R"({"zone":"A1","dma":"524"})",
            nullptr },
        { R"({"bad":"A1","zone":[{"value":"A1"}]})", "zone=A1", R"({"zone":"A1"})",
            "Expected array for hyperlocal key: bad" },
        { R"({"zone":[{"value":"A1"}],"bad":["A1"]})", "zone=A1", R"({"zone":"A1"})",
            "Expected key bad to contain objects" },
        { R"({"city name":[{"value":"A&B=C"},{"value":"D,E"}]})", "city%20name=A%26B%3DC,D%2CE",
            R"({"city name":"A&B=C,D,E"})", nullptr },
        { R"({"zone":[{"value":"  "}]})", nullptr, nullptr, "Expected string value for hyperlocal key: zone" },
        { R"({"zone":[{"other":"A1"}]})", nullptr, nullptr, "Expected string value for hyperlocal key: zone" },
        { R"({})", nullptr, nullptr, nullptr },
        { R"([])", nullptr, nullptr, nullptr },
    };
    for (auto& c : cases) {
        // A new fixture for each row keeps log lines and stored values of earlier rows from
        // satisfying its checks.
        Fixture f;
        auto service = KZHyperlocalService::sharedInstance();
        // Gives every row an earlier result to get rid of. An answer that was merged in, or
        // ignored, would leave "old" behind and fail the comparison.
        service->processHyperlocalData(json(R"({"old":[{"value":"1"}]})"));
        service->processHyperlocalData(json(c.answer));
        // Checked before the queues run, since the getters must show the new result without
        // waiting for the defaults.
        EXPECT_EQ(service->parameterString(), c.string ? c.string : "") << c.answer;
        EXPECT_EQ(Value(service->parameterDictionary()), json(c.dictionary ? c.dictionary : "{}")) << c.answer;
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.answer;
        }

        // Runs both queued writes, first the one for "old" and then the one for this row, so the
        // stored state is that of the later answer.
        f.env.runUntilIdle();
        if (c.string) {
            EXPECT_EQ(f.storedString(), c.string) << c.answer;
            EXPECT_EQ(f.storedDictionary(), json(c.dictionary)) << c.answer;
        } else {
            EXPECT_FALSE(f.storedString()) << c.answer << ": no result clears the kept one";
            EXPECT_FALSE(f.storedDictionary()) << c.answer;
        }
    }
}

// The constructor reads the defaults, so both blocks fill them before the first call of
// sharedInstance(). The inner scopes end the first environment before the second begins.
TEST(KZHyperlocalService, StartsFromTheKeptResultOnlyWhenBothFormsWereKept)
{
    {
        Fixture f;
        KZServiceDefaults::setObjectForKey(
            json(R"({"zone":"A1"})"), KZHyperlocalService::kKZHyperlocalServiceParameterDictionaryKey);
        KZServiceDefaults::setObjectForKey(
            Value("zone=A1"), KZHyperlocalService::kKZHyperlocalServiceParameterStringKey);
        auto service = KZHyperlocalService::sharedInstance();
        EXPECT_EQ(service->parameterString(), "zone=A1");
        EXPECT_EQ(Value(service->parameterDictionary()), json(R"({"zone":"A1"})"));
    }
    {
        Fixture f;
        // Stores only the text form. The service has to ignore it, as a text without its
        // dictionary is no result.
        KZServiceDefaults::setObjectForKey(
            Value("zone=A1"), KZHyperlocalService::kKZHyperlocalServiceParameterStringKey);
        // False although the block above made an instance: the flag is reset between environments,
        // and filling the defaults does not create the service.
        EXPECT_FALSE(KZHyperlocalService::inUse());
        auto service = KZHyperlocalService::sharedInstance();
        EXPECT_TRUE(KZHyperlocalService::inUse());
        EXPECT_EQ(service->parameterString(), "");
        EXPECT_TRUE(service->parameterDictionary().isEmpty());
    }
}

TEST(KZHyperlocalService, LooksUpEachNewHyperLocationOfTheGPSService)
{
    Fixture f;
    auto service = KZHyperlocalService::sharedInstance();
    std::vector<std::string> registered;
    // Picks out the three services of interest, as others may be registered too, and keeps their
    // order. The hyperlocal service comes last because its constructor makes the other two first.
    for (auto& each : KZServiceManager::sharedInstance()->services()) {
        if (each->name() == "KZ GPS Service" || each->name() == "KZ Weather Systems Service"
            || each->name() == "KZ Hyperlocal Service")
            registered.push_back(each->name());
    }
    EXPECT_EQ(registered,
        (std::vector<std::string> { "KZ GPS Service", "KZ Weather Systems Service", "KZ Hyperlocal Service" }));

    KZServiceManager::sharedInstance()->startServices();
    f.env.runUntilIdle();
    // 65 m is well within the 3 km limit, so the GPS service posts a hyper location and one
    // request follows.
    platform::LocationServices::reportLocation(platform::Location({ 33.749, -84.388 }, 65, platform::Date::now()));
    f.env.runUntilIdle();
    auto requests = f.env.transport()->pendingRequests();
    // Has to stop the test when it fails, because front() on an empty list is undefined.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests.front().url().find("lat=33.749"), std::string::npos) << requests.front().url();
    platform::FakeTransport::Answer answer;
    answer.body = R"({"zone":[{"value":"GAZ033"}]})";
    answer.headers.set("Content-Type", "application/json");
    f.env.transport()->respondToNext(answer);
    f.env.runUntilIdle();
    EXPECT_EQ(service->parameterString(), "zone=GAZ033");

    // A second position, after the first request was answered, must bring exactly one new request.
    // Failing that request shows what remains of the earlier result.
    platform::LocationServices::reportLocation(platform::Location({ 33.8, -84.4 }, 65, platform::Date::now()));
    f.env.runUntilIdle();
    ASSERT_EQ(f.env.transport()->pendingRequests().size(), 1u);
    f.env.transport()->fail(f.env.transport()->pendingRequests().front().identifier);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Error getting hyperlocal data: "));
    EXPECT_EQ(service->parameterString(), "zone=GAZ033") << "a failed look-up keeps the last result";
    // The stored form has to survive as well, so a failed look-up must not queue a removal.
    EXPECT_EQ(f.storedString(), "zone=GAZ033");
}

} // namespace
