#pragma once

#include "platform/ui/PendingContent.h"
#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner. By default it hides itself while it is not animating. While it spins, what it stands
// over is still loading: it counts as pending content of its own view.
class ActivityIndicatorView : public View {
    PLATFORM_OBJECT(ActivityIndicatorView, View)
public:
    ActivityIndicatorView();
    explicit ActivityIndicatorView(const Rect& frame);
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle); // initWithActivityIndicatorStyle:

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) { m_style = style; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_isAnimating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool);

    Size sizeThatFits(Size) const override;
    // Where the spinner is drawn, in the view's own space: its style's size, centred in the bounds
    // however large they are.
    Rect spinnerRect() const;
    void drawRect(BitmapContext&, const Rect&) override;
    // style ("whiteLarge", "white", "gray"), hidesWhenStopped, animating.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    ActivityIndicatorViewStyle m_style { ActivityIndicatorViewStyle::White };
    bool m_isAnimating { false };
    bool m_hidesWhenStopped { true };
    PendingContent::Token m_loading;
};

} // namespace platform
