#pragma once

#include "platform/ui/Control.h"

namespace platform {

// An on/off switch; a tap flips it and sends value-changed, setting it in code sends nothing.
class Switch : public Control {
    PLATFORM_OBJECT(Switch, Control)
public:
    static constexpr Size kSize { 79, 27 };

    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return m_isOn; }
    void setOn(bool on) { setOnAnimated(on, false); }
    void setOnAnimated(bool on, bool animated); // setOn:animated:

    Size sizeThatFits(Size) const override { return kSize; }
    void drawRect(BitmapContext&, const Rect&) override;
    // on.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void endTrackingAt(Point) override;

private:
    bool m_isOn { false };
};

} // namespace platform
