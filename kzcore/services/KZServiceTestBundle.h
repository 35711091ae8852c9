#pragma once

// For tests of the core library's services: a main bundle in the test's sandbox with an Info.plist
// and, when asked, the core library's own resource bundle copied in.

#include "platform/foundation/Bundle.h"
#include "platform/values/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace KZServiceTestBundle {

inline std::filesystem::path shippedKZCoreBundle()
{
    return std::filesystem::path(NRV_SOURCE_DIR) / "kzcore" / "resources" / "KZCore.bundle";
}

// Answers the main bundle's folder; its "KZCore.bundle" is empty unless `withShippedResources`.
inline std::filesystem::path install(
    const std::filesystem::path& sandbox, const std::optional<std::string>& version, bool withShippedResources = false)
{
    auto folder = sandbox / "Norvane.app";
    std::filesystem::create_directories(folder / "KZCore.bundle");
    platform::Value::Dictionary info;
    info.set("CFBundleIdentifier", "com.norvane.tests");
    if (version)
        info.set("CFBundleShortVersionString", *version);
    auto bytes = platform::PropertyList::write(platform::Value(info), platform::PropertyList::Format::XML);
    std::ofstream(folder / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (withShippedResources) {
        std::filesystem::copy(shippedKZCoreBundle(), folder / "KZCore.bundle",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    platform::Bundle::setMainBundlePath(folder);
    return folder;
}

} // namespace KZServiceTestBundle
