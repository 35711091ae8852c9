#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class Image;
}

// Told when an image downloader has its picture. The one operation is optional.
class NRVImageDownloaderDelegate {
public:
    virtual ~NRVImageDownloaderDelegate() = default;
    virtual void imageDidLoadWithKey(const std::shared_ptr<platform::Image>&, int64_t) { } // imageDidLoad:withKey:
};
