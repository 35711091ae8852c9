#pragma once

#include <compare>
#include <string>

namespace platform {

// A row of a section of a table.
struct IndexPath {
    int section { 0 };
    int row { 0 };

    static IndexPath indexPathForRowInSection(int row, int section)
    {
        return { section, row };
    } // indexPathForRow:inSection:

    auto operator<=>(const IndexPath&) const = default;
};

// "[section, row]".
inline std::string formatDescription(const IndexPath& indexPath)
{
    return "[" + std::to_string(indexPath.section) + ", " + std::to_string(indexPath.row) + "]";
}

} // namespace platform
