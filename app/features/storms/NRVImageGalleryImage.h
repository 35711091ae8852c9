#pragma once

#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}

// One page of an image gallery: a picture (absent while it is not loaded or failed) and its title.
class NRVImageGalleryImage : public platform::Object {
    PLATFORM_OBJECT(NRVImageGalleryImage, platform::Object)
public:
    NRVImageGalleryImage() = default;
    NRVImageGalleryImage(std::shared_ptr<platform::Image> image, std::optional<std::string> title) // initWithImage:andTitle:
        : m_image(std::move(image))
        , m_title(std::move(title))
    {
    }

    // A picture with no pixels counts as none.
    std::shared_ptr<platform::Image> image() const;
    void setImage(std::shared_ptr<platform::Image> image) { m_image = std::move(image); }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }

private:
    std::shared_ptr<platform::Image> m_image;
    std::optional<std::string> m_title;
};
