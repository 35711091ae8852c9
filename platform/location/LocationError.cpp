/*
 * Builds an error's one-line text from its code, adding the colon only before a non-empty
 * description.
 */
#include "platform/location/LocationError.h"

namespace platform {

std::string formatDescription(const LocationError& error)
{
    auto text = "Location error " + std::to_string(error.code);
    if (!error.description.empty())
        text += ": " + error.description;
    return text;
}

} // namespace platform
