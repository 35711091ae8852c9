#include "platform/net/HTTPHeaderReading.h"
#include "platform/net/HTTPResponse.h"

#include <cstdlib>
#include <string_view>

// Any bytes as the head of an answer, line by line as the transport receives them (a line may hold
// any byte but its break): the fields read and the content type derived never crash, and no field
// name holds the separator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view head(reinterpret_cast<const char*>(data), size);
    platform::HTTPResponse response;
    while (!head.empty()) {
        auto end = head.find('\n');
        auto line = head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
        platform::readResponseHeaderLine(response.headers, line);
        head.remove_prefix(line.size());
    }
    for (auto& [name, value] : response.headers) {
        if (name.find(':') != std::string::npos || name.find('\n') != std::string::npos)
            std::abort();
        if (response.headers.value(name) == std::nullopt)
            std::abort();
    }
    auto type = response.mimeType();
    if (type.find(';') != std::string::npos)
        std::abort();
    return 0;
}
