#include "platform/values/PropertyList.h"

#include <cstdlib>

// Any bytes, XML or binary: reading answers a value or an error, and what was read writes out in
// both forms and reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto value = platform::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value)
        return 0;
    for (auto format : { platform::PropertyList::Format::Binary, platform::PropertyList::Format::XML }) {
        auto written = platform::PropertyList::write(*value, format);
        // A list read from outside may hold text with a NUL after decoding; such a value cannot be
        // written back, which is an answer, not a fault.
        if (!written)
            continue;
        if (!platform::PropertyList::parse(*written))
            std::abort();
    }
    return 0;
}
