#pragma once

// The library's real bundle inside a main bundle of the test's sandbox, for the video player's
// tests: layouts and pictures come from the source tree's "KZCore.bundle".

#include "platform/foundation/Bundle.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ViewController.h"

#include <filesystem>

struct KZVideoTestBundle {
    std::filesystem::path main;
    std::filesystem::path library;

    explicit KZVideoTestBundle(const platform::TestEnvironment& env)
        : main(env.sandbox() / "Video.app")
        , library(main / "KZCore.bundle")
    {
        std::filesystem::create_directories(main);
        std::filesystem::create_directory_symlink(
            std::filesystem::path(NRV_SOURCE_DIR) / "kzcore" / "resources" / "KZCore.bundle", library);
        platform::Bundle::setMainBundlePath(main);
        platform::ViewController::setMainBundleFolder(main);
        platform::MainBundleImageProvider::install();
    }
};
