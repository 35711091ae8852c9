/*
 * Asks the weather-data service over HTTP for places, marine and flu data, search results, map
 * tiles of points of interest, storms, tweets and news. A request starts as a path with escaped
 * values, becomes an address in serviceURL and goes through send, which queues it and later hands
 * the body or a Failure to a handler; flagTweet alone queues its own. Place answers run as a
 * chain: the aggregate, then marine data if the place loads it, then the cache, with the
 * description-only request as the fallback for an unreadable aggregate. The failure handlers meet
 * in logFailure, which keeps the last reason behind a lock.
 */
#include "app/datasource/PV3JSONDatasource.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVError.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/data/NRVTypeAheadLocation.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/TransportError.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// Meant for one value at a time: run over a whole path it would turn "/" into "%2F" and "?" into
// "%3F" and so destroy the separators.
std::string escaped(std::string_view value) { return platform::percentEscapeURIComponent(value); }

// A country code counts only when it says something.
std::optional<std::string> givenCountry(const std::optional<std::string>& country)
{
    // Absent and empty become the same nullopt, so callers test once and no empty isoCountry is
    // sent.
    return country && !country->empty() ? country : std::nullopt;
}

// "%f": six decimals, as the service has always been sent coordinates.
std::string coordinateText(double value)
{
    char text[64];
    // The buffer size bounds the write. A latitude of 40.5 becomes "40.500000".
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The search's five-character second try as a postal code: five decimal digits.
bool isFiveDigitNumber(const std::string& text)
{
    // The text stays text, so a leading zero as in "02139" survives. Comparing with '0' and '9'
    // also keeps bytes of non-ASCII letters out, whatever the C locale.
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The country the place search sorts by: the locale's region, with the service's "UK" for Britain.
std::string searchCountry()
{
    auto identifier = NSLocaleKZ::normalizedLocaleIdentifier();
    // Skips a two-letter language and its separator: "en_GB" gives "GB", which is then sent as
    // "UK". An identifier of three characters or fewer has no region and gives an empty country.
    auto country = identifier.size() > 3 ? identifier.substr(3) : std::string();
    return country == "GB" ? "UK" : country;
}

std::shared_ptr<NRVModelFactory> factory() { return NRVModelFactory::sharedInstance(); }

std::shared_ptr<ApplicationCache> locationCache() { return ApplicationCacheFactory::sharedInstance()->cache(); }

} // namespace

PV3JSONDatasource::PV3JSONDatasource()
    : m_apiKey(NRVMainBundle::stringForInfoDictionaryKey(kPV3APIKey))
{
    if (!m_apiKey || m_apiKey->empty()) {
        // An empty key is folded into an absent one, so the single test in serviceURL covers both.
        m_apiKey = std::nullopt;
        platform::logFormat("Configuration error: the Info.plist has no weather-data API key (%@); no weather data "
                            "will be requested",
            kPV3APIKey);
    }
    // The host is looked up here just to report its absence. It is not kept: serviceURL looks it
    // up again for each address, so a change of diagnostic mode takes effect with the next
    // request.
    if (!currentServer()) {
        platform::logFormat(
            "Configuration error: the Info.plist names no weather-data host (%@); no weather data will be requested",
            kServerHostsKey);
    }
}

bool PV3JSONDatasource::isRegistered() { return s_isClassRegistered; }

std::optional<std::string> PV3JSONDatasource::currentServer() const
{
    auto hosts = NRVMainBundle::objectForInfoDictionaryKey(kServerHostsKey);
    const platform::Value::Array* list = hosts ? hosts->array() : nullptr;
    // Past this point the list has at least one entry, which the fall-back to the production index
    // below relies on.
    if (!list || list->empty())
        return std::nullopt;
    size_t index = kDatasourceTypeProduction;
    // The chosen datasource type counts only in diagnostic mode; otherwise a stored choice of
    // development or staging is ignored.
    if (NRVMasterService::sharedInstance()->diagnosticModeEnabled()) {
        auto type = datasourceType();
        if (type == kDatasourceTypeDevelopment || type == kDatasourceTypeStaging)
            index = static_cast<size_t>(type);
    }
    // A build that names only its production host uses it in every mode.
    if (index >= list->size() || !(*list)[index].stringValue())
        index = kDatasourceTypeProduction;
    auto host = (*list)[index].stringValue();
    return host && !host->empty() ? host : std::nullopt;
}

// Callers build their paths before the key is checked, so an absent key must not fail here. The
// path made from it goes nowhere, because serviceURL refuses to form an address without a key.
std::string PV3JSONDatasource::escapedKey() const { return escaped(m_apiKey.value_or("")); }

std::optional<platform::URL> PV3JSONDatasource::serviceURL(const std::string& pathAndQuery) const
{
    auto server = currentServer();
    // This is the gate for all requests: without a key or a host there is no address, and send
    // turns that into a quiet failure.
    if (!m_apiKey || !server)
        return std::nullopt;
    auto url = platform::URL::create("http://" + *server + pathAndQuery);
    // Every value is escaped, so only a host that is no host can spoil the address.
    if (!url)
        platform::logFormat("Configuration error: the weather-data host %@ gives no address", *server);
    return url;
}

std::string PV3JSONDatasource::localeParameter()
{
    auto locale = NSLocaleKZ::normalizedLocaleIdentifier();
    // Both sides are compared as plain integers, so the settings' unit values must keep the same
    // numbering as the NSLocaleKZ constants.
    auto chosen = static_cast<int>(NRVSettingsService::sharedInstance()->unitOfMeasureSelection());
    // The suffix appears only when the choice departs from the locale's own units: "en_US" with
    // metric chosen gives "en_US_metric", while with its own units it stays "en_US". A value that
    // is neither hybrid nor metric counts as imperial.
    if (chosen != NSLocaleKZ::unitOfMeasure()) {
        if (chosen == NSLocaleKZ::UnitOfMeasureHybrid)
            locale += "_hybrid";
        else if (chosen == NSLocaleKZ::UnitOfMeasureMetric)
            locale += "_metric";
        else
            locale += "_imperial";
    }
    return locale;
}

std::optional<platform::URL> PV3JSONDatasource::constructPV3URLWithCommandCountry(
    const std::string& command, const std::optional<std::string>& country) const
{
    // The command must arrive with its values escaped and without a query, since the "?" is added
    // here. For "en_US" and country "US" the query reads "?locale=en_US&key=...&isoCountry=US".
    std::string query = "?locale=" + escaped(localeParameter()) + "&key=" + escapedKey();
    if (auto code = givenCountry(country))
        query += "&isoCountry=" + escaped(*code);
    return serviceURL(command + query);
}

void PV3JSONDatasource::send(
    std::optional<platform::URL> url, platform::Value userInfo, Finished finished, Failed failed)
{
    // Handlers hold the client weakly, so a queued request does not keep it alive. If the client
    // is gone when the answer comes, neither handler runs and the caller's callback stays silent.
    std::weak_ptr<PV3JSONDatasource> weakThis = weakAs<PV3JSONDatasource>();
    if (!url) {
        // Said once when the client was made; each request then just ends without an answer.
        platform::DispatchQueue::main()->async([weakThis, failed = std::move(failed)] {
            if (auto self = weakThis.lock())
                failed(*self, Failure { {}, "the weather-data service is not configured", true });
        });
        return;
    }
    platform::HTTPRequest request(std::move(*url));
    request.setUserInfo(std::move(userInfo));
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    operation->setCompletionBlockWithSuccessFailure(
        [weakThis, finished = std::move(finished)](platform::HTTPRequestOperation&, const std::string& body) {
            if (auto self = weakThis.lock())
                finished(*self, body);
        },
        [weakThis, failed](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            // The strong reference lasts for the whole handler, so the client cannot be destroyed
            // while the failure is dealt with.
            auto self = weakThis.lock();
            if (!self)
                return;
            // A cancel can show in the operation's state or in the error code; either one makes
            // the failure quiet, so it is neither logged nor shown as a network error.
            bool isCancelled = operation.isCancelled() || error.code == platform::URLError::Cancelled;
            failed(*self,
                Failure { platform::formatDescription(operation.request().url()), platform::formatDescription(error),
                    isCancelled });
        });
    queue()->addOperation(operation);
}

// Place data.

void PV3JSONDatasource::requestLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    // The order matters: the type is read through the pointer only after okToRequestLocation has
    // accepted the place.
    if (!okToRequestLocation(place) || place->type() == NRVLocationIdentity::kTypeEmpty)
        return;
    auto identifier = place->identifierAsString();
    // The country is taken once and used for the address, the tag and the fallback request, so all
    // three agree even if the place changes while the request is under way.
    auto country = givenCountry(place->countryCode());
    // The tag ends at the first value the place lacks.
    auto userInfo = platform::Value::makeDictionary({ { kNRVDatasourceLocationIdKey, identifier } });
    if (country)
        userInfo.set(kNRVDatasourceLocationCountryCodeKey, *country);
    // The handler keeps the identifier and country because the body may prove unreadable, and the
    // description-only request then needs both.
    send(
        constructPV3URLWithCommandCountry("/kzdata/mobile/mobagg/" + escaped(identifier) + ".js", country),
        std::move(userInfo),
        [identifier, country](PV3JSONDatasource& self, const std::string& body) {
            self.requestForLocationFinished(body, identifier, country);
        },
        [](PV3JSONDatasource& self, const Failure& failure) { self.locationUpdateRequestFailed(failure); });
}

