/*
 * Exercises the location-attributes service against a fake transport: the texts made from the
 * attributes, the request sent for a position, what an accepted, refused or failed answer does to
 * the stored attributes, and the host chosen in diagnostic mode. Each test makes its
 * TestEnvironment first and then fetches the shared service. A request stays open until the test
 * answers it through the transport, and the outcome is looked at after runUntilIdle has run the
 * queued work.
 */
#include "app/services/NRVHyperLocalService.h"

#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/foundation/FileManager.h"
#include "platform/location/Location.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"
#include "platform/values/PropertyList.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::Value;

namespace {

// Stored with hyphens, but expected in the request address, and searched for in the log, without
// them.
constexpr const char* kGuid = "1234abcd-0000-4000-8000-00000000beef";

// The parse result is dereferenced unchecked, so the text must be well-formed JSON.
Value attributes(const char* json) { return *platform::JSON::parse(json); }

// Makes a new object at every call. The service compares position objects, not coordinates, so two
// calls with equal numbers count as two positions.
std::shared_ptr<const platform::Location> fix(double latitude, double longitude)
{
    return std::make_shared<const platform::Location>(
        platform::LocationCoordinate2D { latitude, longitude }, 65, platform::Date(0.0));
}

platform::FakeTransport::Answer jsonAnswer(std::string body, int status = 200)
{
    return platform::FakeTransport::Answer::json(std::move(body), status);
}

} // namespace

TEST(NRVHyperLocalService, ParameterTextsOfTheAttributes)
{
    struct Case {
        const char* json;
        const char* forBeacons;
        const char* dictionary;
        const char* parameterString;
    };
    // In the third row both values are empty: each still gives its "," and the parameter string
    // adds "nl" because no value has text, hence ",,nl". In the fourth row the space, "&" and "="
    // are escaped for the beacons alone, an object without "value" counts as an empty text, and
    // the number 7 is written as text. Its attribute "x" holds no list: the beacons leave it out,
    // while the other two forms treat it like an empty list.
    for (auto [json, forBeacons, dictionary, parameterString] :
        std::initializer_list<Case> { { R"({})", "", R"({})", "" },
            { R"({"seg":[{"value":"a"},{"value":"b"}],"age":[]})", "&seg=a&seg=b", R"({"seg":"a,b,","age":"nl"})",
                "&seg=a,b,&age=nl" },
            { R"({"seg":[{"value":""},{"value":""}]})", "&seg=&seg=", R"({"seg":",,"})", "&seg=,,nl" },
            { R"({"zip code":[{"value":"a&b=c"},{"other":1},{"value":7}],"x":"no list"})",
                "&zip%20code=a%26b%3Dc&zip%20code=&zip%20code=7", R"({"zip code":"a&b=c,,7,","x":"nl"})",
                "&zip code=a&b=c,,7,&x=nl" } }) {
        // A new environment for each row keeps the attributes of one row out of the next.
        platform::TestEnvironment env;
        auto service = NRVHyperLocalService::sharedInstance();
        service->setIntelligence(attributes(json));
        EXPECT_EQ(service->intelligenceParameterStringForBeacons(), forBeacons) << json;
        EXPECT_EQ(service->intelligenceParameterDictionary(), attributes(dictionary)) << json;
        EXPECT_EQ(service->intelligenceParameterString(), parameterString) << json;
    }
}

TEST(NRVHyperLocalService, AcceptedAnswerReplacesTheAttributesPostsAndSurvivesARestart)
{
    platform::TestEnvironment env;
    // Has to be stored before the position is set, because the request address built then carries
    // it.
    KZServiceDefaults::setObjectForKey(Value(kGuid), NRVSettingsService::kNRVApplicationGuid);
    auto service = NRVHyperLocalService::sharedInstance();
    EXPECT_TRUE(service->ready());
    EXPECT_EQ(service->intelligenceParameterStringForBeacons(), "") << "a first launch has no attributes";

    Value posted;
    // The address of `posted` is the observer's identity and the callback writes to it by
    // reference, so the observer is removed below before the variable goes out of scope.
    platform::NotificationCenter::defaultCenter()->addObserver(&posted,
        NRVHyperLocalService::kReceivedHyperLocalInformation,
        [&](const platform::Notification& notification) { posted = notification.userInfo; });
    service->setLastKnownLocation(fix(33.749, -84.388));
    // Read without running the loop: the setter itself is expected to send the request.
    // Coordinates appear with six decimals, so 33.749 becomes 33.749000.
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(),
        "http://sample.norvane.test/kzdata/LBSAds/get.js?key=00000000-0000-4000-8000-000000000000&lat=33.749000"
        "&lng=-84.388000&rmid=1234abcd00004000800000000000beef");
    env.transport()->respond(request->identifier, jsonAnswer(R"({"seg":[{"value":"a","id":3}]})"));
    env.runUntilIdle();
    platform::NotificationCenter::defaultCenter()->removeObserver(&posted);

    // The "id" beside the "value" must come through as well: the answer is kept as it arrived, not
    // cut down to the texts in use.
    auto expected = attributes(R"({"seg":[{"value":"a","id":3}]})");
    EXPECT_EQ(service->intelligence(), expected);
    EXPECT_EQ(posted, expected);
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(NRVHyperLocalService::attributesFilePath());
    ASSERT_TRUE(bytes);
    // The file is a property list although the answer was JSON, so the number 3 has to survive the
    // change of format to compare equal.
    EXPECT_EQ(platform::PropertyList::parse(*bytes), expected);

    // A new service of a later launch starts from the file.
    auto restarted = std::make_shared<NRVHyperLocalService>();
    // Made directly, since sharedInstance would hand back the service that already holds the
    // attributes in memory.
    EXPECT_EQ(restarted->intelligenceParameterStringForBeacons(), "&seg=a");
}

