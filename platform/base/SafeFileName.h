#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A file name made from outside data (a place key, a storm id, a title): letters, digits and
// ". _ - :" stay, every other byte becomes %XX, and "", "." and ".." are encoded whole, so the
// result is always one plain name and different inputs never share one.
std::string safeFileName(std::string_view);

// Whether `path` lies inside `folder` once both are made absolute and normal.
bool isPathInside(const std::filesystem::path& folder, const std::filesystem::path& path);

// The file `name` (made safe first) inside `folder`; nothing if it would leave the folder.
std::optional<std::filesystem::path> safePathInFolder(const std::filesystem::path& folder, std::string_view name);

} // namespace platform