void PV3JSONDatasource::requestForLocationFinished(
    const std::string& body, const std::string& identifier, const std::optional<std::string>& country)
{
    if (auto place = factory()->modelUsingJSON(body)) {
        // The place is not stored yet: retrieveMarineDataForLocation stores it, either at once or
        // after the marine request has ended.
        retrieveMarineDataForLocation(place);
        return;
    }
    // The weather could not be read: the place's description alone still gives its listeners a name.
    requestLocationDataOnlyCountry(identifier, country);
}

void PV3JSONDatasource::requestLocationDataOnlyCountry(
    const std::string& identifier, const std::optional<std::string>& country)
{
    // This can be called from outside as well as from the fallback, so the country is normalised
    // again here.
    auto code = givenCountry(country);
    // A failure here is logged but fires no network error, unlike a failure of the aggregate
    // request.
    send(
        constructPV3URLWithCommandCountry("/kzdata/loc/" + escaped(identifier) + ".js", code),
        platform::Value::makeDictionary({ { kNRVDatasourceLocationIdKey, identifier } }),
        [](PV3JSONDatasource& self, const std::string& body) { self.requestForLocationDataOnlyFinished(body); },
        [](PV3JSONDatasource& self, const Failure& failure) { self.genericRequestFailed(failure); });
}

