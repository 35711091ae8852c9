/*
 * Looks up single parameters in a raw query string by scanning its "&"-separated pairs; the first
 * match wins.
 */
#pragma once

#include "platform/intl/PercentEncoding.h"

#include <string>
#include <string_view>

namespace SampleQuery {

// The value of one query parameter, decoded; "" when absent.
inline std::string value(const std::string& query, std::string_view name)
{
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string_view pair(query.data() + start, end - start);
        // The "=" must follow the name at once, so "end" doesn't match "ending=5". Names are
        // compared undecoded.
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return platform::removePercentEncoding(pair.substr(name.size() + 1)).value_or("");
        start = end + 1;
    }
    return {};
}

} // namespace SampleQuery
