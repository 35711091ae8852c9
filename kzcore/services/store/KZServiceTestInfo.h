#pragma once

// For tests of services that reach a server: the test main bundle of `KZServiceTestBundle` with
// each service's server addresses added to its Info.plist, under the service's class name.

#include "kzcore/services/KZServiceTestBundle.h"

#include <map>

namespace KZServiceTestInfo {

inline std::filesystem::path installWithAddresses(const std::filesystem::path& sandbox, const std::string& version,
    const std::map<std::string, std::string>& addressByService, bool withShippedResources = false,
    const platform::Value::Dictionary& moreInfo = {})
{
    auto folder = KZServiceTestBundle::install(sandbox, version);
    if (withShippedResources) {
        // From the source folder the build names, so the tests run from any working folder.
        std::filesystem::copy(std::filesystem::path(NRV_SOURCE_DIR) / "kzcore" / "resources" / "KZCore.bundle",
            folder / "KZCore.bundle",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    platform::Value::Dictionary info;
    info.set("CFBundleIdentifier", "com.norvane.tests");
    info.set("CFBundleShortVersionString", version);
    for (auto& [service, address] : addressByService)
        info.set(service, platform::Value::makeArray({ platform::Value(address) }));
    for (auto& [key, value] : moreInfo)
        info.set(key, value);
    auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
    std::ofstream(folder / "Info.plist", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    platform::Bundle::setMainBundlePath(folder);
    return folder;
}

} // namespace KZServiceTestInfo
