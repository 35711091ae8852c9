#pragma once

#include "platform/net/URL.h"

#include <array>
#include <cstdint>

// The four server base addresses of a data-service client, by service mode (0 production, then the
// development, build and quality-assurance servers). Every address is on the loopback interface,
// where the sample data service answers; a build for real servers configures them here.
namespace KZDataServiceServers {

inline constexpr int32_t kNumberOfServers = 4;
inline constexpr const char* kInvalidParameterException = "Invalid Parameter Exception";

using Table = std::array<const char*, kNumberOfServers>;

// The base address of a mode; a mode outside the table raises "Invalid Parameter Exception".
platform::URL serverForMode(const Table&, int32_t mode);

} // namespace KZDataServiceServers
