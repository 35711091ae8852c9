#pragma once

#include "platform/net/URL.h"

#include <cstdint>
#include <memory>

namespace platform {

class Image;
class ImageView;

// Fills an image view with a picture fetched by address, showing a placeholder meanwhile.
//
// The fetch goes through the shared HTTP client; the answer is checked (a 2xx status, at most
// kMaximumImageBytes, a PNG or JPEG header of a size the view can use: its own size in pixels,
// four times over, at least 256 a side) and decoded on a global queue, and the picture is set on
// the main thread. Only the latest load of a view may set its picture: a new load or a cancel makes
// every earlier answer for that view stale. The fetch holds the view weakly, so it never keeps a
// dismissed screen's view alive. Main thread only.
class ImageViewLoader {
public:
    static constexpr uint64_t kMaximumImageBytes = 4 * 1024 * 1024;

    // Shows `placeholder` at once (nothing clears the view) and starts the fetch. An address that
    // is not http or https is not fetched: the placeholder stays.
    static void setImageWithURLPlaceholderImage(const std::shared_ptr<ImageView>&, const URL&,
        std::shared_ptr<Image> placeholder); // setImageWithURL:placeholderImage:
    static void setImageWithURL(const std::shared_ptr<ImageView>& view, const URL& url) // setImageWithURL:
    {
        setImageWithURLPlaceholderImage(view, url, nullptr);
    }
    // Stops the view's running fetch, if any; the view keeps what it shows.
    static void cancelImageLoad(const ImageView&);
    // Whether a fetch for the view is still on its way.
    static bool isLoading(const ImageView&);
};

} // namespace platform
