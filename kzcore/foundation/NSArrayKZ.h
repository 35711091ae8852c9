#pragma once

#include "platform/base/Exception.h"

#include <vector>

namespace NSArrayKZ {

// A new array with the elements in reverse order. No array at all fails an assertion.
template <typename T> std::vector<T> arrayByReversingArray(const std::vector<T>* source) // arrayByReversingArray:
{
    PLATFORM_ASSERT(source, "Source Array may not be nil.");
    return std::vector<T>(source->rbegin(), source->rend());
}

} // namespace NSArrayKZ
