/*
 * Looks a key up in a value, treating a value that is no dictionary like a missing key.
 */
#include "kzcore/foundation/NSDictionaryKZ.h"

namespace NSDictionaryKZ {

platform::Value valueForKeyIfNil(
    const platform::Value& dictionary, std::string_view key, const platform::Value& fallback)
{
    auto* entry = dictionary.isDictionary() ? dictionary.find(key) : nullptr;
    return entry ? *entry : fallback;
}

} // namespace NSDictionaryKZ
