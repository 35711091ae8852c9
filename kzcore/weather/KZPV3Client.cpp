/*
 * Builds GET requests for the weather-data service and turns the JSON answers into places or
 * hyperlocal data. A public request method makes a path, merges its parameters with the key,
 * locale and units, and hands both to getPathParametersSuccessFailure, which queues the operation.
 * Answers of the wrong shape join transport errors in deliverFailure. The locale is the state that
 * changes during a client's life, so a mutex guards it. Create clients through clientForServer,
 * because the constructor alone does not subscribe to locale changes.
 */
#include "kzcore/weather/KZPV3Client.h"

#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/units/KZUnitsOfMeasureService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/JSONRequestOperation.h"
#include "platform/net/SecretMasking.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

std::string requiredAPIKey()
{
    auto& key = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(KZPV3Client::kAPIKeyInfoDictionaryKey);
    // Must precede the dereference below, as string() gives a null pointer when the entry is not
    // text. An empty key is refused like a missing one.
    PLATFORM_ASSERT(key.string() && !key.string()->empty(), "PV3 API Key is required");
    return *key.string();
}

// A failure the caller may not have asked to hear about is still written down.
void deliverFailure(const KZPV3Client::Failure& failure, const platform::Error& error)
{
    platform::logFormat(
        "Error making network request to %@, Error: %@", platform::maskSecretsInAddress(error.failingURL()), error);
    // The closure is optional; the log line above is written either way.
    if (failure)
        failure(error);
}

} // namespace

const KZDataServiceServers::Table& KZPV3Client::servers()
{
    static const KZDataServiceServers::Table servers {
        "http://127.0.0.1:8080",
        "http://127.0.0.1:8081",
        "http://127.0.0.1:8082",
        "http://127.0.0.1:8083",
    };
    return servers;
}

std::shared_ptr<KZPV3Client> KZPV3Client::clientForServer(int32_t mode)
{
    auto baseURL = KZDataServiceServers::serverForMode(servers(), mode);
    auto client = std::make_shared<KZPV3Client>(std::move(baseURL), KZNetworkService::sharedInstance()->queue());
    // A separate step after make_shared: observeLocaleChanges calls shared_from_this, which throws
    // std::bad_weak_ptr while the constructor is still running because no shared_ptr owns the
    // object yet.
    client->observeLocaleChanges();
    return client;
}

KZPV3Client::KZPV3Client(platform::URL baseURL, std::shared_ptr<platform::OperationQueue> queue)
    : platform::HTTPOperationClient(std::move(baseURL), std::move(queue))
{
    setDefaultHeader("Accept", "application/json");
    m_apiKey = requiredAPIKey();
    // Fills the locale once up front, so the first request has one without waiting for a change
    // notification.
    updateLocale();
    m_uomService = KZUnitsOfMeasureService::sharedInstance();
}

// The observer is registered under this raw pointer, so the registration has to go before the
// address becomes invalid.
KZPV3Client::~KZPV3Client() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void KZPV3Client::observeLocaleChanges()
{
    // The closure holds a weak pointer, so the notification center does not keep the client alive.
    // A notification that arrives once the last owner is gone fails to lock and does nothing.
    std::weak_ptr<KZPV3Client> weakClient = shared_from_this();
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, kCurrentLocaleDidChangeNotification, [weakClient](const platform::Notification&) {
            if (auto client = weakClient.lock())
                client->updateLocale();
        });
}

std::string KZPV3Client::localeIdentifier() const
{
    // Returns a copy made under the lock; a reference would let the caller read the string while
    // updateLocale replaces it.
    std::lock_guard guard(m_localeLock);
    return m_localeIdentifier;
}

void KZPV3Client::updateLocale()
{
    // The identifier is worked out before the lock is taken, so readers wait only for the move.
    auto identifier = NSLocaleKZ::normalizedLocaleIdentifier();
    std::lock_guard guard(m_localeLock);
    m_localeIdentifier = std::move(identifier);
}

void KZPV3Client::setUnitsForCommandUsingParameters(platform::Value::Dictionary& parameters) const
{
    switch (m_uomService->uom()) {
    case NSLocaleKZ::UnitOfMeasureEnglish:
        parameters.set("units", "e");
        break;
    case NSLocaleKZ::UnitOfMeasureMetric:
        parameters.set("units", "m");
        break;
    case NSLocaleKZ::UnitOfMeasureHybrid:
        parameters.set("units", "h");
        break;
    default:
        break;
    }
}

platform::Value::Dictionary KZPV3Client::parametersUsingDictionary(
    const std::optional<platform::Value::Dictionary>& extra) const
{
    platform::Value::Dictionary parameters;
    parameters.reserve(10);
    // The key, locale and unit values are all set as texts, which getPathParametersSuccessFailure
    // puts into the query unchanged.
    parameters.set("key", m_apiKey);
    parameters.set("locale", localeIdentifier());
    setUnitsForCommandUsingParameters(parameters);
    if (extra) {
        // Has to come last for the caller's values to win: with "units" already "e", an extra
        // "units" of "m" leaves "m".
        for (auto& [name, value] : *extra)
            parameters.set(name, value);
    }
    return parameters;
}

