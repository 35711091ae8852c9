#pragma once

#include "app/data/NRVLocationIdentity.h"
#include "platform/base/Object.h"

#include <memory>

// The object of "CurrentLocationUpdatedNotification": the previous current place ("oldLocation")
// and the new one as it was passed in ("newLocation", an identity or a whole place record).
class NRVCurrentLocationChange : public platform::Object {
    PLATFORM_OBJECT(NRVCurrentLocationChange, platform::Object)
public:
    static constexpr const char* kOldLocationKey = "oldLocation";
    static constexpr const char* kNewLocationKey = "newLocation";

    NRVCurrentLocationChange() = default;
    NRVCurrentLocationChange(
        std::shared_ptr<NRVLocationIdentity> oldLocation, std::shared_ptr<NRVLocationIdentity> newLocation)
        : m_oldLocation(std::move(oldLocation))
        , m_newLocation(std::move(newLocation))
    {
    }

    const std::shared_ptr<NRVLocationIdentity>& oldLocation() const { return m_oldLocation; }
    const std::shared_ptr<NRVLocationIdentity>& newLocation() const { return m_newLocation; }

private:
    std::shared_ptr<NRVLocationIdentity> m_oldLocation;
    std::shared_ptr<NRVLocationIdentity> m_newLocation;
};
