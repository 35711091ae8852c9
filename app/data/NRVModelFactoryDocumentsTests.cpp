/*
 * Feeds sample documents and short inline JSON texts to the readers of NRVModelFactory and checks
 * the records, log lines and data errors that result. The sample files are named by folder and
 * file and loaded through NRVSampleDocument, so the expected values here must change together with
 * them. Location, flu, marine and post readers share expectFailures for their unusable documents,
 * while the other tests loop over theirs inside a single test environment. An environment has to
 * exist before a reader runs, because the log is read back from it afterwards.
 */
#include "app/data/NRVModelFactory.h"

#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVError.h"
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVMobileAppConfig.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVTide.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/NRVTweet.h"
#include "app/data/NRVTypeAheadLocation.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Date;
using platform::Decimal;

// Times in seconds. The expected dates are written as offsets from this one, so moving it means
// moving the times in the sample documents as well.
constexpr double kReference = 1749988800;
constexpr double kDay = 86400;

std::shared_ptr<NRVModelFactory> factory() { return NRVModelFactory::sharedInstance(); }

// One unusable document: what it must log, whether it fires the data error, and what the reader
// answers (checked by `answersNothing`).
struct FailureCase {
    const char* file;
    // Matched as a part of the log, so a case may give just the beginning, such as "Error '", when
    // the rest of the message is not pinned down.
    const char* logLine;
    // False is checked as strictly as true: the case then fails if a data error is present.
    bool firesDataError;
};

// Each reader has its own return type, so the caller passes a predicate that runs the reader on
// the text and says whether it answered nothing. The folder and the case's file are joined with a
// slash, for example "flu-failures/malformed.json".
void expectFailures(const char* folder, std::initializer_list<FailureCase> cases,
    const std::function<bool(const std::string&)>& answersNothing)
{
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new environment for each case, so the log line is looked up in the environment that
        // belongs to this document. It must be created before the reader runs on the next line.
        platform::TestEnvironment env;
        EXPECT_TRUE(answersNothing(NRVSampleDocument(std::string(folder) + "/" + c.file)));
        EXPECT_TRUE(env.log().contains(c.logLine));
        auto error = NRVError::errorForCategory(NRVError::kCategoryData);
        // A mismatch here returns from this helper, so the remaining cases of the list are not
        // run, but the calling test carries on after the call.
        ASSERT_EQ(c.firesDataError, error != nullptr);
        if (error) {
            EXPECT_EQ(1, error->type());
            EXPECT_EQ("error.no.data.returned", error->textKey());
        }
    }
}

TEST(NRVModelFactoryDocuments, LocationOnlyDocument)
{
    {
        // The inner block ends this environment before expectFailures creates its own ones.
        platform::TestEnvironment env;
        auto place = factory()->singleLocationFromJSON(NRVSampleDocument("location/USFL0481.json"));
        ASSERT_TRUE(place);
        EXPECT_EQ("USFL0481", place->key());
        EXPECT_EQ(1, place->type());
        EXPECT_EQ("Miami Beach", place->city());
        EXPECT_EQ("33139", place->postalCode());
        EXPECT_TRUE(place->loadMarineData());
        EXPECT_FALSE(place->currentConditions());
        EXPECT_TRUE(place->hourlyForecasts().empty());
    }

    // The logged message is the error's text followed by its code in parentheses. With both empty,
    // nothing stands between the two spaces, which gives "location:  ()" for the object of another
    // class. None of these cases raises the data error, not even the malformed text, unlike in the
    // flu and marine readers.
    expectFailures("location-failures",
        {
            { "error-object.json", "error received querying location: No such location. (UNKNOWN_LOCATION)", false },
            { "other-class.json", "error received querying location:  ()", false },
            { "array.json", "error during parsing json for single location object", false },
            { "malformed.json", "error during parsing json for single location object", false },
            { "wrong-kinds.json", "Error '", false },
        },
        [](const std::string& text) { return !factory()->singleLocationFromJSON(text); });
}

