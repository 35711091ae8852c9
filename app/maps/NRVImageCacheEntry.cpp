#include "app/maps/NRVImageCacheEntry.h"

#include "platform/graphics/Image.h"

#include <atomic>

// Drawing threads of every overlay take values at once.
static std::atomic<uint32_t> s_counter { 0 };

NRVImageCacheEntry::NRVImageCacheEntry(std::shared_ptr<platform::Image> image, std::string key)
    : m_image(std::move(image))
    , m_key(std::move(key))
    , m_counter(++s_counter)
{
}

uint32_t NRVImageCacheEntry::currentCounter() { return s_counter.load(); }