void PV3JSONDatasource::requestForLocationDataOnlyFinished(const std::string& body)
{
    // If the description cannot be read either, the chain ends here and nothing is stored.
    auto place = factory()->singleLocationFromJSON(body);
    if (!place)
        return;
    // A description without weather never replaces a record that has weather.
    if (locationCache()->cachedLocation(place)) {
        platform::logFormat("Keeping the stored record of %@; the place's description alone is not stored",
            place->identifierAsString());
        return;
    }
    storeLocation(place);
}

void PV3JSONDatasource::retrieveMarineDataForLocation(const std::shared_ptr<NRVLocation>& place)
{
    if (!place)
        return;
    // A place without marine data is complete already and goes straight to the cache. For the
    // others storing waits for the marine request, whose success and failure handlers both end in
    // storeLocation, so the weather is not lost while the client lives.
    if (!place->loadMarineData()) {
        storeLocation(place);
        return;
    }
    // The handlers share ownership of the record, which is in no cache yet on this path and could
    // otherwise vanish before the answer comes. The user info carries just its identifier.
    send(
        constructPV3URLWithCommandCountry(
            "/kzdata/marine/" + escaped(place->identifierAsString()) + ".js", place->countryCode()),
        platform::Value::makeDictionary({ { kPV3JSONDatasourceLocationKey, place->identifierAsString() } }),
        [place](PV3JSONDatasource& self, const std::string& body) { self.requestForMarineDataFinished(body, place); },
        [place](PV3JSONDatasource& self, const Failure& failure) { self.followUpRequestFailed(failure, place); });
}

