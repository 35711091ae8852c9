// The readers of the service's documents other than the aggregate one.

#include "app/data/NRVModelFactory.h"

#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVMobileAppConfig.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/data/NRVTide.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/NRVTweet.h"
#include "app/data/NRVTypeAheadLocation.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/net/URL.h"
#include "platform/values/JSON.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using platform::Value;

namespace {

// The message of whatever a reader threw, for the log line of its document.
std::string reasonOf(const std::exception& exception)
{
    // The pointer form of dynamic_cast gives null for any other exception, such as a
    // std::bad_alloc, which then falls through to what() instead of throwing again inside the
    // handler.
    if (auto* named = dynamic_cast<const platform::Exception*>(&exception))
        return named->reason();
    return exception.what();
}

} // namespace

std::string NRVModelFactory::flagTextWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // The platform's text form of a truth value is "1" or "0", which the comparisons would misread.
    if (const Value& truth = valueForKey(key, dictionary); truth.isBoolean())
        return *truth.boolValue() ? "true" : "false";
    // A missing key comes back as "", so the caller's comparison decides the default: testing ==
    // "true" makes a missing flag false, testing != "false" makes it true.
    return stringWithKeyDictionary(key, dictionary);
}

// --- Location only

std::shared_ptr<NRVLocation> NRVModelFactory::singleLocationFromJSON(std::string_view text) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    // The root kind is settled before the first look-up, because valueForKey raises for a root
    // that is neither an object nor null.
    if (!parsed || !parsed->isDictionary()) {
        platform::log("error during parsing json for single location object");
        return nullptr;
    }
    try {
        // The "class" value tells a place from an error answer, whose "text" and "type" go to the
        // log. Any other class, and any value that raises while the place is read, ends at the
        // shared null return below.
        if (stringWithKeyDictionary("class", *parsed) == "location")
            return locationFromJSONDictionary(*parsed);
        platform::logFormat("error received querying location: %@ (%@)", stringWithKeyDictionary("text", *parsed),
            stringWithKeyDictionary("type", *parsed));
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return nullptr;
}

// --- Place search

std::vector<std::shared_ptr<NRVTypeAheadLocation>> NRVModelFactory::typeAheadLocationsUsingJSON(
    std::string_view text) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    if (!parsed)
        return {};
    try {
        // This look-up sits inside the try because a root that is an array or a plain value raises
        // here. A root of JSON null finds no "errors" and no "results", and so gives an empty
        // list.
        const Value& errors = valueForKey("errors", *parsed);
        // Anything under "errors" but an empty list means the search failed.
        if (!errors.isNull() && !(errors.array() && errors.array()->empty()))
            return {};
        // One unusable element costs the whole list: the raise leaves the list reader, drops the
        // places already read and ends in the empty answer below. JSON nulls are the exception,
        // since the list reader skips them.
        return generalListListFromDictionaryForKeyWithSelector(
            *parsed, "results", &NRVModelFactory::typeAheadLocationFromJSONDictionary);
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return {};
}

std::shared_ptr<NRVTypeAheadLocation> NRVModelFactory::typeAheadLocationFromJSONDictionary(const Value& object) const
{
    // A null passed in directly raises here as well. Without this check the look-ups would accept
    // it and build a place of empty texts.
    if (!object.isDictionary())
        raiseWrongKind("results", "a list of place objects");
    auto place = std::make_shared<NRVTypeAheadLocation>();
    place->setType(int32WithKeyDictionary("type", object));
    place->setKey(stringWithKeyDictionary("key", object));
    place->setName(stringWithKeyDictionary("name", object));
    place->setCity(stringWithKeyDictionary("city", object));
    place->setState(stringWithKeyDictionary("state", object));
    place->setPostalCode(stringWithKeyDictionary("zip", object));
    // Here "country" is the code and "countryName" the name, unlike in the location object.
    place->setCountry(stringWithKeyDictionary("countryName", object));
    place->setCountryCode(stringWithKeyDictionary("country", object));
    return place;
}

// --- Points of interest

