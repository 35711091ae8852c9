/*
 * Converts a fix to and from its dictionary form and formats it as text; toValue and fromValue
 * must agree on the four keys, or a fix no longer survives the round trip.
 */
#include "platform/location/Location.h"

#include "platform/base/Format.h"

#include <cstdio>

namespace platform {

Value Location::toValue() const
{
    return Value::makeDictionary({
        { "latitude", m_coordinate.latitude },
        { "longitude", m_coordinate.longitude },
        { "horizontalAccuracy", m_horizontalAccuracy },
        { "timestamp", m_timestamp },
    });
}

std::optional<Location> Location::fromValue(const Value& value)
{
    auto latitude = value.optionalDouble("latitude");
    auto longitude = value.optionalDouble("longitude");
    auto accuracy = value.optionalDouble("horizontalAccuracy");
    auto timestamp = value.optionalDate("timestamp");
    // Tests presence, not value, so a latitude of 0 or a negative accuracy still gives a fix.
    if (!latitude || !longitude || !accuracy || !timestamp)
        return std::nullopt;
    return Location({ *latitude, *longitude }, *accuracy, *timestamp);
}

std::string formatDescription(const Location& location)
{
    char text[96];
    // snprintf cuts whatever exceeds the buffer; the header's example needs 37 characters, with
    // the timestamp appended outside it.
    std::snprintf(text, sizeof(text), "<%+.6f,%+.6f> +/- %.2fm @ ", location.coordinate().latitude,
        location.coordinate().longitude, location.horizontalAccuracy());
    return text + formatDescription(location.timestamp());
}

} // namespace platform
