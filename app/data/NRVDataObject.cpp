/*
 * Answers property look-ups in two steps, first from the subclass's own names and then from a
 * fallback marker, and supplies the date helpers that records share.
 */
#include "app/data/NRVDataObject.h"

platform::Date NRVDataObject::timeSinceEpoch(double seconds)
{
    return platform::Date::fromTimeIntervalSince1970(seconds);
}

platform::Value NRVDataObject::valueForKey(std::string_view key) const
{
    // An empty optional means no class in the chain answered the name.
    if (auto value = valueForDefinedKey(key))
        return *value;
    return valueForUndefinedKey(key);
}

platform::Value NRVDataObject::valueForUndefinedKey(std::string_view) const
{
    return platform::Value(kMissingValueMarker);
}

platform::ComparisonResult NRVDataObject::compareRecordDates(
    const std::optional<platform::Date>& date, const std::optional<platform::Date>& other)
{
    // Absence is tested first, so the dereferences here and below only happen when both dates
    // exist.
    if (!date || !other || *date == *other)
        return platform::ComparisonResult::OrderedSame;
    return *date < *other ? platform::ComparisonResult::OrderedAscending
                          : platform::ComparisonResult::OrderedDescending;
}
