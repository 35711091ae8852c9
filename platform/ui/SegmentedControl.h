#pragma once

#include "platform/ui/Appearance.h"
#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A row of segments of which at most one is selected. A tap on a segment selects it and sends
// value-changed; selecting in code sends nothing. It draws with its own style, then its class's
// appearance proxy.
class SegmentedControl : public Control {
    PLATFORM_OBJECT(SegmentedControl, Control)
public:
    static constexpr int kNoSegment = -1;
    static constexpr double kHeight = 30;

    SegmentedControl() = default;
    explicit SegmentedControl(const Rect& frame)
        : Control(frame)
    {
    }
    // Sized to fit its titles, kHeight high.
    static std::shared_ptr<SegmentedControl> createWithItems(std::vector<std::string> titles); // initWithItems:

    static AppearanceStyle& appearance() { return Appearance::forClassName(staticClassName()); }
    AppearanceStyle& style() { return m_style; }
    AppearanceStyle resolvedStyle() const { return Appearance::resolve(className(), m_style); }

    int numberOfSegments() const { return static_cast<int>(m_segments.size()); }
    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    // Raises NSRangeException for an index other than a segment's or kNoSegment.
    void setSelectedSegmentIndex(int);
    bool isMomentary() const { return m_isMomentary; }
    void setMomentary(bool momentary) { m_isMomentary = momentary; }

    void insertSegmentWithTitleAtIndexAnimated(
        std::string title, int index, bool animated); // insertSegmentWithTitle:atIndex:animated:
    void removeSegmentAtIndexAnimated(int index, bool animated); // removeSegmentAtIndex:animated:
    void removeAllSegments();
    std::string titleForSegmentAtIndex(int) const; // titleForSegmentAtIndex:
    void setTitleForSegmentAtIndex(std::string, int); // setTitle:forSegmentAtIndex:
    bool isEnabledForSegmentAtIndex(int) const; // isEnabledForSegmentAtIndex:
    void setEnabledForSegmentAtIndex(bool, int); // setEnabled:forSegmentAtIndex:

    Rect rectForSegmentAtIndex(int) const;
    int segmentIndexAtPoint(Point) const;
    // A user tap on a segment.
    void tapSegmentAtIndex(int);

    Size sizeThatFits(Size) const override;
    void drawRect(BitmapContext&, const Rect&) override;
    // segments (titles), selectedSegmentIndex, momentary.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void endTrackingAt(Point) override;

private:
    struct Segment {
        std::string title;
        bool isEnabled { true };
    };
    void checkIndex(int index, int limit) const;

    std::vector<Segment> m_segments;
    int m_selectedSegmentIndex { kNoSegment };
    bool m_isMomentary { false };
    AppearanceStyle m_style;
};

} // namespace platform
