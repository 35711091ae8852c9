/*
 * Fetches attributes for the device's location, keeps the latest set in memory and in a property
 * list file, and turns it into request parameters. A new location leads to one request at a time;
 * later ones wait in a single slot where the newest replaces the rest. A good answer replaces the
 * attributes, is announced through the notification center and is then written to disk, from where
 * the next start loads it. The parameter builders work on a copy taken under m_lock, so they can
 * run while an answer arrives.
 */
#include "app/services/NRVHyperLocalService.h"

#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/base/TextReplacing.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/location/Location.h"
#include "platform/net/JSONRequestOperation.h"
#include "platform/net/SecretMasking.h"
#include "platform/net/URL.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/PropertyList.h"

namespace {

// Drops the dashes, so ab-cd becomes abcd; with no identifier stored the result is empty and the
// request is still sent.
std::string installIdentifier()
{
    auto guid = KZServiceDefaults::stringForKey(NRVSettingsService::kNRVApplicationGuid).value_or("");
    std::erase(guid, '-');
    return guid;
}

// An empty key counts as missing, which makes attributesURLForLocation give no address and send
// log the failure instead of asking the server.
std::optional<std::string> serviceKey()
{
    auto key = NRVMainBundle::stringForInfoDictionaryKey(NRVHyperLocalService::kNRVHyperLocalServiceKey);
    if (!key || key->empty())
        return std::nullopt;
    return key;
}

// The weather-data service's production host; in diagnostic mode its development host whenever
// the weather-data client is pointed away from production.
std::optional<std::string> serverHost()
{
    auto hosts = NRVMainBundle::objectForInfoDictionaryKey(NRVHyperLocalService::kServerHostsKey);
    if (!hosts || !hosts->isArray() || !hosts->size())
        return std::nullopt;
    // Index 0 is production and stays chosen when there is no datasource or when the list has no
    // second host, so at(index) is always within the list.
    size_t index = 0;
    if (NRVMasterService::sharedInstance()->diagnosticModeEnabled()) {
        auto datasource = NRVDatasourceFactory::sharedInstance()->datasource();
        auto type = datasource ? datasource->datasourceType() : NRVDatasource::kDatasourceTypeProduction;
        if ((type == NRVDatasource::kDatasourceTypeDevelopment || type == NRVDatasource::kDatasourceTypeStaging)
            && hosts->size() > 1)
            index = 1;
    }
    auto host = hosts->at(index).stringValue();
    if (!host || host->empty())
        return std::nullopt;
    return host;
}

// The text of one value object of an attribute; an object without a text value gives "".
std::string valueText(const platform::Value& entry)
{
    auto* value = entry.find("value");
    if (!value)
        return {};
    if (auto text = value->stringValue())
        return *text;
    // Numbers are accepted too: a value of 3 gives the text 3, while a value that is neither text
    // nor number gives an empty one.
    return value->numberStringValue().value_or("");
}

// Visits each attribute with its list of value objects. An attribute whose value is no array is
// still visited, with an empty list, so the builders can write their placeholder for it; anything
// but a dictionary visits nothing.
template <typename Visit> void forEachAttribute(const platform::Value& intelligence, const Visit& visit)
{
    auto* attributes = intelligence.dictionary();
    if (!attributes)
        return;
    static const platform::Value::Array none;
    for (auto& [name, values] : *attributes) {
        auto* list = values.array();
        visit(name.stringValue().value_or(""), list ? *list : none);
    }
}

} // namespace

std::shared_ptr<NRVHyperLocalService> NRVHyperLocalService::sharedInstance()
{
    return sharedInstanceOf<NRVHyperLocalService>();
}

// Starts with an empty dictionary, so m_intelligence is never null and intelligence() can read it
// unchecked. The service is ready at once, whether or not a file was found: attributes are an
// extra that nobody waits for. A folder that cannot be made is only logged, and
// writeAttributesFile tries again.
NRVHyperLocalService::NRVHyperLocalService()
    : m_intelligence(std::make_shared<const platform::Value>(platform::Value::makeDictionary()))
{
    auto folder = attributesFilePath().parent_path();
    platform::FileError error;
    if (!platform::FileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectories(
            folder, true, &error))
        platform::logFormat("error creating directory at path [%@] (%@)", folder.string(), error.description);
    loadAttributesFile();
    setReady(true);
}

std::filesystem::path NRVHyperLocalService::attributesFilePath()
{
    return platform::Sandbox::caches() / kFolderName / kFileName;
}

