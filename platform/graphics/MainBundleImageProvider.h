#pragma once

namespace platform {

// Where `Image::imageNamed` finds pictures in the program: the main bundle, then the core
// library's bundle inside it ("KZCore.bundle"), choosing the "@2x" file on a screen of scale 2.
// Each picture is decoded once and kept by name, so the same name answers the same picture until
// the singletons are reset. The program installs it at start and test fixtures do the same.
class MainBundleImageProvider {
public:
    static constexpr const char* kLibraryBundleName = "KZCore.bundle";

    // Makes this provider the one `Image::imageNamed` asks, with an empty cache.
    static void install();
};

} // namespace platform
