#pragma once

#include "kzcore/ui/KZView.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class Image;
class ImageView;
}

// Which corner the tap area is anchored to; one horizontal and one vertical bit make a corner.
enum KZClickAreaCorner : int32_t {
    KZClickAreaCornerLeft = 1,
    KZClickAreaCornerRight = 2,
    KZClickAreaCornerTop = 4,
    KZClickAreaCornerBottom = 8,
};

// A full-size picture that changes with a cross-fade, with one rectangular tap area anchored to a
// corner. A tap on the area calls the closure while the area is enabled.
class KZClickableBackground : public KZView {
    PLATFORM_OBJECT(KZClickableBackground, KZView)
public:
    static constexpr double kCrossFadeDuration = 0.3;

    using ClickAreaCallback = std::function<void()>;

    KZClickableBackground();
    explicit KZClickableBackground(const platform::Rect& frame); // initWithFrame:

    // Shows a new picture, faded in over the old one when asked (never the first), then rebuilds
    // the tap area so it lies above the pictures.
    void changeBackgroundWithAnimation(std::shared_ptr<platform::Image>, bool animated); // changeBackground:withAnimation:

    int32_t clickAreaCorner() const { return m_clickAreaCorner; }
    void setClickAreaCorner(int32_t);
    platform::Size clickAreaSize() const { return m_clickAreaSize; }
    void setClickAreaSize(platform::Size);
    platform::Point clickAreaOffset() const { return m_clickAreaOffset; }
    void setClickAreaOffset(platform::Point);
    // Shows at the next rebuild of the area.
    bool clickAreaVisible() const { return m_clickAreaVisible; }
    void setClickAreaVisible(bool visible) { m_clickAreaVisible = visible; }
    bool clickAreaEnabled() const { return m_clickAreaEnabled; }
    void setClickAreaEnabled(bool enabled) { m_clickAreaEnabled = enabled; }
    const ClickAreaCallback& clickAreaCallback() const { return m_clickAreaCallback; }
    void setClickAreaCallback(ClickAreaCallback callback) { m_clickAreaCallback = std::move(callback); }

    // The action of the tap area's recognizer.
    virtual void areaTapped();

    const std::shared_ptr<platform::ImageView>& imageViewTop() const { return m_imageViewTop; }
    const std::shared_ptr<platform::ImageView>& imageViewBottom() const { return m_imageViewBottom; }
    const std::shared_ptr<platform::View>& tapView() const { return m_tapView; }

protected:
    virtual void baseInitialization();
    void setupControlView();
    void swapImageWithAnimation(std::shared_ptr<platform::Image>, bool animated); // swapImage:withAnimation:
    void buildTapView();
    void clearTapView();

private:
    std::shared_ptr<platform::ImageView> m_imageViewTop;
    std::shared_ptr<platform::ImageView> m_imageViewBottom;
    std::shared_ptr<platform::View> m_tapView;
    // A rebuild removes the old area while holding it, so the same thread takes it twice.
    std::recursive_mutex m_tapViewSyncObj;
    ClickAreaCallback m_clickAreaCallback;
    int32_t m_clickAreaCorner { 0 };
    platform::Point m_clickAreaOffset;
    platform::Size m_clickAreaSize;
    bool m_clickAreaVisible { false };
    bool m_clickAreaEnabled { false };
};
