/*
 * Holds the readings of a marine forecast as optional texts, an optional date and plain whole
 * numbers, each with a getter and a setter. Archiving and look-up by name both rest on one private
 * field table, while the compass point is worked out from the stored bearing on each call. Nothing
 * is checked on the way in.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One forecast period of a marine zone.
class NRVMarineForecast : public NRVDataObject {
    PLATFORM_OBJECT(NRVMarineForecast, NRVDataObject)
public:
    NRVMarineForecast() = default;

    // Encoding and decoding walk the same field table after calling the base class, so the two
    // must be changed together.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // The compass point of `windDirection`; the sectors alternate between 25 and 20 degrees.
    std::string cardinalWindDirection() const;
    // Earlier date first; equal dates compare as the same.
    platform::ComparisonResult compareForecast(const NRVMarineForecast&) const; // compareForecast:

    // The getters for optional members return references into the forecast, which last no longer
    // than the forecast itself and show later changes made by a setter.
    const std::optional<platform::Date>& date() const { return m_date; }
    // The argument is taken by value and moved in; passing std::nullopt clears the field.
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    // The whole numbers aren't optional: a reading that was never set looks the same as a real 0.
    int32_t seaTemp() const { return m_seaTemp; }
    void setSeaTemp(int32_t seaTemp) { m_seaTemp = seaTemp; }
    const std::optional<std::string>& seaDescription() const { return m_seaDescription; }
    void setSeaDescription(std::optional<std::string> seaDescription) { m_seaDescription = std::move(seaDescription); }
    const std::optional<std::string>& waveDescription() const { return m_waveDescription; }
    void setWaveDescription(std::optional<std::string> waveDescription)
    {
        m_waveDescription = std::move(waveDescription);
    }
    const std::optional<std::string>& wind() const { return m_wind; }
    void setWind(std::optional<std::string> wind) { m_wind = std::move(wind); }
    int32_t windSpeed() const { return m_windSpeed; }
    void setWindSpeed(int32_t windSpeed) { m_windSpeed = windSpeed; }
    int32_t windDirection() const { return m_windDirection; }
    // Stored as given, without wrapping; cardinalWindDirection tells sectors apart only from 13 to
    // 347 and calls the rest "N".
    void setWindDirection(int32_t windDirection) { m_windDirection = windDirection; }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // Static because the table describes the class rather than one forecast, and a member because
    // it points at private fields.
    static std::span<const NRVArchiveField<NRVMarineForecast>> archiveFields();

    std::optional<platform::Date> m_date;
    std::optional<std::string> m_name;
    int32_t m_seaTemp { 0 };
    std::optional<std::string> m_seaDescription;
    std::optional<std::string> m_waveDescription;
    std::optional<std::string> m_wind;
    int32_t m_windSpeed { 0 };
    int32_t m_windDirection { 0 };
};
