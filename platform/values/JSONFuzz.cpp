#include "platform/values/JSON.h"

#include <cstdlib>

// Any bytes: reading answers a value or an error, and what was read writes out and reads back
// as the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto value = platform::JSON::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value)
        return 0;
    auto written = platform::JSON::write(*value);
    if (!written)
        std::abort();
    auto again = platform::JSON::parse(*written);
    if (!again || !(*again == *value))
        std::abort();
    return 0;
}
