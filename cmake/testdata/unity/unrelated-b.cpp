/*
 * Sums a vector from a value-initialized start, so an empty vector of ints gives 0.
 */
#include <vector>

template <typename T>
T sumOf(const std::vector<T>& values)
{
    T sum {};
    for (auto& value : values)
        sum += value;
    return sum;
}

int total() { return sumOf(std::vector<int> { 1, 2 }); }
