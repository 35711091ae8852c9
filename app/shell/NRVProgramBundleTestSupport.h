#pragma once

// For screen tests that draw with the program's own pictures: the application's resources, the
// library's bundle and the artwork drawn at build time, installed as the program installs them, and
// the sample places the program's data service answers with.

#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/ui/ViewController.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace nrv_test {

// Links the resources, the library's bundle and the drawn artwork into `sandbox`/Norvane.app and
// makes it the main bundle whose pictures `Image::imageNamed` answers.
inline void installProgramBundle(const std::filesystem::path& sandbox)
{
    auto main = sandbox / "Norvane.app";
    std::filesystem::create_directories(main);
    for (const auto& entry : std::filesystem::directory_iterator(NRV_APP_RESOURCES_DIR))
        std::filesystem::create_symlink(entry.path(), main / entry.path().filename());
    std::filesystem::create_directory_symlink(NRV_KZCORE_RESOURCES_DIR, main / "KZCore.bundle");
    auto artwork = NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR).generatedArtwork;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(artwork, error)) {
        auto name = entry.path().filename();
        if (!name.string().starts_with('.') && !std::filesystem::exists(main / name))
            std::filesystem::create_symlink(entry.path(), main / name);
    }
    platform::Bundle::setMainBundlePath(main);
    platform::ViewController::setMainBundleFolder(main);
    platform::MainBundleImageProvider::install();
}

// A place of the sample data service by its key, as the service answers it.
inline std::shared_ptr<NRVLocation> samplePlace(const std::string& key)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/" + key + ".json");
    std::stringstream text;
    text << file.rdbuf();
    return NRVModelFactory::sharedInstance()->modelUsingJSON(text.str());
}

} // namespace nrv_test
