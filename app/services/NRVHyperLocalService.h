#pragma once

#include "app/services/NRVGenericService.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Location;
class URL;
}

// The named attributes of the device's last known position, fetched from the weather-data
// service's location-attributes document and offered as parameter texts to the ad targeting and
// to the beacon addresses. The attributes survive restarts in "HyperLocal/attributes.plist" in the
// caches folder.
//
// At most one request is in flight: a position handed in meanwhile waits, and a newer one takes
// its place. The attributes are replaced whole, so a reader on any thread sees one answer entire.
class NRVHyperLocalService : public NRVGenericService {
    PLATFORM_OBJECT(NRVHyperLocalService, NRVGenericService)
public:
    // Posted on the main thread when new attributes were accepted; the object is the service and
    // the user info the new attributes dictionary.
    static constexpr const char* kReceivedHyperLocalInformation = "kReceivedHyperLocalInformation";
    // Info.plist: the key of the location-attributes service. The server is the weather-data
    // service's, from its host list (production first, then development).
    static constexpr const char* kNRVHyperLocalServiceKey = "NRVHyperLocalServiceKey";
    static constexpr const char* kServerHostsKey = "PV3JSONDatasource";
    static constexpr const char* kAttributesPath = "/kzdata/LBSAds/get.js";
    static constexpr const char* kFolderName = "HyperLocal";
    static constexpr const char* kFileName = "attributes.plist";

    static std::shared_ptr<NRVHyperLocalService> sharedInstance();

    // Creates the folder, loads the file and is ready at once.
    NRVHyperLocalService();

    std::shared_ptr<const platform::Location> lastKnownLocation() const;
    // A position object other than the one held is kept and its attributes are requested; the
    // held object handed in again does nothing.
    void setLastKnownLocation(std::shared_ptr<const platform::Location>); // setLastKnownLocation:

    void requestAttributesForLastKnownLocation();
    // The date is not sent.
    void requestAttributesForLocationAndTime(
        std::shared_ptr<const platform::Location>, platform::Date); // requestAttributesForLocation:andTime:

    // Attribute name to a list of objects, each carrying its text under "value"; an empty
    // dictionary while there are none.
    platform::Value intelligence() const;
    void setIntelligence(platform::Value); // setIntelligence:

    // "&name=value" for every value of every attribute, names and values escaped for an address;
    // the empty text without attributes.
    std::string intelligenceParameterStringForBeacons() const;
    // Each attribute's name to its values, each followed by ","; "nl" for an empty list.
    platform::Value intelligenceParameterDictionary() const;
    // "&name=" and each value followed by ","; then "nl" when no value of the attribute is a
    // non-empty text.
    std::string intelligenceParameterString() const;

    // The address of the request for a position (none: 0, 0); nothing without a key or a server.
    std::optional<platform::URL> attributesURLForLocation(const platform::Location*) const;
    static std::filesystem::path attributesFilePath();

private:
    void send(std::shared_ptr<const platform::Location>);
    void requestFinished();
    void answerArrived(const platform::Value& answer);
    void writeAttributesFile(const platform::Value&) const;
    void loadAttributesFile();
    // The log line with the key and the install identifier hidden.
    std::string maskedForLog(std::string) const;

    mutable std::mutex m_lock;
    std::shared_ptr<const platform::Location> m_lastKnownLocation;
    std::shared_ptr<const platform::Value> m_intelligence;
    bool m_isRequestInFlight { false };
    bool m_hasPendingRequest { false };
    std::shared_ptr<const platform::Location> m_pendingLocation;
};
