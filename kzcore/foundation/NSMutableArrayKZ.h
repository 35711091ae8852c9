#pragma once

#include <utility>
#include <vector>

namespace NSMutableArrayKZ {

// Reverses the array in place, swapping pairs from both ends toward the middle.
template <typename T> void reverse(std::vector<T>& array)
{
    if (array.size() < 2)
        return;
    for (size_t i = 0, j = array.size() - 1; i < j; ++i, --j)
        std::swap(array[i], array[j]);
}

} // namespace NSMutableArrayKZ
