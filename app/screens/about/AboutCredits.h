#pragma once

#include <array>
#include <cstddef>

// The people of the rolling credits, by index: entry i is shown in credit view i.
namespace AboutCredits {

inline constexpr size_t kCount = 25;

struct Entry {
    const char* name;
    const char* role;
    // A picture of the main bundle.
    const char* picture;
};

const std::array<Entry, kCount>& entries();

} // namespace AboutCredits
