/*
 * Shows a background image that can cross-fade to the next one, with an optional tappable area
 * placed at a corner. Two stacked image layers do the fade: the lower holds the current image, the
 * upper the outgoing one. Changes to the area's corner, size or offset rebuild the tap view, whose
 * recognizer reaches the callback through the action registered under "areaTapped".
 */
#include "kzcore/ads/KZClickableBackground.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

KZClickableBackground::KZClickableBackground()
{
    baseInitialization();
}

KZClickableBackground::KZClickableBackground(const platform::Rect& frame)
    : KZView(frame)
{
    baseInitialization();
}

void KZClickableBackground::baseInitialization()
{
    m_clickAreaCorner = 0;
    m_clickAreaVisible = false;
    // The name must equal the one given to the recognizer in `buildTapView`.
    registerAction("areaTapped", [this](const std::shared_ptr<platform::Object>&) { areaTapped(); });
}

void KZClickableBackground::changeBackgroundWithAnimation(std::shared_ptr<platform::Image> image, bool animated)
{
    // The layers must exist before the swap uses them, and the tap view is rebuilt last so that it
    // is added after the image layers.
    setupControlView();
    swapImageWithAnimation(std::move(image), animated);
    buildTapView();
}

void KZClickableBackground::setupControlView()
{
    auto makeLayer = [this] {
        auto layer = std::make_shared<platform::ImageView>(bounds());
        layer->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        addSubview(layer);
        return layer;
    };
    // The bottom layer is added first, so the top one lies over it.
    if (!m_imageViewBottom)
        m_imageViewBottom = makeLayer();
    if (!m_imageViewTop)
        m_imageViewTop = makeLayer();
}

void KZClickableBackground::swapImageWithAnimation(std::shared_ptr<platform::Image> image, bool animated)
{
    // Without a current image there is nothing to fade from, so the new one is set at once.
    if (!animated || !m_imageViewBottom->image()) {
        m_imageViewBottom->setImage(std::move(image));
        m_imageViewTop->setAlpha(0);
        return;
    }
    // The old image moves to the top layer before the bottom one is overwritten; the fade then
    // uncovers the new image.
    m_imageViewTop->setImage(m_imageViewBottom->image());
    m_imageViewTop->setAlpha(1.0);
    m_imageViewBottom->setImage(std::move(image));
    auto top = m_imageViewTop;
    platform::View::animateWithDurationAnimations(kCrossFadeDuration, [&top] { top->setAlpha(0); });
}

void KZClickableBackground::setClickAreaCorner(int32_t corner)
{
    m_clickAreaCorner = corner;
    buildTapView();
}

void KZClickableBackground::setClickAreaSize(platform::Size size)
{
    m_clickAreaSize = size;
    buildTapView();
}

void KZClickableBackground::setClickAreaOffset(platform::Point offset)
{
    m_clickAreaOffset = offset;
    buildTapView();
}

void KZClickableBackground::buildTapView()
{
    // `clearTapView` takes this lock again on the same thread, so the mutex must be recursive.
    std::lock_guard guard(m_tapViewSyncObj);
    if (!m_clickAreaCorner)
        return;
    if (m_clickAreaSize.width == 0 && m_clickAreaSize.height == 0)
        return;
    clearTapView();

    auto area = bounds();
    platform::Point origin;
    // The corner is a set of bits, one per edge; if opposite edges are both set, bottom and right
    // win as they come later. Right in a width of 320, with size 50 and offset 10, gives x = 260.
    if (m_clickAreaCorner & KZClickAreaCornerTop)
        origin.y = m_clickAreaOffset.y;
    if (m_clickAreaCorner & KZClickAreaCornerBottom)
        origin.y = area.size.height - m_clickAreaSize.height - m_clickAreaOffset.y;
    if (m_clickAreaCorner & KZClickAreaCornerLeft)
        origin.x = m_clickAreaOffset.x;
    if (m_clickAreaCorner & KZClickAreaCornerRight)
        origin.x = area.size.width - m_clickAreaSize.width - m_clickAreaOffset.x;

    auto recognizer = std::make_shared<platform::TapGestureRecognizer>();
    // `weak_from_this` is empty until a shared pointer owns this view, so the tap view cannot be
    // built from a constructor.
    recognizer->addTargetAction(weak_from_this(), "areaTapped");
    m_tapView = std::make_shared<platform::View>(platform::Rect(origin, m_clickAreaSize));
    m_tapView->addGestureRecognizer(recognizer);
    if (m_clickAreaVisible)
        m_tapView->setBackgroundColor(platform::Color::colorWithRedGreenBlueAlpha(0.5, 0.5, 0.5, 0.3));
    addSubview(m_tapView);
}

void KZClickableBackground::clearTapView()
{
    std::lock_guard guard(m_tapViewSyncObj);
    if (!m_tapView)
        return;
    m_tapView->removeFromSuperview();
    m_tapView = nullptr;
}

void KZClickableBackground::areaTapped()
{
    // A disabled area keeps its tap view; the tap is just not passed on.
    if (m_clickAreaCallback && m_clickAreaEnabled)
        m_clickAreaCallback();
}
