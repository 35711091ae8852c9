/*
 * Splits the control's bounds into equal-width segments, draws them and turns touches into a
 * selection. A touch finishes in endTrackingAt, which finds the segment under the point, updates
 * the selection and sends the event. Hit testing, drawing and simulated taps share one geometry,
 * the bounds' width divided by the segment count. The selected index refers to a position in the
 * segment list, so inserting or removing segments has to adjust it as well.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/ui/LayoutCoder.h"

#include <cmath>

namespace platform {

namespace {
    constexpr double kTitlePadding = 10;
    const Font& defaultFont()
    {
        static const Font font = Font::boldSystemFontOfSize(13);
        return font;
    }
} // namespace

std::shared_ptr<SegmentedControl> SegmentedControl::createWithItems(std::vector<std::string> titles)
{
    auto control = std::make_shared<SegmentedControl>();
    for (auto& title : titles)
        control->m_segments.push_back({ std::move(title), true });
    // The frame comes last because the fitting size is worked out from the titles just added.
    control->setFrame({ { 0, 0 }, control->sizeThatFits({}) });
    return control;
}

void SegmentedControl::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        Exception::raise(NSRangeException, "Segment index %d beyond bounds [0 .. %d]", index, limit - 1);
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // kNoSegment skips the range check, since it is the one index outside the segments that is
    // valid here: it clears the selection.
    if (index != kNoSegment)
        checkIndex(index, numberOfSegments());
    m_selectedSegmentIndex = index;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitleAtIndexAnimated(std::string title, int index, bool)
{
    // An index out of range is pulled in rather than raising: with 4 segments, 9 becomes 4 and the
    // title is appended.
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(m_segments.begin() + index, { std::move(title), true });
    // The selection stays with its segment: with 1 selected, an insert at 1 moves it to 2.
    // kNoSegment is -1 and index is at least 0 by now, so an empty selection stays empty.
    if (m_selectedSegmentIndex >= index)
        ++m_selectedSegmentIndex;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndexAnimated(int index, bool)
{
    checkIndex(index, numberOfSegments());
    m_segments.erase(m_segments.begin() + index);
    // Removing the selected segment leaves nothing selected. Removing an earlier one shifts the
    // selection down: with 2 selected, removing 0 gives 1.
    if (m_selectedSegmentIndex == index)
        m_selectedSegmentIndex = kNoSegment;
    else if (m_selectedSegmentIndex > index)
        --m_selectedSegmentIndex;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    m_segments.clear();
    m_selectedSegmentIndex = kNoSegment;
    setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const
{
    checkIndex(index, numberOfSegments());
    return m_segments[static_cast<size_t>(index)].title;
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, int index)
{
    checkIndex(index, numberOfSegments());
    m_segments[static_cast<size_t>(index)].title = std::move(title);
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const
{
    checkIndex(index, numberOfSegments());
    return m_segments[static_cast<size_t>(index)].isEnabled;
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index)
{
    checkIndex(index, numberOfSegments());
    m_segments[static_cast<size_t>(index)].isEnabled = enabled;
    setNeedsDisplay();
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const
{
    checkIndex(index, numberOfSegments());
    // checkIndex refuses any index when there are no segments, so the count is not zero here. With
    // bounds 300 wide and three segments, index 1 covers x from 100 to 200.
    double width = bounds().width() / numberOfSegments();
    return { bounds().minX() + width * index, bounds().minY(), width, bounds().height() };
}

int SegmentedControl::segmentIndexAtPoint(Point point) const
{
    if (!bounds().contains(point) || m_segments.empty())
        return kNoSegment;
    double width = bounds().width() / numberOfSegments();
    // With three segments across 300, x = 150 gives 1.5, which truncates to 1. The clamp keeps a
    // quotient rounded up at the right edge from naming a segment past the last.
    return std::clamp(static_cast<int>((point.x - bounds().minX()) / width), 0, numberOfSegments() - 1);
}

void SegmentedControl::tapSegmentAtIndex(int index)
{
    // The tap goes through the ordinary touch calls at the segment's centre, so a disabled segment
    // or a repeated tap is treated as it is for a real touch.
    auto middle = rectForSegmentAtIndex(index).center();
    touchDown(middle);
    touchUp(middle);
}

void SegmentedControl::endTrackingAt(Point point)
{
    int index = segmentIndexAtPoint(point);
    if (index == kNoSegment || !m_segments[static_cast<size_t>(index)].isEnabled)
        return;
    // A momentary control keeps no selection from a tap, so this comes before the test for an
    // unchanged index and repeated taps on one segment each send the event.
    if (m_isMomentary) {
        sendActionsForControlEvents(ControlEventValueChanged);
        return;
    }
    if (index == m_selectedSegmentIndex)
        return;
    // The index is stored before the event goes out, so a handler that reads selectedSegmentIndex
    // sees the new one.
    setSelectedSegmentIndex(index);
    sendActionsForControlEvents(ControlEventValueChanged);
}

Size SegmentedControl::sizeThatFits(Size) const
{
    double widest = 0;
    // The widest title sets the width of all segments: titles 22.3 and 17 wide give 23 + 20 = 43
    // for each, 86 in total. Without segments the width is 0.
    for (auto& segment : m_segments)
        widest = std::max(widest, std::ceil(sizeWithFont(segment.title, defaultFont()).width) + 2 * kTitlePadding);
    return { widest * static_cast<double>(m_segments.size()), kHeight };
}

void SegmentedControl::drawRect(BitmapContext& context, const Rect&)
{
    auto style = resolvedStyle();
    for (int index = 0; index < numberOfSegments(); ++index) {
        auto area = rectForSegmentAtIndex(index);
        uint32_t segmentState = index == m_selectedSegmentIndex ? ControlStateSelected : ControlStateNormal;
        // A segment looks disabled when either it or the whole control is.
        if (!isEnabled() || !m_segments[static_cast<size_t>(index)].isEnabled)
            segmentState |= ControlStateDisabled;
        // A style without an image for the disabled state falls back to the image of the same
        // segment enabled, so selected and disabled together still look selected.
        auto background = style.backgroundImageForStateBarMetrics(segmentState, BarMetrics::Default);
        if (!background)
            background
                = style.backgroundImageForStateBarMetrics(segmentState & ~ControlStateDisabled, BarMetrics::Default);
        if (background) {
            context.drawImage(*background, area);
        } else {
            context.setFillColor(
                segmentState & ControlStateSelected ? Color::fromBytes(0, 122, 255) : Color::whiteColor());
            context.fillRect(area);
            context.setStrokeColor(Color::fromBytes(0, 122, 255));
            context.setLineWidth(1);
            context.strokeRect(area.insetBy(0.5, 0.5));
        }
        TextStyle text;
        text.font = defaultFont();
        text.color
            = segmentState & ControlStateSelected && !background ? Color::whiteColor() : Color::fromBytes(0, 122, 255);
        text.alignment = TextAlignment::Center;
        // Title attributes are looked up without the disabled bit, then for the normal state if
        // the selected one has none. Font and colour override the built-in values separately, so a
        // style may set just one of them.
        auto attributes = style.titleTextAttributesForState(segmentState & ControlStateSelected);
        if (!attributes)
            attributes = style.titleTextAttributesForState(ControlStateNormal);
        if (attributes && attributes->font)
            text.font = *attributes->font;
        if (attributes && attributes->textColor)
            text.color = *attributes->textColor;
        // Measured after the style's font is settled, because the title is centred vertically by
        // this height.
        auto height = sizeWithFont(m_segments[static_cast<size_t>(index)].title, text.font).height;
        context.drawText(m_segments[static_cast<size_t>(index)].title,
            { area.minX(), area.midY() - height / 2, area.width(), height }, text);
        if (index + 1 < numberOfSegments()) {
            uint32_t rightState = index + 1 == m_selectedSegmentIndex ? ControlStateSelected : ControlStateNormal;
            if (auto divider = style.dividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
                    segmentState & ControlStateSelected, rightState, BarMetrics::Default)) {
                // The divider is centred on the shared edge: 6 wide at an edge of 100, it spans 97
                // to 103.
                auto size = divider->size();
                context.drawImage(*divider, { area.maxX() - size.width / 2, area.minY(), size.width, area.height() });
            }
        }
    }
}

bool SegmentedControl::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // The selectedSegmentIndex key is checked against the segments present at that moment, so the
    // segments key has to be applied before it.
    if (key == "segments") {
        if (!value.isArray())
            coder.fail("segments must be a list of titles");
        m_segments.clear();
        for (size_t i = 0; i < value.size(); ++i)
            m_segments.push_back({ coder.stringValue(value[i]), true });
    } else if (key == "selectedSegmentIndex")
        setSelectedSegmentIndex(static_cast<int>(coder.integerValue(value)));
    else if (key == "momentary")
        setMomentary(coder.boolValue(value));
    else
        return Control::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
