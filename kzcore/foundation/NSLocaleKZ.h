#pragma once

#include <string>

// One normalized locale identifier for the whole system, language from the user's preferred
// languages and country from the region setting, and the decisions derived from it.
namespace NSLocaleKZ {

inline constexpr const char* kFallbackLocaleIdentifier = "en_US";

// Unit systems, as the units service, the settings and the data-service requests count them.
enum UnitOfMeasure : int { UnitOfMeasureEnglish = 0, UnitOfMeasureMetric = 1, UnitOfMeasureHybrid = 2 };

// Always two ISO letters of language, "_", two ISO letters of country; "en_US" when nothing valid
// can be formed. Worked out again only when the current locale's identifier changes.
std::string normalizedLocaleIdentifier();
bool isUnitedStates();
int unitOfMeasure();
std::string languageForCurrentLocale();
std::string regionForCurrentLocale();

} // namespace NSLocaleKZ