TEST(NRVModelFactoryDocuments, PlaceSearchDocument)
{
    platform::TestEnvironment env;
    auto results = factory()->typeAheadLocationsUsingJSON(NRVSampleDocument("search/places.json"));
    // Stops the test on a wrong count, since results[1] and results[3] are read below.
    ASSERT_EQ(14u, results.size());
    auto& postal = *results[1];
    EXPECT_EQ(4, postal.type());
    EXPECT_EQ("30303", postal.key());
    EXPECT_EQ("Atlanta, GA (30303)", postal.name());
    EXPECT_EQ("Atlanta", postal.city());
    EXPECT_EQ("GA", postal.state());
    EXPECT_EQ("30303", postal.postalCode());
    // The search names the country code "country", unlike the location object.
    EXPECT_EQ("US", postal.countryCode());
    EXPECT_EQ("United States", postal.country());
    EXPECT_EQ("GR", results[3]->countryCode());

    // This reader returns a list rather than a pointer, so an unusable document shows as an empty
    // list. All four files run in the same environment, and the single check after the loop covers
    // them together.
    for (auto* file : { "errors.json", "malformed.json", "results-not-array.json", "element-not-object.json" }) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(
            factory()->typeAheadLocationsUsingJSON(NRVSampleDocument(std::string("search-failures/") + file)).empty());
    }
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryData));
    EXPECT_EQ(1u, factory()->typeAheadLocationsUsingJSON(R"({"results": [{"key": "X"}]})").size())
        << "no \"errors\" at all is no error";
}

TEST(NRVModelFactoryDocuments, PointsOfInterestDocument)
{
    platform::TestEnvironment env;
    auto points = factory()->pointOfInterestUsingJSON(NRVSampleDocument("poi/points.json"));
    ASSERT_EQ(10u, points.size());
    auto& atlanta = *points[0];
    EXPECT_EQ(1, atlanta.poiType());
    EXPECT_EQ("USGA0028", atlanta.pointId());
    EXPECT_EQ("Atlanta", atlanta.dnam());
    // Compared with a tolerance of a few float steps, as 33.749 has no exact binary form.
    EXPECT_FLOAT_EQ(33.749f, atlanta.latitude());
    EXPECT_FLOAT_EQ(-84.388f, atlanta.longitude());
    EXPECT_EQ("2025-06-15 11:50", atlanta.lastUpdate());
    EXPECT_TRUE(atlanta.hasSevereAlert());
    EXPECT_EQ(84, atlanta.temperature());
    EXPECT_FALSE(points[1]->hasSevereAlert()) << "\"false\" clears the flag";

    // Only the exact text "false" clears the flag.
    const std::pair<const char*, bool> severity[] = {
        { R"([{"id": "A"}])", true },
        { R"([{"severe": "False"}])", true },
        { R"([{"severe": "false"}])", false },
        { R"([{"severe": false}])", false },
        { R"([{"severe": "true"}])", true },
    };
    // The JSON boolean false clears the flag just as the text does, while "False" and a missing
    // key leave it set. The at(0) call throws on an empty list, so a refused document fails the
    // test instead of reading past the end.
    for (auto& [text, severe] : severity)
        EXPECT_EQ(severe, factory()->pointOfInterestUsingJSON(text).at(0)->hasSevereAlert()) << text;

    // Elements of the wrong kind are expected to cost only themselves here, leaving two points.
    EXPECT_EQ(2u, factory()->pointOfInterestUsingJSON(NRVSampleDocument("poi-failures/some-not-objects.json")).size());
    EXPECT_TRUE(factory()->pointOfInterestUsingJSON(NRVSampleDocument("poi-failures/object.json")).empty());
    EXPECT_TRUE(factory()->pointOfInterestUsingJSON(NRVSampleDocument("poi-failures/malformed.json")).empty());
    // A value of the wrong kind inside an object is treated more harshly than a stray element: the
    // array given as "id" empties the whole answer.
    EXPECT_TRUE(factory()->pointOfInterestUsingJSON(R"([{"id": ["A"]}])").empty());
}

