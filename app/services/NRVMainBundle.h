#pragma once

#include "platform/values/Value.h"

#include <filesystem>
#include <optional>
#include <string>

// The application's main bundle as the services read it: the platform's main bundle, which is the
// source tree's app/resources until the program (or a test) names another folder.
namespace NRVMainBundle {

std::filesystem::path folder();
// The program sets the installed folder; tests may point at a small bundle of their own. It is the
// platform's main-bundle setting, reset with the singletons.
void setFolder(std::filesystem::path);

// The whole Info.plist dictionary (an empty one when the file is missing or unreadable).
platform::Value infoDictionary();
// Nothing for a missing key.
std::optional<platform::Value> objectForInfoDictionaryKey(const std::string& key);
std::optional<std::string> stringForInfoDictionaryKey(const std::string& key);

// The text of the key in the default string table ("Localizable"); a missing key gives the default
// when there is one, else the key itself.
std::string localizedStringForKey(const std::string& key, const std::string& defaultValue = {});

} // namespace NRVMainBundle
