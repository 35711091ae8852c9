#pragma once

#include <cstdint>
#include <optional>
#include <string>

class NRVImageGallery;

// What an image gallery tells its owner. Every operation is optional.
class NRVImageGalleryDelegate {
public:
    virtual ~NRVImageGalleryDelegate() = default;

    virtual void imageTappedInGalleryWithIndex(NRVImageGallery&, int64_t) { } // imageTappedInGallery:withIndex:
    virtual void currentImageSelectionChangedInGalleryToIndex(
        NRVImageGallery&, int64_t) { } // currentImageSelectionChangedInGallery:toIndex:
    // The page has no picture yet: the owner fetches it and hands it back through
    // updateGalleryImageAtIndex.
    virtual void loadInGalleryAtIndexWithTag(
        NRVImageGallery&, int64_t, const std::optional<std::string>&) { } // loadInGallery:atIndex:withTag:
};
