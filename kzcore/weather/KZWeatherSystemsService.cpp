/*
 * Hands out weather data from the server chosen by the current mode, answering places from the
 * cache where it can. Registration and diagnostics changes both lead to updateServers, which
 * replaces the two clients and empties the cache. Requests take a copy of the client under the
 * lock and call it outside. The clients are made only in updateServers, so registration has to
 * come before the first request.
 */
#include "kzcore/weather/KZWeatherSystemsService.h"

#include "kzcore/cache/KZCacheService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kLocationCacheType = "KZLocation";

// The type is part of the identity, so the same key under two types makes two cache entries.
std::vector<platform::Value> locationCacheComponents(int32_t type, const std::string& key) { return { type, key }; }

} // namespace

std::shared_ptr<KZWeatherSystemsService> KZWeatherSystemsService::sharedInstance()
{
    return registeredSharedInstance<KZWeatherSystemsService>();
}

KZWeatherSystemsService::KZWeatherSystemsService()
    : m_cache(KZCacheService::sharedInstance())
{
}

void KZWeatherSystemsService::serviceDidRegister()
{
    KZService::serviceDidRegister();
    updateServers();
}

void KZWeatherSystemsService::diagnosticsChanged() { updateServers(); }

void KZWeatherSystemsService::updateServers()
{
    auto mode = static_cast<int32_t>(currentMode());
    // The base lets a stored mode reach the mode count itself; such a mode would fail at every
    // registration from then on, so it reads as production, as a missing server address does.
    if (mode >= KZDataServiceServers::kNumberOfServers) {
        platform::logFormat("Unable to find server # %i for %@; using production value.", mode, name());
        mode = 0;
    }
    auto pv3 = KZPV3Client::clientForServer(mode);
    auto rlz = KZRLZClient::clientForServer(mode);
    {
        // The clients are made before the lock is taken, so readers wait only for the two moves.
        std::lock_guard guard(m_clientsLock);
        m_pv3Client = std::move(pv3);
        m_rlzClient = std::move(rlz);
    }
    // Cache entries do not record their server, so places from the former one have to go.
    m_cache->clearCache();
}

std::shared_ptr<KZPV3Client> KZWeatherSystemsService::pv3Client() const
{
    std::lock_guard guard(m_clientsLock);
    return m_pv3Client;
}

std::shared_ptr<KZRLZClient> KZWeatherSystemsService::rlzClient() const
{
    std::lock_guard guard(m_clientsLock);
    return m_rlzClient;
}

void KZWeatherSystemsService::locationWithTypeKeySuccessFailure(
    int32_t type, const std::string& key, LocationSuccess success, Failure failure)
{
    PLATFORM_ASSERT(!key.empty(), "Key cannot be empty");
    PLATFORM_ASSERT(static_cast<bool>(success), "Success block cannot be nil");

    auto components = locationCacheComponents(type, key);
    // A miss and an object of another class both give null here and lead to a request. A hit calls
    // success before this method returns.
    if (auto cached
        = std::dynamic_pointer_cast<KZLocation>(m_cache->objectOfTypeIdentifiedBy(kLocationCacheType, components))) {
        success(cached);
        return;
    }
    // The callback holds the cache itself and not this service, so it does not depend on the
    // service's lifetime.
    auto cache = m_cache;
    pv3Client()->locationForKeyTypeSuccessFailure(
        key, type,
        [cache, components, success](const std::shared_ptr<KZLocation>& location) {
            cache->setObjectForTypeIdentifiedBy(location, kLocationCacheType, components);
            success(location);
        },
        std::move(failure));
}

void KZWeatherSystemsService::hyperlocalDataForGeographicLocationSuccessFailure(
    const std::optional<platform::Location>& location, HyperlocalSuccess success, Failure failure)
{
    // Checked first because the location is dereferenced below. These results are passed straight
    // on and not cached here.
    PLATFORM_ASSERT(location.has_value(), "Location cannot be nil");
    PLATFORM_ASSERT(static_cast<bool>(success), "Success block cannot be nil");
    pv3Client()->hyperlocalDataForCoordinateSuccessFailure(
        location->coordinate(), std::move(success), std::move(failure));
}
