#include "app/services/NRVMainBundle.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/values/PropertyList.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {

struct Bundle {
    std::mutex lock;
    std::optional<std::filesystem::path> folder;
    std::optional<platform::Value> infoDictionary;
    std::optional<platform::Value> strings;
};

Bundle& bundle()
{
    static Bundle* shared = [] {
        auto* shared = new Bundle;
        platform::SingletonRegistry::shared().addResetHook([shared] {
            std::lock_guard lock(shared->lock);
            shared->folder.reset();
            shared->infoDictionary.reset();
            shared->strings.reset();
        });
        return shared;
    }();
    return *shared;
}

std::filesystem::path folderLocked(const Bundle& shared)
{
    if (shared.folder)
        return *shared.folder;
    // The source tree's resources: app/services/ -> app/resources.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "resources";
}

// A property list holding a dictionary, or an empty dictionary.
platform::Value readDictionary(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return platform::Value::makeDictionary();
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto value = platform::PropertyList::parse(std::string_view(bytes));
    if (!value || !value->isDictionary())
        return platform::Value::makeDictionary();
    return *value;
}

} // namespace

namespace NRVMainBundle {

std::filesystem::path folder()
{
    auto& shared = bundle();
    std::lock_guard lock(shared.lock);
    return folderLocked(shared);
}

void setFolder(std::filesystem::path folder)
{
    auto& shared = bundle();
    std::lock_guard lock(shared.lock);
    shared.folder = std::move(folder);
    shared.infoDictionary.reset();
    shared.strings.reset();
}

platform::Value infoDictionary()
{
    auto& shared = bundle();
    std::lock_guard lock(shared.lock);
    if (!shared.infoDictionary)
        shared.infoDictionary = readDictionary(folderLocked(shared) / "Info.plist");
    return *shared.infoDictionary;
}

std::optional<platform::Value> objectForInfoDictionaryKey(const std::string& key)
{
    auto dictionary = infoDictionary();
    if (auto* value = dictionary.find(std::string_view(key)))
        return *value;
    return std::nullopt;
}

std::optional<std::string> stringForInfoDictionaryKey(const std::string& key)
{
    auto value = objectForInfoDictionaryKey(key);
    return value ? value->stringValue() : std::nullopt;
}

std::string localizedStringForKey(const std::string& key, const std::string& defaultValue)
{
    auto& shared = bundle();
    std::lock_guard lock(shared.lock);
    if (!shared.strings)
        shared.strings = readDictionary(folderLocked(shared) / "en.lproj" / "Localizable.strings");
    if (auto* value = shared.strings->find(std::string_view(key))) {
        if (auto* text = value->string())
            return *text;
    }
    return defaultValue.empty() ? key : defaultValue;
}

} // namespace NRVMainBundle
