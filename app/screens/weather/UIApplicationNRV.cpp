/*
 * Reads three texts of the main bundle by key and joins two of them into the version line; a key
 * with no value becomes an empty text.
 */
#include "app/screens/weather/UIApplicationNRV.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"

namespace UIApplicationNRV {

std::string bundleDisplayName()
{
    return NRVMainBundle::stringForInfoDictionaryKey("CFBundleDisplayName").value_or("");
}

std::string bundleVersion() { return NRVMainBundle::stringForInfoDictionaryKey("CFBundleVersion").value_or(""); }

std::string bundleShortVersionString()
{
    return NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
}

// Version "5.1" with bundle version "512" gives "v5.1 (512)"; with both keys missing, "v ()" is
// left.
std::string applicationVersion() { return platform::format("v%@ (%@)", bundleShortVersionString(), bundleVersion()); }

} // namespace UIApplicationNRV
