#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class Label;
}

// Draws one part of a level bar: type 1 the rounded yellow-to-purple run, any other type the grey
// rounded track.
class BarView : public platform::View {
    PLATFORM_OBJECT(BarView, platform::View)
public:
    BarView();
    explicit BarView(const platform::Rect& frame); // initWithFrame:

    int64_t barType() const { return m_barType; }
    void setBarType(int64_t type)
    {
        m_barType = type;
        setNeedsDisplay();
    }

    void drawRect(platform::BitmapContext&, const platform::Rect&) override;

private:
    int64_t m_barType { 0 };
};

// A captioned level bar: the caption on the left, then the grey track, over which a clipping view
// shows the first part of the colour bar. The clipping view's width is the level shown.
class AnimateBarView : public platform::View {
    PLATFORM_OBJECT(AnimateBarView, platform::View)
public:
    static constexpr double kDefaultBarLengthPercent = 0.82;
    static constexpr double kDefaultFontSize = 12;
    static constexpr double kAnimationDuration = 1.0;

    AnimateBarView();
    // A fraction or font size of 0 takes the default.
    static std::shared_ptr<AnimateBarView> create(const platform::Rect& frame, double barLengthPercent,
        double barInset, double fontSize); // initWithFrame:barLengthPercent:barInset:fontSize:
    AnimateBarView(const platform::Rect& frame, double barLengthPercent, double barInset, double fontSize);

    const std::string& text() const { return m_text; }
    void setText(std::string); // setText:
    double fontSize() const { return m_fontSize; }
    void setFontSize(double); // setFontSize:
    // Animates the shown share of the track to the fraction (0 to 1) in one second.
    void animateGradientViewToPercent(double fraction); // animateGradientViewToPercent:

    double barLength() const { return m_barLength; }
    double barLengthPercent() const { return m_barLengthPercent; }
    double barInset() const { return m_barInset; }
    const std::shared_ptr<platform::Label>& label() const { return m_label; }
    const std::shared_ptr<BarView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<platform::View>& gradientView() const { return m_gradientView; }

private:
    std::shared_ptr<platform::Label> m_label;
    std::shared_ptr<BarView> m_backgroundView;
    std::shared_ptr<platform::View> m_gradientView;
    double m_barLength { 0 };
    double m_barLengthPercent { kDefaultBarLengthPercent };
    double m_barInset { 0 };
    double m_fontSize { kDefaultFontSize };
    std::string m_text;
};
