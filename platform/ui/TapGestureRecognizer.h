#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform {

// Recognizes taps: the driver reports a tap with the number of taps and touches it had.
class TapGestureRecognizer : public GestureRecognizer {
    PLATFORM_OBJECT(TapGestureRecognizer, GestureRecognizer)
public:
    TapGestureRecognizer() = default;

    int numberOfTapsRequired() const { return m_numberOfTapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_numberOfTapsRequired = taps; }
    int numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_numberOfTouchesRequired = touches; }

    // A tap at a point of the view. Answers whether it was recognized (and the actions sent).
    bool handleTapAtPoint(Point inView, int taps = 1, int touches = 1);

    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    int m_numberOfTapsRequired { 1 };
    int m_numberOfTouchesRequired { 1 };
};

} // namespace platform