std::shared_ptr<KZLocation> KZPV3Client::locationFromJSON(const platform::Value& json, std::string* error)
{
    // The list is unwrapped first and the "Location" member second, so [{"Location": {...}}] ends
    // at the inner dictionary. A "Location" that is not a dictionary is ignored and the
    // surrounding document is used.
    const platform::Value* document = json.isArray() ? &json.at(0) : &json;
    if (auto* location = document->find("Location"); location && location->isDictionary())
        document = location;
    auto location = KZMappedObject::modelOfClassFromExternalRepresentation<KZLocation>(*document, error);
    // An object without a place key ("{}", a service's error object) is no place: taken as one it
    // would be cached for a day as an empty record.
    if (location && location->key().value_or("").empty()) {
        // The error pointer may be null; the nullptr result alone already tells the caller that no
        // place was found.
        if (error)
            *error = "no place key";
        return nullptr;
    }
    return location;
}

void KZPV3Client::locationForKeyTypeSuccessFailure(
    const std::string& key, int32_t type, LocationSuccess success, Failure failure)
{
    // The key is escaped so that a character such as "/" cannot split the path. The cast gives %u
    // the unsigned argument it expects; a negative type would wrap, -1 becoming 4294967295.
    auto path
        = pathWithCommandFormat("loc/%@:%u.js", platform::percentEscapeURIComponent(key), static_cast<uint32_t>(type));
    // The closures are captured by value because the answer arrives after this method has
    // returned.
    getPathParametersSuccessFailure(
        path, parametersUsingDictionary(platform::Value::Dictionary()),
        [success, failure](const platform::HTTPRequest& request, const platform::Value& json) {
            std::string error;
            auto location = locationFromJSON(json, &error);
            // Valid JSON can still hold no usable place. That case ends in the failure closure,
            // with the reason from locationFromJSON in the message.
            if (!location) {
                deliverFailure(failure,
                    platform::URLError::make(platform::URLError::CannotDecodeContentData,
                        platform::format("The answer holds no place: %@", error), request.url().absoluteString()));
                return;
            }
            if (success)
                success(location);
        },
        failure);
}

void KZPV3Client::hyperlocalDataForCoordinateSuccessFailure(
    platform::LocationCoordinate2D coordinate, HyperlocalSuccess success, Failure failure)
{
    platform::Value::Dictionary position;
    position.set("lat", platform::format("%f", coordinate.latitude));
    position.set("lng", platform::format("%f", coordinate.longitude));
    auto path = pathWithCommandFormat("LBSAds/get.js");
    getPathParametersSuccessFailure(
        path, parametersUsingDictionary(position),
        [success, failure](const platform::HTTPRequest& request, const platform::Value& json) {
            // Only the outer shape is checked here; the success closure gets the whole document
            // and must check the entries it reads.
            if (!json.isDictionary()) {
                deliverFailure(failure,
                    platform::URLError::make(platform::URLError::CannotDecodeContentData,
                        "The hyperlocal answer is not a dictionary", request.url().absoluteString()));
                return;
            }
            if (success)
                success(json);
        },
        failure);
}

void KZPV3Client::getPathParametersSuccessFailure(
    const std::string& path, const platform::Value::Dictionary& parameters, JSONSuccess success, Failure failure)
{
    Parameters query;
    for (auto& [name, value] : parameters) {
        // Texts are taken as they are, while other kinds of value go through their description.
        auto text = value.string() ? *value.string() : platform::formatDescription(value);
        query.emplace_back(platform::formatDescription(name), std::move(text));
    }
    auto request = requestWithMethodPathParameters("GET", path, query);
    // No request comes back when path and base address do not form a valid address; nothing is
    // queued then, and the failure closure gets a BadURL error.
    if (!request) {
        auto error = platform::URLError::make(platform::URLError::BadURL,
            platform::format("%@ is no valid address below %@", path, baseURL()), path);
        // Still on the caller's turn: hand the answer to the main queue like every other answer.
        platform::DispatchQueue::main()->async([failure, error] { deliverFailure(failure, error); });
        return;
    }
    auto operation = platform::JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
        std::move(*request),
        [success](const platform::HTTPRequest& request, const platform::HTTPResponse&, const platform::Value& json) {
            // Called without a null check, so callers must pass a real closure. Both request
            // methods wrap the user's optional closure in a lambda of their own.
            success(request, json);
        },
        [failure](const platform::HTTPRequest&, const std::optional<platform::HTTPResponse>&,
            const platform::Error& error,
            const std::optional<platform::Value>&) { deliverFailure(failure, error); });
    enqueueHTTPRequestOperation(operation);
}
