#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVPointOfInterest;

// The points of one map tile and one point type, as the location cache keeps them in one file.
class NRVPOIList : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVPOIList, platform::Object)
public:
    // A list older than a day (in whole seconds) is asked for again.
    static constexpr int64_t kStaleAge = 86400;

    // Stamped with the current time.
    NRVPOIList();

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Seconds from now to the creation moment: negative for a list made in the past, 0 without one.
    platform::TimeInterval age() const;
    // More than a day away from its creation moment, either way.
    bool isStale() const;

    const std::vector<std::shared_ptr<NRVPointOfInterest>>& poiLocations() const { return m_poiLocations; }
    void setPoiLocations(std::vector<std::shared_ptr<NRVPointOfInterest>> points)
    {
        m_poiLocations = std::move(points);
    }
    const std::optional<std::string>& quadKey() const { return m_quadKey; }
    void setQuadKey(std::optional<std::string> quadKey) { m_quadKey = std::move(quadKey); }
    uint32_t type() const { return m_type; }
    void setType(uint32_t type) { m_type = type; }
    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    void setCreatedDate(std::optional<platform::Date> date) { m_createdDate = std::move(date); }

private:
    std::vector<std::shared_ptr<NRVPointOfInterest>> m_poiLocations;
    std::optional<std::string> m_quadKey;
    uint32_t m_type { 0 };
    std::optional<platform::Date> m_createdDate;
};
