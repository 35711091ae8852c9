#pragma once

// The library's real bundle inside a main bundle of the test's sandbox, for the video player's
// tests: layouts and pictures come from the source tree's "KZCore.bundle".

#include "platform/foundation/Bundle.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ViewController.h"

#include <filesystem>

// The sample clip of the ad-insertion service: its address, the VMAP request the player makes for
// it, and the stitched stream the served pre-roll document names.
namespace KZVideoSampleClip {
inline constexpr const char* kClip = "http://127.0.0.1:8080/od/auto/norvane/sample-clip.m3u8";
inline constexpr const char* kVMAPPath = "/ads/vmap/adaptive/m3u8/norvane/sample-clip.m3u8";
inline constexpr const char* kStreamPath = "/stream/sample-clip/master.m3u8";
// 15 s of ad, then 60 s of content.
inline constexpr const char* kStream
    = "#EXTM3U\n#EXTINF:15,Ad\nad-1.ts\n#EXTINF:60,Sample clip\nclip-1.ts\n#EXT-X-ENDLIST\n";
} // namespace KZVideoSampleClip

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
