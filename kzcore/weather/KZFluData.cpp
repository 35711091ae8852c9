/*
 * Builds the flu record's field table and derives the numeric activity level from its wording, so
 * that the two change together when the wording is set.
 */
#include "kzcore/weather/KZFluData.h"

#include "platform/intl/UnicodeText.h"

#include <array>
#include <utility>

const std::vector<KZRecordField<KZFluData>>& KZFluData::fields()
{
    static const std::vector<KZRecordField<KZFluData>> fields {
        recordField("date", &KZFluData::m_date),
        recordField("state", &KZFluData::m_state),
        recordField("valueDescription", &KZFluData::m_valueDescription, &KZFluData::setValueDescription),
        recordField("value", &KZFluData::m_value),
    };
    return fields;
}

// The wording is matched whole but without regard to case: "regional" gives 3, while "Regional
// activity" matches no entry and gives 0.
void KZFluData::setValueDescription(std::optional<std::string> description)
{
    static constexpr std::array<std::pair<const char*, int32_t>, 4> levels { {
        { "Widespread", 4 },
        { "Regional", 3 },
        { "Local Activity", 2 },
        { "Sporadic", 1 },
    } };
    // Reset first, so that an absent or unknown wording does not keep the level of the previous
    // one.
    m_value = 0;
    if (description) {
        for (auto& [name, level] : levels) {
            if (platform::caseInsensitiveCompare(*description, name) == platform::ComparisonResult::OrderedSame) {
                m_value = level;
                break;
            }
        }
    }
    // Moved last, since the loop above still reads the text; unknown wording is kept as it came.
    m_valueDescription = std::move(description);
}
