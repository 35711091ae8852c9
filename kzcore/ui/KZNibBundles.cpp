#include "kzcore/ui/KZNibBundles.h"

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewController.h"

namespace KZNibBundles {

std::filesystem::path mainBundleFolder() { return platform::ViewController::mainBundleFolder(); }

std::optional<std::filesystem::path> libraryBundleFolder()
{
    auto main = mainBundleFolder();
    if (main.empty())
        return std::nullopt;
    auto library = main / "KZCore.bundle";
    std::error_code error;
    if (!std::filesystem::is_directory(library, error))
        return std::nullopt;
    return library;
}

bool hasLayout(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code error;
    return !folder.empty()
        && std::filesystem::is_regular_file(folder / platform::LayoutLoader::fileNameForLayout(name), error);
}

} // namespace KZNibBundles
