/*
 * Describes one tropical storm: its id and name, report times, position, strength and movement,
 * mostly plain values stored and returned as given. Two rules go further: setStormId() also
 * decides the Atlantic flag, and stormCompare() orders storms by position first and name second.
 * The map annotation adds no state of its own; coordinate(), title() and subtitle() read the
 * position, name and id. The record can be archived, except for the Atlantic flag, which is worked
 * out from the id on reading.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One active tropical storm; also a map annotation (coordinate, title, subtitle).
class NRVTropicalStorm : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVTropicalStorm, platform::Object)
public:
    // A new storm is stamped with the current time; everything else is empty.
    NRVTropicalStorm();

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& stormId() const { return m_stormId; }
    // Also decides `isAtlanticStorm`: an id containing "AL" is an Atlantic storm. Setting no id
    // marks the storm Atlantic as well.
    void setStormId(std::optional<std::string> stormId);
    const std::optional<std::string>& stormName() const { return m_stormName; }
    void setStormName(std::optional<std::string> stormName) { m_stormName = std::move(stormName); }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    const std::optional<platform::Date>& reportTime() const { return m_reportTime; }
    void setReportTime(std::optional<platform::Date> reportTime) { m_reportTime = std::move(reportTime); }
    // Free text, unlike reportTime(), which is a date.
    const std::optional<std::string>& nextUpdate() const { return m_nextUpdate; }
    void setNextUpdate(std::optional<std::string> nextUpdate) { m_nextUpdate = std::move(nextUpdate); }
    const std::optional<std::string>& category() const { return m_category; }
    void setCategory(std::optional<std::string> category) { m_category = std::move(category); }
    // In degrees, north positive. Latitude and longitude are set separately, and with either one
    // absent the storm counts as outside the bounds.
    const std::optional<double>& latitude() const { return m_latitude; }
    void setLatitude(std::optional<double> latitude) { m_latitude = std::move(latitude); }
    // In degrees, west negative, so 75 degrees west is -75.
    const std::optional<double>& longitude() const { return m_longitude; }
    void setLongitude(std::optional<double> longitude) { m_longitude = std::move(longitude); }
    // Can be absent, whereas the wind and moving speeds are plain integers in which 0 can also
    // mean never set.
    const std::optional<double>& pressure() const { return m_pressure; }
    void setPressure(std::optional<double> pressure) { m_pressure = std::move(pressure); }
    int32_t windSpeed() const { return m_windSpeed; }
    void setWindSpeed(int32_t windSpeed) { m_windSpeed = windSpeed; }
    int32_t windGusts() const { return m_windGusts; }
    void setWindGusts(int32_t windGusts) { m_windGusts = windGusts; }
    const std::optional<std::string>& movingHeading() const { return m_movingHeading; }
    void setMovingHeading(std::optional<std::string> movingHeading) { m_movingHeading = std::move(movingHeading); }
    const std::optional<std::string>& movingDirectionText() const { return m_movingDirectionText; }
    void setMovingDirectionText(std::optional<std::string> movingDirectionText)
    {
        m_movingDirectionText = std::move(movingDirectionText);
    }
    int32_t movingSpeed() const { return m_movingSpeed; }
    void setMovingSpeed(int32_t movingSpeed) { m_movingSpeed = movingSpeed; }
    const std::optional<std::string>& nearDistance() const { return m_nearDistance; }
    void setNearDistance(std::optional<std::string> nearDistance) { m_nearDistance = std::move(nearDistance); }
    const std::optional<std::string>& maxType() const { return m_maxType; }
    void setMaxType(std::optional<std::string> maxType) { m_maxType = std::move(maxType); }
    // Set by the constructor and archived, so it tells when the record was made, not when the
    // storm was reported; reportTime() is the field for that.
    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    void setCreatedDate(std::optional<platform::Date> createdDate) { m_createdDate = std::move(createdDate); }
    // North of 15 degrees and west of 60 degrees west, compared in single precision; a storm
    // without a position is outside.
    bool isWithinCoordinateBounds() const;
    // Storms inside the bounds come first; otherwise by name, ignoring case.
    platform::ComparisonResult stormCompare(const NRVTropicalStorm&) const; // stormCompare:

    // The map annotation.
    struct Coordinate {
        // Both parts default to 0, the same value coordinate() gives for a part that is absent.
        double latitude { 0 };
        double longitude { 0 };
    };
    Coordinate coordinate() const;
    // The name and id are passed on as they are, so an annotation may have no title or no
    // subtitle.
    const std::optional<std::string>& title() const { return m_stormName; }
    const std::optional<std::string>& subtitle() const { return m_stormId; }

    bool isAtlanticStorm() const { return m_isAtlanticStorm; }
    // Overrides what the id decided. The override lasts until setStormId() gets a different id or
    // no id, and it is not archived.
    void setIsAtlanticStorm(bool isAtlanticStorm) { m_isAtlanticStorm = isAtlanticStorm; }

private:
    // A member added below is archived only once it has a row in this table.
    static std::span<const NRVArchiveField<NRVTropicalStorm>> archiveFields();

    std::optional<std::string> m_stormId;
    std::optional<std::string> m_stormName;
    bool m_active { false };
    std::optional<platform::Date> m_reportTime;
    std::optional<std::string> m_nextUpdate;
    std::optional<std::string> m_category;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    std::optional<double> m_pressure;
    int32_t m_windSpeed { 0 };
    int32_t m_windGusts { 0 };
    std::optional<std::string> m_movingHeading;
    std::optional<std::string> m_movingDirectionText;
    int32_t m_movingSpeed { 0 };
    std::optional<std::string> m_nearDistance;
    std::optional<std::string> m_maxType;
    std::optional<platform::Date> m_createdDate;
    // A new storm starts as not Atlantic although it has no id; the rule that no id means Atlantic
    // applies only once setStormId() has run, directly or through initWithCoder().
    bool m_isAtlanticStorm { false };
};
