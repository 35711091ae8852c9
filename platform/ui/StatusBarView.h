#pragma once

#include "platform/ui/StatusBarStyle.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

// The band at the top of the screen: signal and carrier at the left, the clock's time in the
// middle, the battery at the right, in the look of its style.
class StatusBarView : public View {
    PLATFORM_OBJECT(StatusBarView, View)
public:
    StatusBarView(const Rect& frame, StatusBarStyle);

    StatusBarStyle style() const { return m_style; }
    // The time shown, in the device's zone and locale ("9:41 AM").
    static std::string timeText();

    void drawRect(BitmapContext&, const Rect&) override;

private:
    StatusBarStyle m_style;
};

} // namespace platform
