/*
 * Builds the marine record's field table and turns the name of a day part into a number.
 */
#include "kzcore/weather/KZMarineForecast.h"

#include <array>
#include <string_view>
#include <utility>

const std::vector<KZRecordField<KZMarineForecast>>& KZMarineForecast::fields()
{
    // timeframe is computed from name, so it appears in the table without a member of its own.
    static const std::vector<KZRecordField<KZMarineForecast>> fields {
        recordField("date", &KZMarineForecast::m_date),
        recordField("name", &KZMarineForecast::m_name),
        computedRecordField("timeframe", &KZMarineForecast::timeframe),
        recordField("surfState", &KZMarineForecast::m_surfState),
        recordField("surfTemperature", &KZMarineForecast::m_surfTemperature),
        recordField("surfDescription", &KZMarineForecast::m_surfDescription),
        recordField("windSpeed", &KZMarineForecast::m_windSpeed),
        recordField("windDirection", &KZMarineForecast::m_windDirection),
        recordField("windDescription", &KZMarineForecast::m_windDescription),
    };
    return fields;
}

int32_t KZMarineForecast::timeframe() const
{
    // The names are string views, so the comparison below is by characters and not by pointer.
    static constexpr std::array<std::pair<std::string_view, int32_t>, 4> timeframes { {
        { "Morning", 1 },
        { "Afternoon", 2 },
        { "Evening", 3 },
        { "Night", 4 },
    } };
    if (!m_name)
        return 0;
    for (auto& [name, timeframe] : timeframes) {
        // The match is exact, including case: "Evening" gives 3, but "evening" falls through to 0.
        if (*m_name == name)
            return timeframe;
    }
    // An unknown name gives the same 0 as an absent one; callers that must tell them apart have to
    // look at name().
    return 0;
}