std::vector<std::shared_ptr<NRVPointOfInterest>> NRVModelFactory::pointOfInterestUsingJSON(std::string_view text) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    if (!parsed || !parsed->isArray())
        return {};
    try {
        std::vector<std::shared_ptr<NRVPointOfInterest>> points;
        for (auto& element : *parsed->array()) {
            // Elements that are not objects are passed over without a log line, unlike in the
            // storm and post lists, where they raise. A value of the wrong kind inside a point
            // still raises and empties the whole tile.
            if (element.isDictionary())
                points.push_back(POIFromJSONDictionary(element));
        }
        return points;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return {};
}

std::shared_ptr<NRVPointOfInterest> NRVModelFactory::POIFromJSONDictionary(const Value& object) const
{
    auto point = std::make_shared<NRVPointOfInterest>();
    point->setPoiType(int32WithKeyDictionary("locType", object));
    point->setPointId(stringWithKeyDictionary("id", object));
    point->setDnam(stringWithKeyDictionary("dnam", object));
    // Reading through text accepts the coordinate both as a JSON number and as a quoted one. The
    // narrowing to float costs precision: beyond 128 degrees neighbouring floats lie about
    // 0.000015 degrees apart, under two metres on the ground.
    point->setLatitude(static_cast<float>(platform::doubleValueOfText(stringWithKeyDictionary("lat", object))));
    point->setLongitude(static_cast<float>(platform::doubleValueOfText(stringWithKeyDictionary("lng", object))));
    point->setLastUpdate(stringWithKeyDictionary("last_updated", object));
    // Only the exact text "false" clears the flag, so a point without it counts as severe.
    point->setSevere(flagTextWithKeyDictionary("severe", object) != "false");
    // The text is read as 64 bits and clamped before the cast, so an oversized value stays at the
    // limit instead of wrapping: 3000000000 becomes 2147483647, where a bare cast would give
    // -1294967296.
    point->setTemperature(static_cast<int32_t>(std::clamp<int64_t>(
        platform::longLongValueOfText(stringWithKeyDictionary("tmp", object)), INT32_MIN, INT32_MAX)));
    return point;
}

// --- Active storms

std::optional<std::vector<std::shared_ptr<NRVTropicalStorm>>> NRVModelFactory::tropicalStormDataUsingJSON(
    std::string_view text) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    if (!parsed || !parsed->isArray())
        return std::nullopt;
    try {
        std::vector<std::shared_ptr<NRVTropicalStorm>> storms;
        for (auto& element : *parsed->array()) {
            // The root array has no key, so "[]" stands in for one in the log line and in the
            // error text.
            if (isSkippedNullElement("[]", element))
                continue;
            // A list such as [storm, 5] gives nothing rather than one storm, so a caller cannot
            // take a damaged list for a complete one. An empty array passes through the loop and
            // gives an empty list, which means that no storm is active.
            if (!element.isDictionary())
                raiseWrongKind("[]", "a storm object");
            storms.push_back(tropicalStormFromJSONDictionary(element));
        }
        return storms;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return std::nullopt;
}

