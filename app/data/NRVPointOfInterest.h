#pragma once

#include "platform/base/Object.h"
#include "platform/location/Location.h"
#include "platform/map/MapAnnotation.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NRVLocationIdentity;

// One point shown on the map: a place with its temperature and whether a severe-weather alert is
// in force there. Its title and coordinate are what the map shows for it, as one of its annotations.
class NRVPointOfInterest : public platform::Object, public platform::Coding, public platform::MapAnnotation {
    PLATFORM_OBJECT(NRVPointOfInterest, platform::Object)
public:
    NRVPointOfInterest() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    std::string description() const override;

    platform::LocationCoordinate2D coordinate() const override { return { m_latitude, m_longitude }; }
    // The name followed by the temperature in the chosen units, in brackets: "Atlanta (72°)".
    std::string title() const override;
    // The place the point stands for: its key and type, nothing else.
    std::shared_ptr<NRVLocationIdentity> locationIdentity() const;

    int32_t poiType() const { return m_poiType; }
    void setPoiType(int32_t poiType) { m_poiType = poiType; }
    const std::optional<std::string>& pointId() const { return m_pointId; }
    void setPointId(std::optional<std::string> pointId) { m_pointId = std::move(pointId); }
    const std::optional<std::string>& dnam() const { return m_dnam; }
    void setDnam(std::optional<std::string> dnam) { m_dnam = std::move(dnam); }
    float latitude() const { return m_latitude; }
    void setLatitude(float latitude) { m_latitude = latitude; }
    float longitude() const { return m_longitude; }
    void setLongitude(float longitude) { m_longitude = longitude; }
    const std::optional<std::string>& lastUpdate() const { return m_lastUpdate; }
    void setLastUpdate(std::optional<std::string> lastUpdate) { m_lastUpdate = std::move(lastUpdate); }
    bool hasSevereAlert() const { return m_severe; }
    void setSevere(bool severe) { m_severe = severe; }
    // Degrees Fahrenheit.
    int32_t temperature() const { return m_temperature; }
    void setTemperature(int32_t temperature) { m_temperature = temperature; }

private:
    int32_t m_poiType { 0 };
    std::optional<std::string> m_pointId;
    std::optional<std::string> m_dnam;
    float m_latitude { 0 };
    float m_longitude { 0 };
    std::optional<std::string> m_lastUpdate;
    bool m_severe { false };
    int32_t m_temperature { 0 };
};
