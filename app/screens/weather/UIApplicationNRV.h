#pragma once

#include <string>

// The application's version texts from the main bundle's Info.plist; empty for a missing key.
namespace UIApplicationNRV {

std::string bundleDisplayName();
std::string bundleVersion();
std::string bundleShortVersionString();
// "v<short version> (<bundle version>)".
std::string applicationVersion();

} // namespace UIApplicationNRV
