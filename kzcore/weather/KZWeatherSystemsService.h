#pragma once

#include "kzcore/services/KZService.h"
#include "kzcore/weather/KZPV3Client.h"
#include "kzcore/weather/KZRLZClient.h"
#include "platform/location/Location.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class KZCacheService;

// The core library's entry to the weather-data service: one client for each generation of the
// service, pointed at the servers of the current mode, and place look-ups answered from the object
// cache before the service is asked.
class KZWeatherSystemsService : public KZService {
    PLATFORM_OBJECT(KZWeatherSystemsService, KZService)
public:
    using LocationSuccess = KZPV3Client::LocationSuccess;
    using HyperlocalSuccess = KZPV3Client::HyperlocalSuccess;
    using Failure = KZPV3Client::Failure;

    static std::shared_ptr<KZWeatherSystemsService> sharedInstance();

    KZWeatherSystemsService();

    std::string name() const override { return "KZ Weather Systems Service"; }
    unsigned maximumNumberOfModes() const override { return KZDataServiceServers::kNumberOfServers; }
    void serviceDidRegister() override;
    void diagnosticsChanged() override;

    // Both clients for the current mode; the cached records of the old servers are dropped.
    void updateServers();

    const std::shared_ptr<KZCacheService>& cache() const { return m_cache; }
    std::shared_ptr<KZPV3Client> pv3Client() const;
    std::shared_ptr<KZRLZClient> rlzClient() const;

    // The place of that type and key. A cached place answers at once, on the calling thread;
    // otherwise the place is requested, cached and handed to `success` on the main queue. A failed
    // request reaches `failure` (when given) with the error. An empty key or a missing `success`
    // fail an assertion.
    void locationWithTypeKeySuccessFailure(
        int32_t type, const std::string& key, LocationSuccess, Failure); // locationWithType:key:success:failure:
    // The hyperlocal data of a position: a dictionary of parameter names, each with a list of
    // objects that carry their text under "value". A missing position or `success` fail an assertion.
    void hyperlocalDataForGeographicLocationSuccessFailure(const std::optional<platform::Location>&, HyperlocalSuccess,
        Failure); // hyperlocalDataForGeographicLocation:success:failure:

private:
    std::shared_ptr<KZCacheService> m_cache;
    // Replaced when the mode changes while requests may be asking for them on other threads.
    mutable std::mutex m_clientsLock;
    std::shared_ptr<KZPV3Client> m_pv3Client;
    std::shared_ptr<KZRLZClient> m_rlzClient;
};
