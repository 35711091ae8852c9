/*
 * Gives the services read access to the application's bundle. Each reader asks one local helper
 * for the bundle, and the helper sets the source tree's resources as the folder when no path is
 * set yet, so reading needs no set-up call first.
 */
#include "app/services/NRVMainBundle.h"

#include "platform/foundation/Bundle.h"

namespace {

// The platform's main bundle, or the source tree's resources while the program or a test has named
// none.
std::shared_ptr<platform::Bundle> mainBundle()
{
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle->bundlePath().empty())
        return bundle;
    platform::Bundle::setMainBundlePath(NRV_APP_RESOURCES_DIR);
    // Asked for again, because `bundle` was fetched before the path was set.
    return platform::Bundle::mainBundle();
}

} // namespace

namespace NRVMainBundle {

std::filesystem::path folder() { return mainBundle()->bundlePath(); }

void setFolder(std::filesystem::path folder) { platform::Bundle::setMainBundlePath(folder); }

platform::Value infoDictionary() { return platform::Value(mainBundle()->infoDictionary()); }

std::optional<platform::Value> objectForInfoDictionaryKey(const std::string& key)
{
    // Held in a variable so that the bundle outlives the reference taken from it.
    auto bundle = mainBundle();
    const platform::Value& value = bundle->objectForInfoDictionaryKey(key);
    if (value.isNull())
        return std::nullopt;
    return value;
}

std::optional<std::string> stringForInfoDictionaryKey(const std::string& key)
{
    auto value = objectForInfoDictionaryKey(key);
    return value ? value->stringValue() : std::nullopt;
}

std::string localizedStringForKey(const std::string& key, const std::string& defaultValue)
{
    return mainBundle()->localizedStringForKeyValueTable(key, defaultValue);
}

} // namespace NRVMainBundle