// No file is the normal first start and passes silently. A file that cannot be read, or is no
// dictionary, is set aside and the attributes stay empty until the next good answer. Loaded
// attributes are not announced, unlike those that arrive from the server.
void NRVHyperLocalService::loadAttributesFile()
{
    auto path = attributesFilePath();
    auto fileManager = platform::FileManager::defaultManager();
    if (!fileManager->fileExistsAtPath(path))
        return;
    auto bytes = fileManager->contentsAtPath(path);
    auto attributes = bytes ? platform::PropertyList::parse(*bytes) : std::nullopt;
    if (attributes && attributes->isDictionary())
        setIntelligence(std::move(*attributes));
    else
        platform::setAsideDamagedFile(
            path, "The kept hyper-local attributes", "they are no property list dictionary", "they are fetched again");
}

void NRVHyperLocalService::writeAttributesFile(const platform::Value& attributes) const
{
    // A value a property list cannot hold (a JSON null) leaves the file as it was; the attributes
    // in memory still serve this run.
    auto bytes = platform::PropertyList::write(attributes, platform::PropertyList::Format::XML);
    if (!bytes)
        return;
    // The constructor made this folder, but it lies in the caches and may have been cleared since.
    // An error is not reported here; the attributes in memory do not depend on the file.
    platform::FileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectories(
        attributesFilePath().parent_path(), true, nullptr);
    platform::FileManager::defaultManager()->writeDataToPathAtomically(*bytes, attributesFilePath(), true);
}

std::shared_ptr<const platform::Location> NRVHyperLocalService::lastKnownLocation() const
{
    std::lock_guard lock(m_lock);
    return m_lastKnownLocation;
}

void NRVHyperLocalService::setLastKnownLocation(std::shared_ptr<const platform::Location> location)
{
    {
        std::lock_guard lock(m_lock);
        // Compares the pointers, not the coordinates: the same object again is ignored, while a
        // new object for the same place sends a request.
        if (location == m_lastKnownLocation)
            return;
        m_lastKnownLocation = std::move(location);
    }
    // Outside the block above because the request path takes m_lock again.
    requestAttributesForLastKnownLocation();
}

void NRVHyperLocalService::requestAttributesForLastKnownLocation()
{
    requestAttributesForLocationAndTime(lastKnownLocation(), platform::Date(platform::Clock::current().now()));
}

// While a request is out, only the newest location is remembered. If A is being fetched when B and
// then C arrive, B is dropped and C is sent after A finishes.
void NRVHyperLocalService::requestAttributesForLocationAndTime(
    std::shared_ptr<const platform::Location> location, platform::Date)
{
    {
        std::lock_guard lock(m_lock);
        if (m_isRequestInFlight) {
            // A flag of its own is needed because a null location is a valid request, so an empty
            // m_pendingLocation cannot mean that nothing waits.
            m_hasPendingRequest = true;
            m_pendingLocation = std::move(location);
            return;
        }
        m_isRequestInFlight = true;
    }
    send(std::move(location));
}

// Gives nothing unless both the key and the host are configured. A null location is sent as the
// default coordinate. The key and the identifier are escaped, so a character such as & in them
// cannot start another parameter.
std::optional<platform::URL> NRVHyperLocalService::attributesURLForLocation(const platform::Location* location) const
{
    auto key = serviceKey();
    auto host = serverHost();
    if (!key || !host)
        return std::nullopt;
    auto coordinate = location ? location->coordinate() : platform::LocationCoordinate2D {};
    return platform::URL::create(platform::format("http://%@%@?key=%@&lat=%f&lng=%f&rmid=%@", *host, kAttributesPath,
        platform::percentEscapeURIComponent(*key), coordinate.latitude, coordinate.longitude,
        platform::percentEscapeURIComponent(installIdentifier())));
}

// Each way out must reach requestFinished once while the service lives. If one did not,
// m_isRequestInFlight would stay set and later locations would wait forever.
void NRVHyperLocalService::send(std::shared_ptr<const platform::Location> location)
{
    auto url = attributesURLForLocation(location.get());
    if (!url) {
        platform::log("failed requesting hyper local data [status: 0] (no location-attributes key or server in "
                      "the Info.plist)");
        requestFinished();
        return;
    }
    // The callbacks hold the service weakly, so a slow request does not keep it alive; if it is
    // gone, there is no state left to update.
    std::weak_ptr<NRVHyperLocalService> weakThis = sharedAs<NRVHyperLocalService>();
    auto operation = platform::JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest(*url),
        [weakThis](const platform::HTTPRequest&, const platform::HTTPResponse&, const platform::Value& json) {
            if (auto service = weakThis.lock()) {
                // The answer is stored before the next request may start, so a later answer cannot
                // be overwritten by this one.
                service->answerArrived(json);
                service->requestFinished();
            }
        },
        [weakThis](const platform::HTTPRequest&, const std::optional<platform::HTTPResponse>& response,
            const platform::Error& error, const std::optional<platform::Value>&) {
            if (auto service = weakThis.lock()) {
                // The error's description can carry the request address, so the whole line is
                // masked. A failure without any response is logged as status 0.
                platform::log(
                    service->maskedForLog(platform::format("failed requesting hyper local data [status: %d] (%@)",
                        response ? response->statusCode : 0, error.localizedDescription())));
                service->requestFinished();
            }
        });
    operation->start();
}

