#pragma once

#include "platform/foundation/Bundle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The core library's resource bundle and the application's name, version and build. The version
// getters always read the application's main bundle.
namespace NSBundleKZ {

inline constexpr const char* kFetchBundleException = "Fetch Bundle Exception";
inline constexpr const char* kInvalidParameterException = "Invalid parameter";

// "KZCore.bundle" inside the main bundle. Raises "Fetch Bundle Exception" when it is missing;
// nothing is kept, so a later call looks again.
std::shared_ptr<platform::Bundle> kzCoreBundle();
std::optional<std::string> applicationDisplayName();
std::optional<std::string> applicationBuildNumber();
std::optional<std::string> applicationVersionNumber();
// "v<version> (<build>)".
std::string applicationDisplayVersion();
// major x 10000 + minor x 100 + patch, from at most three dot-separated parts. A part of 100 or more
// spills into the part before it ("1.100" gives 20000), which stored comparisons rely on. More than
// three parts raise "Invalid parameter"; parts that are not numbers count as 0.
uint32_t convertVersionStringToInteger(const std::optional<std::string>&); // convertVersionStringToInteger:

} // namespace NSBundleKZ
