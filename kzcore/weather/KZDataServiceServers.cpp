/*
 * Picks a server URL out of a table the caller supplies, checking the mode before it is used as an
 * index.
 */
#include "kzcore/weather/KZDataServiceServers.h"

#include "platform/base/Exception.h"

namespace KZDataServiceServers {

platform::URL serverForMode(const Table& table, int32_t mode)
{
    // The mode is signed, so a negative one needs its own test: the cast to size_t would turn it
    // into a huge index.
    if (mode < 0 || mode >= kNumberOfServers) {
        platform::Exception::raise(kInvalidParameterException, "Server Type %u is not at least %u and less than %u",
            static_cast<uint32_t>(mode), 0u, static_cast<uint32_t>(kNumberOfServers));
    }
    // Parsing can yield no URL, so the result is tested before it is dereferenced.
    auto url = platform::URL::create(table[static_cast<size_t>(mode)]);
    PLATFORM_ASSERT(url.has_value(), "Server address %s is not valid", table[static_cast<size_t>(mode)]);
    return *url;
}

} // namespace KZDataServiceServers