TEST(NRVModelFactoryDocuments, ActiveStormsDocument)
{
    platform::TestEnvironment env;
    auto storms = factory()->tropicalStormDataUsingJSON(NRVSampleDocument("storms/active.json"));
    // The answer has two levels: a null pointer means the document was unusable, an empty list
    // means it was read and holds no storms. Both are checked further down.
    ASSERT_TRUE(storms);
    ASSERT_EQ(3u, storms->size());
    auto& bret = *(*storms)[0];
    EXPECT_EQ("AL022025", bret.stormId());
    EXPECT_TRUE(bret.isAtlanticStorm());
    EXPECT_EQ("Bret", bret.stormName());
    EXPECT_TRUE(bret.isActive());
    EXPECT_EQ(Date(kReference - 7200), bret.reportTime());
    EXPECT_EQ("5 PM EDT", bret.nextUpdate());
    EXPECT_EQ("H2", bret.category());
    EXPECT_DOUBLE_EQ(25.4, *bret.latitude());
    EXPECT_DOUBLE_EQ(-78.2, *bret.longitude());
    EXPECT_DOUBLE_EQ(967, *bret.pressure());
    EXPECT_EQ(105, bret.windSpeed());
    EXPECT_EQ(130, bret.windGusts());
    EXPECT_EQ("300", bret.movingHeading());
    EXPECT_EQ("WNW", bret.movingDirectionText());
    EXPECT_EQ(12, bret.movingSpeed());
    EXPECT_EQ("HU", bret.maxType());
    EXPECT_EQ("95 mi E of Miami, FL", bret.nearDistance());
    EXPECT_FALSE((*storms)[1]->isAtlanticStorm());
    auto& chantal = *(*storms)[2];
    EXPECT_FALSE(chantal.isActive()) << "\"True\" is not \"true\"";
    EXPECT_EQ(0, chantal.windSpeed());
    EXPECT_EQ(0, chantal.windGusts());
    EXPECT_EQ("", chantal.nearDistance());

    auto none = factory()->tropicalStormDataUsingJSON(NRVSampleDocument("storms/none.json"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    for (auto* file : { "error-object.json", "malformed.json", "element-not-object.json" })
        EXPECT_FALSE(factory()->tropicalStormDataUsingJSON(NRVSampleDocument(std::string("storms-failures/") + file)))
            << file;
    // One bad nested value refuses the whole document, whereas a null element is merely skipped,
    // as the next check shows.
    EXPECT_FALSE(factory()->tropicalStormDataUsingJSON(R"([{"wind": 5}])")) << "a nested key that is not an object";
    auto nullStorm = factory()->tropicalStormDataUsingJSON(R"([null, {"id": "AL012025"}])");
    ASSERT_TRUE(nullStorm);
    EXPECT_EQ(1u, nullStorm->size()) << "a null element gives no storm";
    EXPECT_EQ(1u, factory()->typeAheadLocationsUsingJSON(R"({"results": [null, {"key": "X"}]})").size());
    auto nullPost = factory()->tweetsUsingJSON(R"([null, {"tweetId": "1"}])");
    ASSERT_TRUE(nullPost);
    EXPECT_EQ(1u, nullPost->size()) << "a null element gives no post";
    // Every document above ran in the same environment, so this covers the refused ones too: the
    // storm reader answers null without raising the data error.
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryData));
}

TEST(NRVModelFactoryDocuments, FluDocumentKeepsTheNewestSix)
{
    {
        platform::TestEnvironment env;
        auto flu = factory()->fluActivityForecastFromJSON(NRVSampleDocument("flu/USGA0028.json"));
        ASSERT_TRUE(flu);
        ASSERT_EQ(6u, flu->fluForecasts().size());
        // Newest first, one week apart: index 2 must be dated kReference - 2 * 7 * 86400, which is
        // 1209600 seconds before the reference.
        for (size_t week = 0; week < 6; ++week)
            EXPECT_EQ(Date(kReference - week * 7 * kDay), flu->fluForecasts()[week]->date()) << week;
        EXPECT_EQ("Regional", flu->fluForecasts()[0]->description());
        EXPECT_EQ("Widespread", flu->fluForecasts()[1]->description());

        auto empty = factory()->fluActivityForecastFromJSON(NRVSampleDocument("flu-failures/empty-entries.json"));
        ASSERT_TRUE(empty) << "entries without keys leave an empty forecast, not nothing";
        EXPECT_TRUE(empty->fluForecasts().empty());
        EXPECT_TRUE(env.log().contains("No flu activity is found from JSON."));
        EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryData));
    }

    // Documents that yield no root content raise the data error. An error object sent by the
    // service is only logged with its type, category and text, and so are objects of an unexpected
    // shape.
    expectFailures("flu-failures",
        {
            { "malformed.json", "JSON root array contained no information.", true },
            { "empty-array.json", "JSON root array contained empty information.", true },
            { "error-object.json", "JSON service error type [NO_DATA], category [FLU], text [No flu data.]", false },
            { "object-two-keys.json", "Error '", false },
            { "element-not-object.json", "Error '", false },
        },
        [](const std::string& text) { return !factory()->fluActivityForecastFromJSON(text); });
}