std::shared_ptr<NRVTropicalStorm> NRVModelFactory::tropicalStormFromJSONDictionary(const Value& object) const
{
    auto storm = std::make_shared<NRVTropicalStorm>();
    storm->setStormId(stringWithKeyDictionary("id", object));
    storm->setStormName(stringWithKeyDictionary("name", object));
    // Only the exact text "true" or a JSON true marks a storm active, so one without the key is
    // inactive. This is the opposite default to the "severe" flag of a point of interest.
    storm->setActive(flagTextWithKeyDictionary("isActive", object) == "true");
    storm->setReportTime(epochDateWithKeyDictionary("reportTime", object));
    storm->setNextUpdate(stringWithKeyDictionary("nextUpdate", object));
    storm->setCategory(stringWithKeyDictionary("cat", object));
    storm->setLatitude(decimalWithKeyDictionary("lat", object).doubleValue());
    storm->setLongitude(decimalWithKeyDictionary("lng", object).doubleValue());
    storm->setPressure(decimalWithKeyDictionary("pressure", object).doubleValue());
    // The nested look-ups need no presence checks. A missing object comes back as the null value,
    // and a look-up in null finds nothing again, so a storm without "moving" gets an empty heading
    // and direction text. A nested value of another kind, such as "wind": 12, raises.
    const Value& wind = valueForKey("wind", object);
    storm->setWindSpeed(int32WithKeyDictionary("speed", wind));
    storm->setWindGusts(int32WithKeyDictionary("gusts", wind));
    const Value& moving = valueForKey("moving", object);
    const Value& heading = valueForKey("head", moving);
    storm->setMovingHeading(stringWithKeyDictionary("deg", heading));
    storm->setMovingDirectionText(stringWithKeyDictionary("cdnl", heading));
    storm->setMovingSpeed(int32WithKeyDictionary("speed", moving));
    storm->setMaxType(stringWithKeyDictionary("maxType", object));
    storm->setNearDistance(stringWithKeyDictionary("distance", valueForKey("near", object)));
    return storm;
}

// --- Flu activity

