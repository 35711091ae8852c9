/*
 * Declares a bar that stores a single fraction; setProgress hands over to setProgressAnimated, so
 * the clamping has one home.
 */
#pragma once

#include "platform/ui/View.h"

namespace platform {

// A bar filled to a fraction from 0 to 1.
class ProgressView : public View {
    PLATFORM_OBJECT(ProgressView, View)
public:
    ProgressView()
        : View(Rect { 0, 0, 150, 9 })
    {
    }
    explicit ProgressView(const Rect& frame)
        : View(frame)
    {
    }

    float progress() const { return m_progress; }
    // Clamped to 0...1.
    void setProgress(float progress) { setProgressAnimated(progress, false); }
    // The new fraction is stored at once, whatever the flag, and progress() answers it straight
    // after the call.
    void setProgressAnimated(float, bool animated); // setProgress:animated:

    void drawRect(BitmapContext&, const Rect&) override;
    // progress.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    float m_progress { 0 };
};

} // namespace platform
