/*
 * Shows a caption on the left and a rounded bar on the right, where a yellow-to-purple run grows
 * or shrinks over a dark track. The run is laid out once at full length inside a clipping view,
 * and animation changes only the width of that view. Bars should come from create, because the
 * constructor builds the parts without attaching them.
 */
#include "app/features/inseason/AnimateBarView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Rect;

namespace {

// The platform's yellow and purple.
const Color kRunStart = Color(1, 1, 0, 1);
const Color kRunEnd = Color(0.5, 0, 0.5, 1);
const Color kTrackColor = Color::fromBytes(55, 55, 55);
const Color kCaptionColor = Color::fromBytes(192, 228, 255);
// The caption shrinks down to this point size.
constexpr double kSmallestCaptionSize = 6;

} // namespace

BarView::BarView()
    : BarView(Rect())
{
}

BarView::BarView(const Rect& frame)
    : platform::View(frame)
{
    // A clear background lets whatever lies behind show at the corners outside the rounded shape.
    setBackgroundColor(Color::clearColor());
}

void BarView::drawRect(platform::BitmapContext& context, const Rect&)
{
    auto size = bounds().size;
    Rect rounded(0, 0, size.width, size.height);
    // Half the height as radius makes both ends semicircles.
    double radius = size.height / 2;
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(rounded, radius);
    if (m_barType == 1) {
        context.setFillColor(kRunStart);
        context.fillPath();
        context.beginPath();
        context.addRoundedRect(rounded, radius);
        // Confines the gradient to the rounded shape; restoring the state at the end lifts the
        // clip again.
        context.clip();
        context.drawLinearGradient({ kRunStart, kRunEnd }, { 0, 1 }, platform::Point { 0, size.height / 2 },
            platform::Point { size.width, size.height / 2 });
    } else {
        context.setFillColor(kTrackColor);
        context.fillPath();
    }
    context.restoreGState();
}

AnimateBarView::AnimateBarView()
    : AnimateBarView(Rect(), 0, 0, 0)
{
}

// A zero length share or font size selects the default, while a zero inset is taken literally.
// With a 200 by 20 frame, a share of 0.6 and an inset of 2, the caption gets 80 points and the
// track starts at x 80, y 3 and measures 120 by 15.
AnimateBarView::AnimateBarView(const Rect& frame, double barLengthPercent, double barInset, double fontSize)
    : platform::View(frame)
    , m_barLengthPercent(barLengthPercent == 0 ? kDefaultBarLengthPercent : barLengthPercent)
    , m_barInset(barInset)
    , m_fontSize(fontSize == 0 ? kDefaultFontSize : fontSize)
{
    double width = frame.size.width;
    double height = frame.size.height;
    double p = m_barLengthPercent;

    m_label = std::make_shared<platform::Label>(Rect(0, 0, width * (1 - p), height));
    m_label->setAdjustsFontSizeToFitWidth(true);
    // The factor is relative to the font size: at 12 points it is 0.5, which stops the shrinking
    // at 6.
    m_label->setMinimumScaleFactor(kSmallestCaptionSize / m_fontSize);
    m_label->setBaselineAdjustment(platform::BaselineAdjustment::AlignBaselines);
    m_label->setFont(platform::Font::boldSystemFontOfSize(m_fontSize));
    m_label->setTextColor(kCaptionColor);
    m_label->setTextAlignment(platform::TextAlignment::Left);
    m_label->setBackgroundColor(Color::clearColor());

    Rect track(width * (1 - p), m_barInset + 1, width * p, height - 1 - 2 * m_barInset);
    m_backgroundView = std::make_shared<BarView>(track);
    m_backgroundView->setBarType(0);

    m_gradientView = std::make_shared<platform::View>(track);
    m_gradientView->setBackgroundColor(Color::clearColor());
    // The run must keep its full width while the clip narrows, so that the gradient is uncovered
    // and not squeezed.
    m_gradientView->setAutoresizesSubviews(false);
    m_gradientView->setClipsToBounds(true);
    auto run = std::make_shared<BarView>(Rect(0, 0, track.size.width, track.size.height));
    run->setBarType(1);
    m_gradientView->addSubview(run);

    // Equals the track's width and is the full length that animated fractions refer to.
    m_barLength = width * p;
}

std::shared_ptr<AnimateBarView> AnimateBarView::create(
    const Rect& frame, double barLengthPercent, double barInset, double fontSize)
{
    auto bar = std::make_shared<AnimateBarView>(frame, barLengthPercent, barInset, fontSize);
    bar->addSubview(bar->m_label);
    // The track goes in before the clipping view, so the run is drawn on top of it.
    bar->addSubview(bar->m_backgroundView);
    bar->addSubview(bar->m_gradientView);
    return bar;
}

void AnimateBarView::setText(std::string text)
{
    m_text = std::move(text);
    m_label->setText(m_text);
}

void AnimateBarView::setFontSize(double size)
{
    m_fontSize = size;
    m_label->setFont(platform::Font::boldSystemFontOfSize(size));
}

// Takes a fraction despite its name: 0.25 of a 120-point bar gives a clip 30 points wide, and 1
// uncovers the whole run. The left edge stays put.
void AnimateBarView::animateGradientViewToPercent(double fraction)
{
    // The block may run after the bar is gone from its page; it holds only the clipping view.
    auto clip = m_gradientView;
    double width = fraction * m_barLength;
    platform::View::animateWithDurationAnimations(kAnimationDuration, [clip, width] {
        auto frame = clip->frame();
        frame.size.width = width;
        clip->setFrame(frame);
    });
}
