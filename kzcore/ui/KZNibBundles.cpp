#include "kzcore/ui/KZNibBundles.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewController.h"

namespace KZNibBundles {

std::filesystem::path mainBundleFolder() { return platform::ViewController::mainBundleFolder(); }

// The resource "KZCore" of type "bundle", the bundle NSBundle(KZ) answers; looked up here without
// its exception, because a missing library bundle is reported by each loader in its own words.
std::optional<std::filesystem::path> libraryBundleFolder()
{
    auto library = platform::Bundle::mainBundle()->pathForResourceOfType("KZCore", "bundle");
    std::error_code error;
    if (!library || !std::filesystem::is_directory(*library, error))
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