void PV3JSONDatasource::requestForMarineDataFinished(const std::string& body, const std::shared_ptr<NRVLocation>& place)
{
    // An unreadable marine answer costs only the marine data: the place keeps its weather.
    if (auto marine = factory()->beachAndBoatForecastFromJSON(body))
        place->setBeachAndBoatForecast(std::move(marine));
    storeLocation(place);
}

void PV3JSONDatasource::retrieveFluActivityDataForLocation(const std::shared_ptr<NRVLocation>& place)
{
    if (!place)
        return;
    // Built like the marine request, and its failure handler also stores the place as it stands.
    send(
        constructPV3URLWithCommandCountry(
            "/kzdata/flu/" + escaped(place->identifierAsString()) + ".js", place->countryCode()),
        platform::Value::makeDictionary({ { kPV3JSONDatasourceLocationKey, place->identifierAsString() } }),
        [place](
            PV3JSONDatasource& self, const std::string& body) { self.requestForFluActivityDataFinished(body, place); },
        [place](PV3JSONDatasource& self, const Failure& failure) { self.followUpRequestFailed(failure, place); });
}

void PV3JSONDatasource::requestForFluActivityDataFinished(
    const std::string& body, const std::shared_ptr<NRVLocation>& place)
{
    auto flu = factory()->fluActivityForecastFromJSON(body);
    // Here the flu request differs from the marine one: an unreadable answer returns without
    // storing, whereas a failed request still stores the place through followUpRequestFailed.
    if (!flu) {
        platform::log("No Flu Activity Data Available.");
        return;
    }
    place->setFluForecast(std::move(flu));
    storeLocation(place);
}

// Look-ups that answer their caller.

void PV3JSONDatasource::requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
    const std::string& searchText, unsigned numberOfResults, PlaceListCallback callback)
{
    // Length is counted in UTF-16 units, not bytes: "Åre" has three units and is searched, while
    // "Åå" has two and is refused although it takes four bytes. The refusal is answered at once,
    // inside this call, with nullopt rather than an empty list.
    if (platform::utf16Length(searchText) <= 2) {
        if (callback)
            callback(std::nullopt);
        return;
    }
    // The address is put together without constructPV3URLWithCommandCountry, so no locale or unit
    // suffix is sent; the region travels as countrySort instead, for example "UK" for "en_GB".
    auto path = "/kzdata/ta/" + escaped(searchText) + ".js?max=" + std::to_string(numberOfResults)
        + "&locType=4,1&key=" + escapedKey() + "&countrySort=" + escaped(searchCountry());
    // The search text goes along to the handler, which may try it again as a postal code. If the
    // request fails, the callback is not called.
    send(
        serviceURL(path), platform::Value::makeDictionary({ { kNRVDatasourceTypeAheadSearchStringKey, searchText } }),
        [searchText, callback](PV3JSONDatasource& self, const std::string& body) {
            self.requestForTypeAheadFinished(body, searchText, callback);
        },
        [](PV3JSONDatasource& self, const Failure& failure) { self.genericRequestFailed(failure); });
}