TEST(NRVModelFactoryDocuments, MarineDocumentKeepsTheFirstTideStation)
{
    {
        platform::TestEnvironment env;
        auto marine = factory()->beachAndBoatForecastFromJSON(NRVSampleDocument("marine/USFL0481.json"));
        ASSERT_TRUE(marine);
        ASSERT_EQ(6u, marine->marineForecastArray().size());
        auto& tonight = *marine->marineForecastArray()[1];
        EXPECT_EQ(Date(kReference + 43200), tonight.date());
        EXPECT_EQ("Evening", tonight.name());
        EXPECT_EQ(83, tonight.seaTemp());
        EXPECT_EQ("Moderate chop", tonight.seaDescription());
        EXPECT_EQ("Seas 2 to 4 ft", tonight.waveDescription());
        EXPECT_EQ("E winds 10 to 15 kt", tonight.wind());
        EXPECT_EQ(11, tonight.windSpeed());
        EXPECT_EQ(100, tonight.windDirection());

        ASSERT_EQ(8u, marine->tideArray().size()) << "the second station's tide is left out";
        auto& first = *marine->tideArray()[0];
        EXPECT_EQ(Date(kReference + 1200), first.date());
        EXPECT_TRUE(first.isHigh());
        // Heights are compared as decimals built from text, so no binary rounding enters the
        // comparison.
        EXPECT_EQ(Decimal::fromString("2.60"), first.height());
        EXPECT_TRUE(marine->tideArray()[1]->isLow()) << "\"l\" is low too";
        EXPECT_TRUE(marine->tideArray()[3]->isLow());

        // A first tide without a station makes "" the station, so only tides without one stay.
        auto keyless = factory()->beachAndBoatForecastFromJSON(
            R"([{"TideData": [{"tTime": 1}, {"key": "A", "tTime": 2, "tType": "L"}, {"tTime": 3}]}])");
        ASSERT_TRUE(keyless);
        // The first tide sets the station to "", the tide of station "A" differs and is dropped,
        // and the third matches again. Times 1 and 3 remain, so index 1 holds time 3.
        ASSERT_EQ(2u, keyless->tideArray().size());
        EXPECT_EQ(Date(3), keyless->tideArray()[1]->date());
        EXPECT_TRUE(keyless->tideArray()[1]->isHigh()) << "a tide without a type is high";
        EXPECT_TRUE(keyless->marineForecastArray().empty());

        // A null first tide names no station: the first tide that is an object does, and nulls
        // anywhere give no record (in the stations too).
        auto nulls = factory()->beachAndBoatForecastFromJSON(R"([{"MarineForecastStations": [null, {"dName": "Today"}],
            "TideData": [null, {"key": "B", "tTime": 5}, null, {"key": "B", "tTime": 6}, {"key": "C"}]}])");
        ASSERT_TRUE(nulls);
        // The leading null is passed over, "B" becomes the station, and its tides at 5 and 6 stay.
        // The tide of "C" belongs to another station and is left out.
        ASSERT_EQ(2u, nulls->tideArray().size());
        EXPECT_EQ(Date(5), nulls->tideArray()[0]->date());
        EXPECT_EQ(Date(6), nulls->tideArray()[1]->date());
        ASSERT_EQ(1u, nulls->marineForecastArray().size());
        EXPECT_EQ("Today", nulls->marineForecastArray()[0]->name());
        EXPECT_TRUE(env.log().contains("A null element under \"TideData\" was refused."));
    }

    // The three data errors mark three depths of emptiness: no readable root array, an array
    // without elements, and a root record without content. Two root records are refused rather
    // than the first one being used, and that is only logged.
    expectFailures("marine-failures",
        {
            { "malformed.json", "JSON root array contained no information.", true },
            { "empty-array.json", "JSON root array contained empty information.", true },
            { "empty-root.json", "JSON root dictionary contained no information.", true },
            { "error-object.json", "JSON service error type [NO_MARINE], category [DATA], text [Not a marine place.]",
                false },
            { "two-roots.json", "Error 'Expected one root record, got 2 records instead.' processing JSON: [", false },
            { "tides-not-array.json", "Error '", false },
        },
        [](const std::string& text) { return !factory()->beachAndBoatForecastFromJSON(text); });
}