TEST(NRVHyperLocalService, ErrorAnswersAndFailuresKeepTheAttributesAndHideTheSecretsInTheLog)
{
    platform::TestEnvironment env;
    KZServiceDefaults::setObjectForKey(Value(kGuid), NRVSettingsService::kNRVApplicationGuid);
    auto service = NRVHyperLocalService::sharedInstance();
    service->setIntelligence(attributes(R"({"seg":[{"value":"kept"}]})"));

    service->setLastKnownLocation(fix(1, 2));
    // The status is 200 here, so the answer has to be refused for its content; the second one
    // below is refused with status 500.
    env.transport()->respond(env.transport()->lastRequest()->identifier, jsonAnswer(R"({"class":"Error"})"));
    env.runUntilIdle();
    // A new object at the same place, which the service takes as a new position. The first request
    // has ended by now, so this one goes out at once.
    service->setLastKnownLocation(fix(1, 2));
    env.transport()->respond(env.transport()->lastRequest()->identifier, jsonAnswer(R"({"error":true})", 500));
    env.runUntilIdle();

    EXPECT_EQ(service->intelligenceParameterStringForBeacons(), "&seg=kept");
    // Neither the refused answers nor setting the attributes directly may write the file.
    EXPECT_FALSE(std::filesystem::exists(NRVHyperLocalService::attributesFilePath()));
    EXPECT_TRUE(env.log().contains("failed requesting hyper local data [status: 500]"));
    // Looks through the whole log, as the request address holds both texts and could appear in
    // more than one line.
    for (auto& line : env.log().lines()) {
        EXPECT_EQ(line.find("00000000-0000-4000-8000-000000000000"), std::string::npos) << line;
        EXPECT_EQ(line.find("1234abcd00004000800000000000beef"), std::string::npos) << line;
    }
}

TEST(NRVHyperLocalService, OneRequestInFlightAndTheNewestPositionWaits)
{
    platform::TestEnvironment env;
    auto service = NRVHyperLocalService::sharedInstance();
    // Kept in a variable because the same object must be handed in twice.
    auto first = fix(10, 10);
    service->setLastKnownLocation(first);
    service->setLastKnownLocation(first);
    EXPECT_EQ(env.transport()->requestCount(), 1u) << "the held position handed in again sends nothing";

    // Both arrive while the first request is open. 20, 20 waits and is then replaced by 30, 30, so
    // it is never asked for.
    service->setLastKnownLocation(fix(20, 20));
    service->setLastKnownLocation(fix(30, 30));
    EXPECT_EQ(env.transport()->requestCount(), 1u);

    // The answer ends the first request, which lets the waiting position go out.
    env.transport()->respond(env.transport()->lastRequest()->identifier, jsonAnswer("{}"));
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), 2u);
    EXPECT_NE(env.transport()->lastRequest()->url().find("lat=30.000000&lng=30.000000"), std::string::npos)
        << "the newer position replaced the waiting one";

    // A failed request must end like an answered one; otherwise the next position would wait
    // behind it and the count would stay at 2.
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    env.runUntilIdle();
    service->setLastKnownLocation(fix(30, 30));
    EXPECT_EQ(env.transport()->requestCount(), 3u) << "a new fix at the same place is asked for again";
    env.transport()->respond(env.transport()->lastRequest()->identifier, jsonAnswer("{}"));
    env.runUntilIdle();
}

TEST(NRVHyperLocalService, DiagnosticModeAsksTheDevelopmentHostForBothOtherServerChoices)
{
    for (int64_t type : { NRVDatasource::kDatasourceTypeProduction, NRVDatasource::kDatasourceTypeDevelopment,
             NRVDatasource::kDatasourceTypeStaging }) {
        platform::TestEnvironment env;
        // Starts from the dictionary in use and changes one entry, so the service key, without
        // which there is no address, stays in place.
        auto info = NRVMainBundle::infoDictionary();
        // Three different ports show which entry was picked: production takes the first,
        // development and staging both take the second, and the third is never expected.
        info.set("PV3JSONDatasource", Value::makeArray({ "127.0.0.1:1001", "127.0.0.1:1002", "127.0.0.1:1003" }));
        auto folder = env.sandbox() / "Bundle";
        std::filesystem::create_directories(folder);
        platform::FileManager::defaultManager()->writeDataToPathAtomically(
            *platform::PropertyList::write(info, platform::PropertyList::Format::XML), folder / "Info.plist");
        NRVMainBundle::setFolder(folder);
        NRVMasterService::sharedInstance()->setDiagnosticModeEnabled(true);
        auto datasource = std::make_shared<NRVDatasource>();
        NRVDatasourceFactory::sharedInstance()->setDatasource(datasource);
        datasource->setDatasourceType(type);

        // A null position is allowed and gives the coordinates 0, 0.
        auto url = NRVHyperLocalService::sharedInstance()->attributesURLForLocation(nullptr);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->host().value_or("") + ":" + std::to_string(url->port().value_or(0)),
            type == NRVDatasource::kDatasourceTypeProduction ? "127.0.0.1:1001" : "127.0.0.1:1002");
        EXPECT_NE(url->absoluteString().find("lat=0.000000&lng=0.000000"), std::string::npos);
    }
}