void PV3JSONDatasource::requestForTypeAheadFinished(
    const std::string& body, const std::string& searchText, PlaceListCallback callback)
{
    // Copies the results into the list type that the callback takes.
    Places places;
    for (auto& place : factory()->typeAheadLocationsUsingJSON(body))
        places.push_back(place);
    // A five-digit text that names no place may still be a postal code: the caller hears the empty
    // list now and the postal-code answer later.
    if (places.empty() && isFiveDigitNumber(searchText) && callback) {
        requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
            searchText,
            [callback](const std::shared_ptr<NRVLocationIdentity>& place) {
                // Turns the single-place answer into the list form of this search, with a null
                // place becoming nullopt.
                callback(place ? std::optional<Places>(Places { place }) : std::nullopt);
            },
            true);
    }
    if (callback)
        callback(std::move(places));
}

void PV3JSONDatasource::requestLocationForCoordinatesCallbackObjectCallbackSelector(
    double latitude, double longitude, PlaceCallback callback)
{
    // Both coordinates go through coordinateText first, so -73.985 is sent as "-73.985000".
    auto path = "/kzdata/loc/get.js?lat=" + escaped(coordinateText(latitude))
        + "&lng=" + escaped(coordinateText(longitude)) + "&key=" + escapedKey();
    // A failed request and an unreadable answer both leave the callback uncalled, in contrast to
    // the postal-code request below.
    send(
        serviceURL(path), platform::Value::makeDictionary({}),
        [callback](PV3JSONDatasource&, const std::string& body) {
            // Only a place found is answered.
            if (auto place = factory()->singleLocationFromJSON(body); place && callback)
                callback(place);
        },
        [](PV3JSONDatasource& self, const Failure& failure) { self.genericRequestFailed(failure); });
}

void PV3JSONDatasource::requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
    const std::string& zip, PlaceCallback callback, bool alternateSearch)
{
    // The alternateSearch flag does not alter the address; it is carried in the user info alone.
    auto path = "/kzdata/loc/" + escaped(zip) + ":4.js?key=" + escapedKey();
    auto userInfo = platform::Value::makeDictionary(
        { { kNRVDatasourceZipSearchCodeKey, zip }, { kAlternateSearchKey, alternateSearch } });
    send(
        serviceURL(path), std::move(userInfo),
        [callback](PV3JSONDatasource&, const std::string& body) {
            // A null place is passed on deliberately: it tells the caller that the code was looked
            // up and gave no place. The failure handler answers null too, so the search ends with
            // one answer while the client lives.
            auto place = factory()->singleLocationFromJSON(body);
            if (callback)
                callback(place);
        },
        [callback](PV3JSONDatasource& self, const Failure& failure) {
            self.genericRequestFailedForReturn(failure, [callback] {
                if (callback)
                    callback(nullptr);
            });
        });
}

void PV3JSONDatasource::requestPointsOfInterestForTypeQuadKeyUserInfo(
    int64_t type, const std::string& quadKey, const platform::Value& userInfo)
{
    // The address is made before send is called so that it can be logged; when there is none, send
    // still runs and its failure handler releases the callers.
    auto url = serviceURL("/kzdata/kzdata/bytile/get.js?what=" + std::to_string(type) + "&where=" + escaped(quadKey)
        + "&key=" + escapedKey());
    if (url)
        platform::logFormat(
            "Requesting points of interest at %@ for tile %@", platform::formatDescription(*url), quadKey);
    // The user info serves twice: as the request's tag and, copied into the handlers, as what the
    // cache is given to store the tile or release its callers.
    send(
        std::move(url), userInfo,
        [userInfo](PV3JSONDatasource&, const std::string& body) {
            // An empty tile is not stored and not answered; its callers are let go.
            auto points = factory()->pointOfInterestUsingJSON(body);
            // Each outcome must end in either a store or a release, or callers waiting for this
            // tile would stay held. A new early return in this handler has to keep that.
            if (!points.empty())
                locationCache()->storePOIListWithUserInfo(points, userInfo);
            else
                locationCache()->releasePOICallersWithUserInfo(userInfo);
        },
        [userInfo](PV3JSONDatasource& self, const Failure& failure) {
            // This also runs for quiet failures, so a cancelled or unsent request lets its callers
            // go as well.
            locationCache()->releasePOICallersWithUserInfo(userInfo);
            self.genericRequestFailed(failure);
        });
}

