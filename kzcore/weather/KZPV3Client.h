#pragma once

#include "kzcore/weather/KZDataServiceServers.h"
#include "kzcore/weather/KZLocation.h"
#include "platform/base/Format.h"
#include "platform/location/Location.h"
#include "platform/net/HTTPOperationClient.h"
#include "platform/net/TransportError.h"
#include "platform/values/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class KZUnitsOfMeasureService;

// The client of the current generation of the weather-data service. Every request goes below
// "/kzdata/" and carries the API key, the locale and, when the units service names one, the unit
// system; answers are JSON documents. Requests run on the core library's shared request queue and
// answer on the main queue. Each request ends in exactly one of its two closures.
class KZPV3Client : public platform::HTTPOperationClient, public std::enable_shared_from_this<KZPV3Client> {
public:
    static constexpr const char* kAPIKeyInfoDictionaryKey = "KZPV3CLientKey";
    static constexpr const char* kPathPrefix = "/kzdata/";
    // The platform posts this when the user changes the device's locale.
    static constexpr const char* kCurrentLocaleDidChangeNotification = "NSCurrentLocaleDidChangeNotification";

    using LocationSuccess = std::function<void(const std::shared_ptr<KZLocation>&)>;
    // The hyperlocal data: parameter names, each with a list of objects carrying their text under "value".
    using HyperlocalSuccess = std::function<void(const platform::Value&)>;
    using Failure = std::function<void(const platform::Error&)>;

    static const KZDataServiceServers::Table& servers();
    // A new client of the mode's server. A mode outside 0 to 3 raises "Invalid Parameter Exception".
    static std::shared_ptr<KZPV3Client> clientForServer(int32_t mode); // clientForServer:

    // Reads the API key from the main bundle's Info.plist; without one it fails "PV3 API Key is required".
    KZPV3Client(platform::URL baseURL, std::shared_ptr<platform::OperationQueue>);
    ~KZPV3Client();

    std::string localeIdentifier() const;
    const std::string& apiKey() const { return m_apiKey; }
    const std::shared_ptr<KZUnitsOfMeasureService>& uomService() const { return m_uomService; }

    // Takes the device's normalized locale identifier again.
    void updateLocale();
    // Adds "units" for the unit system in use: "e", "m" or "h"; nothing for any other answer.
    void setUnitsForCommandUsingParameters(platform::Value::Dictionary&) const; // setUnitsForCommandUsingParameters:
    // "/kzdata/" and the command. Values put in must already be escaped for an address.
    template <typename... Args>
    static std::string pathWithCommandFormat(std::string_view format, const Args&... args) // pathWithCommandFormat:
    {
        return kPathPrefix + platform::format(format, args...);
    }
    // "key", "locale" and "units", then the caller's parameters, which replace any of the same name.
    platform::Value::Dictionary parametersUsingDictionary(
        const std::optional<platform::Value::Dictionary>&) const; // parametersUsingDictionary:

    // The place of that key and type ("loc/<key>:<type>.js"), built from the answer.
    void locationForKeyTypeSuccessFailure(
        const std::string& key, int32_t type, LocationSuccess, Failure); // locationForKey:type:success:failure:
    // The hyperlocal data of a position, from the service's location-attributes document.
    void hyperlocalDataForCoordinateSuccessFailure(
        platform::LocationCoordinate2D, HyperlocalSuccess, Failure); // hyperlocalDataForCoordinate:success:failure:

    // The place record in a place answer: the document itself, its "Location" member, or the same
    // in the first element of a list. Nothing (with `error`) when none can be built from it.
    static std::shared_ptr<KZLocation> locationFromJSON(const platform::Value&, std::string* error);

private:
    using JSONSuccess = std::function<void(const platform::HTTPRequest&, const platform::Value&)>;
    // A GET with the parameters as its query; the answer is parsed as JSON.
    void getPathParametersSuccessFailure(
        const std::string& path, const platform::Value::Dictionary&, JSONSuccess, Failure);
    void observeLocaleChanges();

    std::string m_apiKey;
    mutable std::mutex m_localeLock;
    std::string m_localeIdentifier;
    std::shared_ptr<KZUnitsOfMeasureService> m_uomService;
};
