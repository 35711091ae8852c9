#pragma once

#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Image;
}

// One decoded picture of a tile overlay's cache. Every entry of the process takes the next value
// of one counter, so the newest entries of all overlays can be told apart.
class NRVImageCacheEntry : public platform::Object {
    PLATFORM_OBJECT(NRVImageCacheEntry, platform::Object)
public:
    NRVImageCacheEntry(std::shared_ptr<platform::Image>, std::string key);

    const std::shared_ptr<platform::Image>& image() const { return m_image; }
    const std::string& key() const { return m_key; }
    uint32_t counter() const { return m_counter; }

    // The last value handed out; 0 before the first entry.
    static uint32_t currentCounter();

private:
    std::shared_ptr<platform::Image> m_image;
    std::string m_key;
    uint32_t m_counter;
};
