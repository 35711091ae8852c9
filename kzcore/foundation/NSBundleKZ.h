#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The core library's resource bundle and the application's name, version and build. The version
// getters always read the application's main bundle.
namespace NSBundleKZ {

inline constexpr const char* kFetchBundleException = "Fetch Bundle Exception";
inline constexpr const char* kInvalidParameterException = "Invalid parameter";

// major x 10000 + minor x 100 + patch, from at most three dot-separated parts. A part of 100 or more
// spills into the part before it ("1.100" gives 20000), which stored comparisons rely on. More than
// three parts raise "Invalid parameter"; parts that are not numbers count as 0.
uint32_t convertVersionStringToInteger(const std::optional<std::string>&); // convertVersionStringToInteger:

} // namespace NSBundleKZ