void PV3JSONDatasource::currentTropicalStormDataWithCallbackObjectCallbackSelector(StormCallback callback)
{
    send(
        serviceURL("/kzdata/currtrop/get.js?key=" + escapedKey()), platform::Value::makeDictionary({}),
        [callback](PV3JSONDatasource&, const std::string& body) {
            // The caller can tell three results apart: a container with storm data, possibly an
            // empty list; a container marked with a receive error; and null when the request
            // itself failed.
            auto container = std::make_shared<TropicalStormCacheContainer>();
            // An unreadable answer still reaches the caller, marked, so the Storm Desk can tell it apart
            // from a season without storms.
            if (auto storms = factory()->tropicalStormDataUsingJSON(body))
                container->setActiveStormData(std::move(*storms));
            else
                container->setDataReceiveError(true);
            if (callback)
                callback(container);
        },
        [callback](PV3JSONDatasource& self, const Failure& failure) {
            self.genericRequestFailedForReturn(failure, [callback] {
                if (callback)
                    callback(nullptr);
            });
        });
}

void PV3JSONDatasource::requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
    const std::shared_ptr<NRVLocationIdentity>& place, TweetListCallback callback,
    const std::optional<std::string>& startingTweetID)
{
    // No request can be formed without an identifier, so the answer is given at once, before this
    // call returns.
    if (!place) {
        if (callback)
            callback(std::nullopt);
        return;
    }
    // The two public tweet requests differ only in the identifier and this command word, which
    // becomes a part of the path.
    requestTweetListUsingIdentifierCallbackObjectCallbackSelectorCommandStartingTweetID(
        place->identifierAsString(), std::move(callback), "tweets_loc", startingTweetID);
}

void PV3JSONDatasource::requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID(
    const std::string& dma, TweetListCallback callback, const std::optional<std::string>& startingTweetID)
{
    requestTweetListUsingIdentifierCallbackObjectCallbackSelectorCommandStartingTweetID(
        dma, std::move(callback), "tweets_dma", startingTweetID);
}

void PV3JSONDatasource::requestTweetListUsingIdentifierCallbackObjectCallbackSelectorCommandStartingTweetID(
    const std::string& identifier, TweetListCallback callback, const std::string& command,
    const std::optional<std::string>& startingTweetID)
{
    // For the command "tweets_loc" the path begins "/kzdata/tweets_loc/", then comes the
    // identifier and ".js?numTweets=25". The tweetId is added only when a starting tweet is given,
    // and the key goes last.
    auto path = "/kzdata/" + escaped(command) + "/" + escaped(identifier)
        + ".js?numTweets=" + std::to_string(kNumberOfTweets);
    if (startingTweetID)
        path += "&tweetId=" + escaped(*startingTweetID);
    path += "&key=" + escapedKey();
    send(
        serviceURL(path), platform::Value::makeDictionary({}),
        [callback](PV3JSONDatasource&, const std::string& body) {
            auto tweets = factory()->tweetsUsingJSON(body);
            if (!callback)
                return;
            // An empty list means the answer was read and held no tweets; nullopt means it could
            // not be read. A failed request is logged without calling the callback.
            if (tweets)
                callback(Tweets(tweets->begin(), tweets->end()));
            else
                callback(std::nullopt);
        },
        [](PV3JSONDatasource& self, const Failure& failure) { self.genericRequestFailed(failure); });
}

