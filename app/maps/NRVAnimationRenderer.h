#pragma once

#include "platform/ui/View.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {
class Image;
}

// The view in which the radar loop shows its frames. It turns the tiles of one frame into the
// frame's native form and shows a frame in that form; the base stitches and crops, its subclasses
// choose the form. A new renderer is hidden and takes no touches.
class NRVAnimationRenderer : public platform::View {
    PLATFORM_OBJECT(NRVAnimationRenderer, platform::View)
public:
    // A frame's tiles in tiling order: PNG bytes, or nothing for a tile without them.
    using FrameData = std::vector<std::optional<platform::Value::Data>>;
    // A frame's native form: nothing, a picture or a frame number.
    using NativeFrame = std::variant<std::monostate, std::shared_ptr<platform::Image>, unsigned>;
    // A point of two floats.
    struct Offset {
        float x { 0 };
        float y { 0 };
        bool operator==(const Offset&) const = default;
    };

    NRVAnimationRenderer();
    explicit NRVAnimationRenderer(const platform::Rect& frame);

    // Abstract in the base: raise the abstract-class exception.
    virtual NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(const FrameData&,
        unsigned rowsPerFrame, float zoomScale, Offset,
        unsigned frameNumber); // nativeDataFromFrameData:rowsPerFrame:zoomScale:offset:frameNumber:
    virtual void displayNativeFrame(const NativeFrame&); // displayNativeFrame:

    // The tiles stitched row by row and cropped to the renderer's size in tile pixels from the
    // offset's corner. No tiles or no rows give nothing; bytes that are no picture leave their square
    // transparent.
    std::shared_ptr<platform::Image> imageFromFrameDataRowsPerFrameZoomScaleOffset(const FrameData&,
        unsigned rowsPerFrame, float zoomScale, Offset) const; // imageFromFrameData:rowsPerFrame:zoomScale:offset:

    static int zoomScaleToZoomLevel(float zoomScale); // zoomScaleToZoomLevel:
    // Tile pixels per screen point at the scale.
    static float imageScaleforZoomScale(float zoomScale); // imageScaleforZoomScale:
    // An offset in map points as tile pixels.
    static Offset adjustOffsetForZoomsale(Offset, float zoomScale); // adjustOffset:forZoomsale:

    float overlayAlpha() const { return m_overlayAlpha; }
    virtual void setOverlayAlpha(float alpha) { m_overlayAlpha = alpha; }

protected:
    // A picture as a native frame; nothing stays nothing.
    static NativeFrame pictureFrame(std::shared_ptr<platform::Image> image)
    {
        if (!image)
            return std::monostate {};
        return image;
    }

private:
    float m_overlayAlpha { 0 };
};