std::shared_ptr<NRVFluActivityForecast> NRVModelFactory::fluActivityForecastFromJSON(std::string_view text) const
{
    try {
        // Unlike the aggregate and marine documents, any number of records is a valid answer.
        std::optional<Value> parsed = recordsOfDocument(text, true);
        // recordsOfDocument has already logged the reason, so nothing is added here.
        if (!parsed)
            return nullptr;
        auto forecast = std::make_shared<NRVFluActivityForecast>();
        for (auto& element : *parsed->array()) {
            // Null and empty records are dropped because they would otherwise become entries dated
            // 1970-01-01 with an empty description.
            if (element.isNull())
                continue;
            const Value::Dictionary* object = element.dictionary();
            if (!object)
                raiseWrongKind("[]", "an entry object");
            if (object->isEmpty())
                continue;
            // This loop hands over every remaining entry in document order. It neither sorts nor
            // limits them, so the forecast object has to do whatever selection is wanted.
            forecast->addFluForecastEntry(std::make_shared<NRVFluActivityEntry>(
                epochDateWithKeyDictionary("dateTime", element), stringWithKeyDictionary("desc", element)));
        }
        // Having no entries is logged but is not a failure: the caller gets an empty forecast,
        // while null is kept for documents that could not be read.
        if (forecast->fluForecasts().empty())
            platform::log("No flu activity is found from JSON.");
        return forecast;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return nullptr;
}

// --- Marine

std::shared_ptr<NRVBeachAndBoatForecast> NRVModelFactory::beachAndBoatForecastFromJSON(std::string_view text) const
{
    try {
        // The optional owns the parsed record, and the references taken below, root and tideData,
        // depend on it. It has to stay in scope until the tides are read.
        std::optional<Value> rootRecord = rootRecordOfDocument(text);
        if (!rootRecord)
            return nullptr;
        const Value& root = *rootRecord;

        auto marine = std::make_shared<NRVBeachAndBoatForecast>();
        marine->setMarineForecastArray(generalListListFromDictionaryForKeyWithSelector(
            root, "MarineForecastStations", &NRVModelFactory::marineForecastFromJSONDictionary));

        // The document may list the tides of several stations; the first tide names the one kept.
        std::vector<std::shared_ptr<NRVTide>> tides;
        const Value& tideData = valueForKey("TideData", root);
        // The general list reader does not fit here, because whether a tide is kept depends on an
        // earlier element. A missing "TideData" leaves the tide list empty, and the marine periods
        // are still returned.
        if (!tideData.isNull()) {
            const Value::Array* elements = tideData.array();
            if (!elements)
                raiseWrongKind("TideData", "an array");
            // An optional separates "no tide seen yet" from a first tide whose key is missing and
            // reads as "". With station keys A, A, B, A the three A tides are kept in order and B
            // is dropped.
            std::optional<std::string> station;
            for (auto& element : *elements) {
                if (isSkippedNullElement("TideData", element))
                    continue;
                std::string key = stringWithKeyDictionary("key", element);
                if (!station)
                    station = key;
                if (key == *station)
                    tides.push_back(tideDataFromJSONDictionary(element));
            }
        }
        marine->setTideArray(std::move(tides));
        return marine;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return nullptr;
}

std::shared_ptr<NRVMarineForecast> NRVModelFactory::marineForecastFromJSONDictionary(const Value& object) const
{
    auto forecast = std::make_shared<NRVMarineForecast>();
    // A period without "validDate" is not rejected; it is dated 1970-01-01 00:00:00 UTC. Missing
    // texts likewise become "".
    forecast->setDate(epochDateWithKeyDictionary("validDate", object));
    forecast->setName(stringWithKeyDictionary("dName", object));
    forecast->setSeaTemp(int32WithKeyDictionary("sTemp", object));
    forecast->setSeaDescription(stringWithKeyDictionary("sState", object));
    forecast->setWaveDescription(stringWithKeyDictionary("sDesc", object));
    forecast->setWind(stringWithKeyDictionary("wnd", object));
    forecast->setWindSpeed(int32WithKeyDictionary("wSpeed", object));
    forecast->setWindDirection(int32WithKeyDictionary("wDir", object));
    return forecast;
}

std::shared_ptr<NRVTide> NRVModelFactory::tideDataFromJSONDictionary(const Value& object) const
{
    auto tide = std::make_shared<NRVTide>();
    tide->setDate(epochDateWithKeyDictionary("tTime", object));
    std::string type = stringWithKeyDictionary("tType", object);
    // Just the single letters "L" and "l" mean low water. Any other text, including "Low" or a
    // missing type, gives a tide that is not low.
    tide->setLow(type == "L" || type == "l");
    tide->setHeight(decimalWithKeyDictionary("tHgt", object));
    return tide;
}

// --- Social posts

std::optional<std::vector<std::shared_ptr<NRVTweet>>> NRVModelFactory::tweetsUsingJSON(std::string_view text) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    // An unreadable document or an object root fires the data error. Any other root that is not an
    // array, such as a number or null, raises inside the try below and is only logged.
    if (!parsed || parsed->isDictionary()) {
        platform::log("JSON root array contained no information.");
        fireDataError();
        return std::nullopt;
    }
    try {
        const Value::Array* elements = parsed->array();
        if (!elements)
            platform::Exception::raise(kJSONDataErrorException, "The root of the answer is not an array.");
        std::vector<std::shared_ptr<NRVTweet>> tweets;
        tweets.reserve(elements->size());
        for (auto& element : *elements) {
            if (isSkippedNullElement("[]", element))
                continue;
            if (!element.isDictionary())
                raiseWrongKind("[]", "a post object");
            tweets.push_back(tweetFromJSONDictionary(element));
        }
        return tweets;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return std::nullopt;
}

std::optional<std::string> NRVModelFactory::postIdWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // Post ids use all 64 bits, more than a double holds: a number is taken as the exact integer
    // the parser kept, and anything that is not one is refused rather than rounded.
    const Value& value = valueForKey(key, dictionary);
    // A missing id is an empty text, not an absent one, and the post is kept.
    if (value.isNull())
        return std::string();
    if (const std::string* text = value.string())
        return *text;
    // The integer is written out directly, because a double would change large ids:
    // 9007199254740993 would come back as 9007199254740992.
    if (value.isInteger())
        return std::to_string(*value.int64Value());
    if (value.isDecimal()) {
        // The bound is 2^64 - 1, so an id such as 9223372036854775808, one more than a signed
        // 64-bit integer holds, is still accepted. The static is built once, and C++ makes that
        // initialization safe when several threads read posts at the same time.
        static const platform::Decimal largest = *platform::Decimal::fromString("18446744073709551615");
        platform::Decimal decimal = *value.decimalValue();
        if (decimal.isIntegral() && !decimal.isNegative() && decimal <= largest)
            return decimal.stringValue();
    }
    // Fractions, negative decimals, decimals above the bound and values of other kinds end here.
    // raiseWrongKind does not return, so no return statement follows. Through tweetsUsingJSON one
    // such id discards the whole list of posts.
    raiseWrongKind(key, "a 64-bit integer");
}

std::shared_ptr<NRVTweet> NRVModelFactory::tweetFromJSONDictionary(const Value& object) const
{
    auto tweet = std::make_shared<NRVTweet>();
    tweet->setTweetID(postIdWithKeyDictionary("tweetId", object));
    tweet->setText(stringWithKeyDictionary("text", object));
    tweet->setDate(epochDateWithKeyDictionary("date", object));
    const Value& tweeter = valueForKey("tweeter", object);
    // Without a "tweeter" object the setters are not called, so the author fields keep the values
    // of a new record instead of being set to empty text.
    if (!tweeter.isNull()) {
        tweet->setTweeter(stringWithKeyDictionary("screenName", tweeter));
        // The picture is loaded later, so only a web address is kept.
        auto avatar = platform::URL::create(stringWithKeyDictionary("profileImageURL", tweeter));
        // The checks run in order, since the URL may fail to parse and a relative one such as
        // "/a.png" has no scheme. A refused address clears the picture but keeps the post.
        if (avatar && (avatar->scheme() && (*avatar->scheme() == "http" || *avatar->scheme() == "https")))
            tweet->setAvatarURL(avatar->absoluteString());
        else
            tweet->setAvatarURL(std::nullopt);
    }
    const Value& location = valueForKey("location", object);
    if (!location.isNull()) {
        tweet->setCityName(stringWithKeyDictionary("name", location));
        tweet->setCountryName(stringWithKeyDictionary("country", location));
    }
    return tweet;
}

// --- Mobile application configuration and application tabs

std::shared_ptr<NRVMobileAppConfig> NRVModelFactory::configurationUsingJSONNamedTimeToLive(
    std::string_view text, std::string_view, double timeToLive) const
{
    std::optional<Value> parsed = platform::JSON::parse(text);
    if (!parsed || !parsed->isDictionary()) {
        platform::log("JSON root array contained no information.");
        return nullptr;
    }
    try {
        // The raw look-ups keep a missing "appid", "locale" or "classId" as nothing, where
        // stringWithKeyDictionary would turn it into "".
        auto configuration
            = std::make_shared<NRVMobileAppConfig>(rawStringWithKeyDictionary("appid", *parsed), timeToLive);
        configuration->setLocaleString(rawStringWithKeyDictionary("locale", *parsed));
        configuration->setClassId(rawStringWithKeyDictionary("classId", *parsed));
        for (auto& [key, value] : *parsed->dictionary()) {
            const std::string* name = key.string();
            // Every root key other than these three is taken as a category and must hold an
            // object. A new plain root value, say "version": 2, would make the whole configuration
            // null unless its key is excluded here as well.
            if (!name || *name == "appid" || *name == "locale" || *name == "classId")
                continue;
            const Value::Dictionary* category = value.dictionary();
            if (!category)
                raiseWrongKind(*name, "a category object");
            configuration->addConfigurationForCategory(*category, *name);
        }
        return configuration;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), text);
    }
    return nullptr;
}

std::shared_ptr<NRVConfigurableApplicationTab> NRVModelFactory::applicationTabFromJSONDictionary(
    const Value& object) const
{
    // This reader catches its own errors, unlike the element readers above, so one bad tab gives
    // null and does not end a caller's loop with an exception. A null object gives a tab with
    // three empty texts.
    try {
        auto tab = std::make_shared<NRVConfigurableApplicationTab>();
        tab->setTitle(stringWithKeyDictionary("title", object));
        tab->setTargetURLFormat(stringWithKeyDictionary("targetURLFormat", object));
        tab->setBaseIconURLString(stringWithKeyDictionary("baseIconURLString", object));
        return tab;
    } catch (const std::exception& exception) {
        platform::logFormat("Error '%@' processing JSON: %@", reasonOf(exception), object);
    }
    return nullptr;
}
