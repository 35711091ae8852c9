#pragma once

// For tests of the downloaded-file services: a main bundle in the test's sandbox holding an
// Info.plist and the first copies the test puts there.

#include "app/services/NRVMainBundle.h"
#include "platform/values/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace NRVRemoteServiceTestBundle {

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// `addresses` maps an Info.plist key to its array of server addresses; `resources` maps file
// names to their text. Answers the bundle's folder, which becomes the main bundle.
inline std::filesystem::path install(const std::filesystem::path& sandbox, const std::string& version,
    const std::map<std::string, std::vector<std::string>>& addresses,
    const std::map<std::string, std::string>& resources)
{
    auto folder = sandbox / "Norvane.app";
    std::filesystem::create_directories(folder);
    platform::Value::Dictionary info;
    info.set("CFBundleIdentifier", "com.norvane.tests");
    info.set("CFBundleShortVersionString", version);
    for (auto& [key, list] : addresses) {
        platform::Value::Array array;
        for (auto& address : list)
            array.push_back(platform::Value(address));
        info.set(key, platform::Value(array));
    }
    auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
    writeFile(folder / "Info.plist", std::string(bytes->begin(), bytes->end()));
    for (auto& [name, text] : resources)
        writeFile(folder / name, text);
    NRVMainBundle::setFolder(folder);
    return folder;
}

} // namespace NRVRemoteServiceTestBundle