TEST(NRVModelFactoryDocuments, SocialPostsKeepExactIds)
{
    {
        platform::TestEnvironment env;
        auto posts = factory()->tweetsUsingJSON(NRVSampleDocument("tweets/posts.json"));
        ASSERT_TRUE(posts);
        ASSERT_EQ(30u, posts->size());
        auto& first = *(*posts)[0];
        // Beyond the 53 bits of a double: read through one, the id would end in 800.
        EXPECT_EQ("1934567890123456789", first.tweetID());
        EXPECT_EQ(Date(kReference), first.date());
        EXPECT_EQ("stormchaser", first.tweeter());
        EXPECT_EQ("https://images.socialposts.example/avatar/stormchaser.png", first.avatarURL());
        EXPECT_EQ("Atlanta", first.cityName());
        EXPECT_EQ("United States", first.countryName());
        EXPECT_EQ("1934567890122456786", (*posts)[1]->tweetID());
        // A missing city is an absent value, not an empty string, so callers have to test before
        // reading it.
        EXPECT_FALSE((*posts)[1]->cityName());
        EXPECT_FALSE((*posts)[3]->tweeter());
        EXPECT_EQ("1934567890118456774", (*posts)[5]->tweetID()) << "an id sent as text";

        auto none = factory()->tweetsUsingJSON(NRVSampleDocument("tweets/none.json"));
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());

        // Only web addresses are kept for the picture.
        auto scripted = factory()->tweetsUsingJSON(
            "[{\"tweetId\": 1, \"tweeter\": {\"screenName\": \"x\", \"profileImageURL\": \"javascript:alert(1)\"}}]");
        ASSERT_TRUE(scripted);
        // Refusing the address costs only the picture: the post and its screen name are kept.
        EXPECT_FALSE(scripted->at(0)->avatarURL());
        EXPECT_EQ("x", scripted->at(0)->tweeter());

        auto largest = factory()->tweetsUsingJSON("[{\"tweetId\": 18446744073709551615}]");
        ASSERT_TRUE(largest);
        // This is 2^64 - 1, the largest unsigned 64-bit value. It would not fit a signed 64-bit
        // integer, so the id has to be read as unsigned.
        EXPECT_EQ("18446744073709551615", largest->at(0)->tweetID());
    }

    // A root object logs the same line as malformed text, because this reader accepts only an
    // array as root.
    expectFailures("tweets-failures",
        {
            { "malformed.json", "JSON root array contained no information.", true },
            { "object.json", "JSON root array contained no information.", true },
            { "id-not-integer.json", "Error '", false },
            { "id-beyond-64-bits.json", "Error '", false },
        },
        [](const std::string& text) { return !factory()->tweetsUsingJSON(text); });
}

TEST(NRVModelFactoryDocuments, MobileConfigurationAndApplicationTab)
{
    platform::TestEnvironment env;
    auto configuration = factory()->configurationUsingJSONNamedTimeToLive(
        NRVSampleDocument("mobile-config/config.json"), "ignored", 3600);
    ASSERT_TRUE(configuration);
    EXPECT_EQ("norvane-ios", configuration->applicationId());
    EXPECT_EQ("en_US", configuration->localeString());
    EXPECT_EQ("7", configuration->classId());
    // The lifetime is the third argument of the call handed through, not a value expected from the
    // document.
    EXPECT_EQ(3600, configuration->ttl());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string> { "ads", "features" }), configuration->allCategories());
    EXPECT_EQ("60", configuration->stringForAttributeInCategory("refresh", "ads"));
    EXPECT_EQ(1, configuration->intForAttributeInCategory("video", "features"));

    for (auto* file : { "malformed.json", "array.json", "category-not-object.json" }) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(factory()->configurationUsingJSONNamedTimeToLive(
            NRVSampleDocument(std::string("mobile-config-failures/") + file), "", 60));
    }
    EXPECT_TRUE(env.log().contains("JSON root array contained no information."));
    // The malformed text logs the same line as in the flu and marine readers, yet here no data
    // error may follow.
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryData));

    // This reader takes a dictionary value that is already parsed, not JSON text. The "%@"
    // placeholder must come back unfilled.
    auto tab = factory()->applicationTabFromJSONDictionary(platform::Value::makeDictionary({
        { "title", "maps" },
        { "targetURLFormat", "http://127.0.0.1/maps/%@" },
        { "baseIconURLString", "http://127.0.0.1/icons/maps" },
    }));
    ASSERT_TRUE(tab);
    EXPECT_EQ("maps", tab->title());
    EXPECT_EQ("http://127.0.0.1/maps/%@", tab->targetURLFormat());
    EXPECT_EQ("http://127.0.0.1/icons/maps", tab->baseIconURLString());
    // Missing keys still give a tab, with an empty title, while a title of the wrong kind gives no
    // tab at all.
    EXPECT_EQ("", factory()->applicationTabFromJSONDictionary(platform::Value::makeDictionary())->title());
    EXPECT_FALSE(factory()->applicationTabFromJSONDictionary(
        platform::Value::makeDictionary({ { "title", platform::Value::makeArray({ 1 }) } })));
}

} // namespace
