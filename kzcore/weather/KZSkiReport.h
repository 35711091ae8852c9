/*
 * Holds one resort's snow figures, which the base record reaches through the field table, so a
 * member left out of that table can be neither set by key nor mapped to JSON.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The snow report of one ski resort.
class KZSkiReport : public KZWeatherRecord<KZSkiReport> {
    PLATFORM_OBJECT(KZSkiReport, KZObject)
public:
    static const std::vector<KZRecordField<KZSkiReport>>& fields();

    // A new report goes stale 15 * 60 = 900 seconds after its creation.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<platform::Decimal>& freshSnow() const { return m_freshSnow; }
    const std::optional<platform::Decimal>& minimumBase() const { return m_minimumBase; }
    const std::optional<platform::Decimal>& maximumBase() const { return m_maximumBase; }
    const std::optional<platform::Decimal>& elevationBase() const { return m_elevationBase; }

private:
    std::optional<std::string> m_name;
    // An empty value means no figure was given, which differs from a reported 0.
    std::optional<platform::Decimal> m_freshSnow;
    std::optional<platform::Decimal> m_minimumBase;
    std::optional<platform::Decimal> m_maximumBase;
    std::optional<platform::Decimal> m_elevationBase;
};
