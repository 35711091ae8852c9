#pragma once

#include <memory>
#include <string>
#include <vector>

class CachedImage;

// A listener of the image-set cache, always told on the main thread. Every operation is optional.
class ImageCacheListener {
public:
    virtual ~ImageCacheListener() = default;
    // The set's pictures on disk, highest sort order first.
    virtual void imageSetRetrieved(const std::vector<std::shared_ptr<CachedImage>>&) { } // imageSetRetrieved:
    // One picture of the set arrived; `imageSetUpdated` follows.
    virtual void imageRetrievedInSet(const std::shared_ptr<CachedImage>&, const std::string&) {
    } // imageRetrieved:inSet:
    virtual void imageSetUpdated(const std::string&) { } // imageSetUpdated:
    // The answer to `ImageCache::cachedImageForURLDelegate`.
    virtual void imageRetrievedForURL(const std::shared_ptr<CachedImage>&) { } // imageRetrievedForURL:
};
