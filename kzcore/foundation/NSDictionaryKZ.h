#pragma once

#include "platform/values/Value.h"

#include <string_view>

namespace NSDictionaryKZ {

// The entry under the key, or the fallback when there is none. An entry that holds the null value
// is an entry: the null value is answered, not the fallback.
platform::Value valueForKeyIfNil(const platform::Value& dictionary, std::string_view key,
    const platform::Value& fallback); // valueForKey:ifNil:

} // namespace NSDictionaryKZ