// Ends one request and starts the waiting one, if there is one.
void NRVHyperLocalService::requestFinished()
{
    std::shared_ptr<const platform::Location> next;
    {
        std::lock_guard lock(m_lock);
        if (!m_hasPendingRequest) {
            m_isRequestInFlight = false;
            return;
        }
        // m_isRequestInFlight stays set on this path. Clearing it would let another thread send
        // its own request between the unlock and the send below, and two would run at once.
        m_hasPendingRequest = false;
        next = std::move(m_pendingLocation);
    }
    send(std::move(next));
}

// An answer that is no dictionary, or is an error, leaves the earlier attributes in place both in
// memory and on disk.
void NRVHyperLocalService::answerArrived(const platform::Value& answer)
{
    // An answer with a "class" member is the service's error answer.
    if (!answer.isDictionary() || answer.contains("class"))
        return;
    // Set before the notification, so an observer that calls intelligence() sees the new
    // attributes. The file comes last, as observers need not wait for the disk.
    setIntelligence(answer);
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kReceivedHyperLocalInformation, sharedAs<NRVHyperLocalService>(), answer);
    writeAttributesFile(answer);
}

std::string NRVHyperLocalService::maskedForLog(std::string line) const
{
    // The identifier is masked in its form without dashes, the one the address carries.
    for (auto secret : { serviceKey().value_or(""), installIdentifier() })
        line = platform::stringByReplacingOccurrences(line, secret, "***");
    return platform::maskSecretsInAddress(line);
}

// Returns a value, so callers walk the attributes without holding m_lock and a new answer does not
// change what they are reading.
platform::Value NRVHyperLocalService::intelligence() const
{
    std::lock_guard lock(m_lock);
    return *m_intelligence;
}

void NRVHyperLocalService::setIntelligence(platform::Value intelligence)
{
    // Anything but a dictionary becomes an empty one, so the stored value is always a dictionary,
    // whatever the caller passed.
    if (!intelligence.isDictionary())
        intelligence = platform::Value::makeDictionary();
    // Built before the lock is taken, which leaves only a pointer swap inside it. The old value is
    // replaced and never altered.
    auto replacement = std::make_shared<const platform::Value>(std::move(intelligence));
    std::lock_guard lock(m_lock);
    m_intelligence = std::move(replacement);
}

// Repeats the name for each value and escapes both parts: wx with the values "a b" and 3 gives
// &wx=a%20b&wx=3. An attribute without values adds nothing, where the other two builders write nl.
std::string NRVHyperLocalService::intelligenceParameterStringForBeacons() const
{
    std::string text;
    forEachAttribute(intelligence(), [&](const std::string& name, const platform::Value::Array& values) {
        for (auto& entry : values) {
            text += platform::format("&%@=%@", platform::percentEscapeURIComponent(name),
                platform::percentEscapeURIComponent(valueText(entry)));
        }
    });
    return text;
}

// Joins an attribute's values with a comma after each one, the last included: "a b" and 3 give "a
// b,3,". Only an empty list gives nl; a list whose one object has no text gives a lone comma.
platform::Value NRVHyperLocalService::intelligenceParameterDictionary() const
{
    auto parameters = platform::Value::makeDictionary();
    forEachAttribute(intelligence(), [&](const std::string& name, const platform::Value::Array& values) {
        std::string text;
        for (auto& entry : values)
            text += valueText(entry) + ",";
        parameters.set(name, values.empty() ? std::string("nl") : text);
    });
    return parameters;
}

// Same joining as the dictionary, but as one text and without escaping: &wx=a b,3, for the values
// "a b" and 3.
std::string NRVHyperLocalService::intelligenceParameterString() const
{
    std::string text;
    forEachAttribute(intelligence(), [&](const std::string& name, const platform::Value::Array& values) {
        text += platform::format("&%@=", name);
        bool hasText = false;
        for (auto& entry : values) {
            auto value = valueText(entry);
            hasText = hasText || !value.empty();
            text += value + ",";
        }
        // Added when no value had text, not only for an empty list: no values give &wx=nl, and one
        // object without text gives &wx=,nl.
        if (!hasText)
            text += "nl";
    });
    return text;
}
