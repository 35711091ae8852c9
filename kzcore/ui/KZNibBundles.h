#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the library's screens and views find their layouts: the application's main bundle and
// the library's own "KZCore.bundle" inside it.
namespace KZNibBundles {

std::filesystem::path mainBundleFolder();
// Nothing when the main bundle holds no "KZCore.bundle".
std::optional<std::filesystem::path> libraryBundleFolder();
bool hasLayout(const std::filesystem::path& folder, const std::string& name);

} // namespace KZNibBundles