void PV3JSONDatasource::requestRSSNewsFeedWithCallbackObjectCallbackSelector(NewsFeedCallback callback)
{
    send(
        serviceURL("/kzdata/articles/get.xml?key=" + escapedKey()), platform::Value::makeDictionary({}),
        [callback](PV3JSONDatasource&, const std::string& body) {
            // The feed is handed over as raw bytes, with no parsing here. An empty body gives no
            // answer, while a failed request answers nullopt.
            if (body.empty() || !callback)
                return;
            callback(platform::Value::Data(body.begin(), body.end()));
        },
        [callback](PV3JSONDatasource& self, const Failure& failure) {
            self.genericRequestFailedForReturn(failure, [callback] {
                if (callback)
                    callback(std::nullopt);
            });
        });
}

void PV3JSONDatasource::flagTweet(const std::string& tweetID)
{
    // This bypasses send, because the request carries form fields and nobody waits for its result:
    // no completion block is set, so success and failure both pass unreported.
    auto url = serviceURL("/kzdata/tweet_flag/get.js");
    if (!url)
        return;
    // The key travels in the form, not in the address.
    platform::HTTPRequest request(std::move(*url));
    // Reading the key without a test is sound here, since serviceURL gives no address when the key
    // is absent.
    request.setFormFields({ { "tweetid", tweetID }, { "key", *m_apiKey } });
    request.setUserInfo(platform::Value::makeDictionary({}));
    queue()->addOperation(platform::HTTPRequestOperation::create(std::move(request)));
}

// Failures.

namespace {

// The mutex guards the reason, which is written by logFailure and read through a static method
// that callers may use from another thread.
struct LastFailure {
    std::mutex lock;
    std::optional<std::string> reason;
};

// The reader and the writer both come through here, so they share one record however many clients
// exist.
LastFailure& lastFailure()
{
    return *platform::singletonMadeOnce<LastFailure>([] { return std::make_shared<LastFailure>(); });
}

} // namespace

std::optional<std::string> PV3JSONDatasource::lastFailureReason()
{
    auto& last = lastFailure();
    std::lock_guard lock(last.lock);
    // The text is copied while the lock is held, so the caller's copy is unaffected by later
    // failures.
    return last.reason;
}

void PV3JSONDatasource::logFailure(const Failure& failure)
{
    // Returning before the record is touched means that a cancelled request leaves the reason of
    // the last real failure in place.
    if (failure.isQuiet)
        return;
    platform::logFormat("Error making network request to %@, Error: %@", failure.address, failure.reason);
    auto& last = lastFailure();
    // The lock is taken after the logging, so it is held just for the assignment.
    std::lock_guard lock(last.lock);
    last.reason = failure.reason;
}

void PV3JSONDatasource::locationUpdateRequestFailed(const Failure& failure)
{
    // The stored record, if any, stays; the cache's next validation asks again.
    logFailure(failure);
    // The error is fired under the same condition as the log entry, so a cancelled request raises
    // no message.
    if (!failure.isQuiet)
        NRVError::fireNetworkErrorWithSender(sharedAs<PV3JSONDatasource>());
}

void PV3JSONDatasource::followUpRequestFailed(const Failure& failure, const std::shared_ptr<NRVLocation>& place)
{
    logFailure(failure);
    if (!failure.isQuiet)
        NRVError::fireNetworkErrorWithSender(sharedAs<PV3JSONDatasource>());
    // Storing lies outside the quiet test: if a marine request is cancelled, no error is fired,
    // yet the weather already fetched still reaches the cache.
    storeLocation(place);
}

// For requests whose caller gets no answer on failure; the log entry is the only trace.
void PV3JSONDatasource::genericRequestFailed(const Failure& failure) { logFailure(failure); }

void PV3JSONDatasource::genericRequestFailedForReturn(
    const Failure& failure, const std::function<void()>& answerNothing)
{
    logFailure(failure);
    // Called for quiet failures too, so a caller waiting on a cancelled or unconfigured request
    // still gets its empty answer.
    answerNothing();
}

void PV3JSONDatasource::storeLocation(const std::shared_ptr<NRVLocation>& place)
{
    // The marine, flu and description-only paths all store their records through this one call.
    locationCache()->storeLocation(place);
}
