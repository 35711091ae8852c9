/*
 * Gives request clients a common base: a queue, scans over it by user-info tag, and a stored
 * server choice. A concrete client overrides the request methods, which only raise here, and adds
 * tagged operations to the queue. The scans find such an operation again through its tag, so both
 * sides must use the same key and identifier text. The place methods are thin wrappers that look
 * for `identifierAsString` under the place key. The queue's own operations are the only record of
 * what is pending, so a finished or cancelled request stops counting without any bookkeeping.
 */
#include "app/datasource/NRVDatasource.h"

#include "app/data/NRVLocationIdentity.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/OperationQueue.h"

namespace {

// The user-info tag of a pending request; nothing for operations that carry none and for requests
// that finished or were cancelled, which count as gone.
const platform::Value* pendingTag(const std::shared_ptr<platform::Operation>& operation)
{
    // A null pointer and an operation of another class both fail the cast, so plain blocks on the
    // queue are passed over.
    auto* request = dynamic_cast<const platform::HTTPRequestOperation*>(operation.get());
    if (!request || request->isFinished() || request->isCancelled())
        return nullptr;
    // The result points into the request, so it may be used only while the operation is held. User
    // info that is not a dictionary cannot be searched by key and counts as no tag.
    auto& userInfo = request->userInfo();
    return userInfo.isDictionary() ? &userInfo : nullptr;
}

bool tagHasIdentifier(const platform::Value& tag, const std::string& key, const std::string& identifier)
{
    // A missing key is no match. Otherwise the whole text must be equal: "USGA0028" does not match
    // "USGA0028:1".
    auto* value = tag.find(key);
    return value && value->stringValue() == identifier;
}

} // namespace

NRVDatasource::NRVDatasource()
    : m_queue(platform::OperationQueue::create("NRVDatasource"))
    , m_datasourceType(KZServiceDefaults::integerForKey(kNRVDatasourceType))
{
}

// `queue()` shares ownership, so the queue can outlive the client; its operations are therefore
// cancelled here and not left to the queue's own end.
NRVDatasource::~NRVDatasource() { m_queue->cancelAllOperations(); }

void NRVDatasource::setDatasourceType(int64_t type)
{
    // The atomic changes first, so `datasourceType()` gives the new value at once, before the
    // defaults are written.
    m_datasourceType.store(type);
    KZServiceDefaults::setObjectForKey(platform::Value(type), kNRVDatasourceType);
    KZServiceDefaults::synchronize();
}

void NRVDatasource::requestLocation(const std::shared_ptr<NRVLocationIdentity>&)
{
    // The string is the keyword name that ends the exception's reason. The tests compare it letter
    // by letter, here and in the methods below, so a renamed operation must change in both places.
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "requestLocation:");
}

void NRVDatasource::requestLocationDataOnlyCountry(const std::string&, const std::optional<std::string>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "requestLocationDataOnly:country:");
}

void NRVDatasource::requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
    const std::string&, unsigned, PlaceListCallback)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "requestTypeAheadWithSearchString:forNumberOfResults:callBackObject:callBackSelector:");
}

void NRVDatasource::requestLocationForCoordinatesCallbackObjectCallbackSelector(double, double, PlaceCallback)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "requestLocationForCoordinates:callbackObject:callbackSelector:");
}

void NRVDatasource::requestPointsOfInterestForTypeQuadKeyUserInfo(int64_t, const std::string&, const platform::Value&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "requestPointsOfInterestForType:quadKey:userInfo:");
}

void NRVDatasource::requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
    const std::string&, PlaceCallback, bool)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "requestLocationForZip:callbackObject:callbackSelector:alternateSearch:");
}

void NRVDatasource::requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
    const std::shared_ptr<NRVLocationIdentity>&, TweetListCallback, const std::optional<std::string>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "requestTweetsByLocation:callbackObject:callbackSelector:startingTweetID:");
}

void NRVDatasource::requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID(
    const std::string&, TweetListCallback, const std::optional<std::string>&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "requestTweetsByDMA:callbackObject:callbackSelector:startingTweetID:");
}

void NRVDatasource::flagTweet(const std::string&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "flagTweet:");
}

void NRVDatasource::currentTropicalStormDataWithCallbackObjectCallbackSelector(StormCallback)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "currentTropicalStormDataWithCallbackObject:callbackSelector:");
}

void NRVDatasource::requestRSSNewsFeedWithCallbackObjectCallbackSelector(NewsFeedCallback)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "requestRSSNewsFeedWithCallbackObject:callbackSelector:");
}

void NRVDatasource::cancelAllRequests() { m_queue->cancelAllOperations(); }

void NRVDatasource::cancelRequestForKeyIdentifier(const std::string& key, const std::string& identifier)
{
    // The loop does not stop at the first match, so several pending requests with the same pair
    // are all cancelled.
    for (auto& operation : m_queue->operations()) {
        auto* tag = pendingTag(operation);
        if (tag && tagHasIdentifier(*tag, key, identifier))
            operation->cancel();
    }
}

void NRVDatasource::cancelRequestsContainingKey(const std::string& key)
{
    for (auto& operation : m_queue->operations()) {
        auto* tag = pendingTag(operation);
        // Having the key is enough; the identifier stored under it is not compared.
        if (tag && tag->find(key))
            operation->cancel();
    }
}

// Takes the identifier first and the key second, the reverse of `cancelRequestForKeyIdentifier`.
// Both are strings, so swapped arguments still compile. A yes reserves nothing: the pair counts as
// taken only once a tagged operation is on the queue.
bool NRVDatasource::okToRequestIdentifierForKey(const std::string& identifier, const std::string& key)
{
    for (auto& operation : m_queue->operations()) {
        auto* tag = pendingTag(operation);
        if (tag && tagHasIdentifier(*tag, key, identifier))
            return false;
    }
    return true;
}

void NRVDatasource::cancelRequestForLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    // A null place cancels nothing.
    if (place)
        cancelRequestForKeyIdentifier(kNRVDatasourceLocationIdKey, place->identifierAsString());
}

void NRVDatasource::cancelRequestsForAllLocations() { cancelRequestsContainingKey(kNRVDatasourceLocationIdKey); }

bool NRVDatasource::okToRequestLocation(const std::shared_ptr<NRVLocationIdentity>& place)
{
    // The null test must come first, because the identifier is read from the place.
    return place && okToRequestIdentifierForKey(place->identifierAsString(), kNRVDatasourceLocationIdKey);
}
