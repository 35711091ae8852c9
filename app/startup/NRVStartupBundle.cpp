#include "app/startup/NRVStartupBundle.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/PropertyList.h"

#include <system_error>

namespace {

constexpr const char* kCoreBundleName = "KZCore.bundle";

platform::Value replacingAuthority(const platform::Value& value, const std::string& authority)
{
    if (auto* text = value.string()) {
        std::string replaced = *text;
        std::string placeholder = NRVStartupBundle::kSampleServerAuthority;
        for (size_t at = replaced.find(placeholder); at != std::string::npos;
             at = replaced.find(placeholder, at + authority.size()))
            replaced.replace(at, placeholder.size(), authority);
        return platform::Value(std::move(replaced));
    }
    if (auto* array = value.array()) {
        platform::Value::Array elements;
        for (auto& element : *array)
            elements.push_back(replacingAuthority(element, authority));
        return platform::Value(std::move(elements));
    }
    if (auto* dictionary = value.dictionary()) {
        platform::Value::Dictionary entries;
        for (auto& [key, element] : *dictionary)
            entries.set(key, replacingAuthority(element, authority));
        return platform::Value(std::move(entries));
    }
    return value;
}

} // namespace

namespace NRVStartupBundle {

platform::Value infoDictionaryWithServerAuthority(const platform::Value& info, const std::string& authority)
{
    return replacingAuthority(info, authority);
}

platform::Value infoDictionaryWithOverrides(const platform::Value& info, const platform::Value& overrides)
{
    platform::Value changed = info;
    auto* entries = changed.mutableDictionary();
    if (!entries || !overrides.dictionary())
        return changed;
    for (auto& [key, value] : *overrides.dictionary())
        entries->set(key, value);
    return changed;
}

Sources Sources::inSourceTree(const std::filesystem::path& sourceRoot)
{
    return { sourceRoot / "app" / "resources", sourceRoot / "kzcore" / "resources" / kCoreBundleName };
}

// Resources other than the Info.plist that name the sample servers' placeholder authority.
constexpr const char* kStormDeskImagesFileName = "StormDeskImages.plist";

// A property list among the copied resources, rewritten to name `authority`; a missing one is left alone.
static std::optional<std::string> rewriteResourceAuthority(const std::filesystem::path& path, const std::string& authority)
{
    auto fileManager = platform::FileManager::defaultManager();
    auto bytes = fileManager->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    std::string description;
    auto list = platform::PropertyList::parse(*bytes, &description);
    auto rewritten = list ? platform::PropertyList::write(infoDictionaryWithServerAuthority(*list, authority),
                                platform::PropertyList::Format::XML, &description)
                          : std::nullopt;
    platform::FileError fileError;
    if (!rewritten)
        return "could not rewrite " + path.filename().string() + ": " + description;
    if (!fileManager->writeDataToPathAtomically(*rewritten, path, true, &fileError))
        return fileError.description;
    return std::nullopt;
}

bool isSecretInfoKey(const std::string& key)
{
    auto lowered = platform::lowercaseString(key);
    for (const char* word : { "key", "secret", "token", "password" }) {
        if (lowered.find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<std::string> makeBundle(const std::filesystem::path& destination, const Sources& sources,
    const std::optional<std::string>& serverAuthority, const platform::Value& overrides)
{
    auto& source = sources.applicationResources;
    auto resources = platform::Bundle::bundleWithPath(source);
    platform::Value info = resources ? platform::Value(resources->infoDictionary()) : platform::Value();
    if (!info.dictionary() || info.dictionary()->isEmpty())
        return "the application's resources at " + source.string() + " have no Info.plist";

    auto fileManager = platform::FileManager::defaultManager();
    platform::FileError fileError;
    if (fileManager->fileExistsAtPath(destination) && !fileManager->removeItemAtPath(destination, &fileError))
        return fileError.description;
    std::error_code error;
    std::filesystem::create_directories(destination.parent_path(), error);
    std::filesystem::copy(source, destination, std::filesystem::copy_options::recursive, error);
    if (!error && !std::filesystem::exists(destination / kCoreBundleName))
        std::filesystem::copy(
            sources.coreBundle, destination / kCoreBundleName, std::filesystem::copy_options::recursive, error);
    if (error)
        return "could not copy the application's resources to " + destination.string() + ": " + error.message();

    if (serverAuthority)
        info = infoDictionaryWithServerAuthority(info, *serverAuthority);
    platform::Value::Dictionary written;
    platform::Value::Dictionary secrets;
    if (auto* entries = overrides.dictionary()) {
        for (auto& [key, value] : *entries) {
            auto* name = key.string();
            (name && isSecretInfoKey(*name) ? secrets : written).set(key, value);
        }
    }
    info = infoDictionaryWithOverrides(info, platform::Value(std::move(written)));
    platform::Bundle::setInfoDictionaryOverridesForPath(destination, std::move(secrets));
    std::string description;
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML, &description);
    if (!bytes)
        return "could not write the Info.plist: " + description;
    if (!fileManager->writeDataToPathAtomically(*bytes, destination / "Info.plist", true, &fileError))
        return fileError.description;
    if (serverAuthority) {
        if (auto failure = rewriteResourceAuthority(destination / kStormDeskImagesFileName, *serverAuthority))
            return failure;
    }
    return std::nullopt;
}

} // namespace NRVStartupBundle
