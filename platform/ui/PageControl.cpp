/*
 * Draws a centred row of dots and turns a tap into a step of one page. Drawing and tapping work
 * out the row's left edge alike, from sizeForNumberOfPages(), so a change to one must be made in
 * both.
 */
#include "platform/ui/PageControl.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/LayoutCoder.h"

#include <algorithm>

namespace platform {

namespace {
    constexpr double kDotSize = 7;
    constexpr double kDotSpacing = 9;
} // namespace

void PageControl::setNumberOfPages(int pages)
{
    m_numberOfPages = std::max(0, pages);
    // Clamps the current page again: with page 4 of 5 current, going down to 3 pages makes it 2.
    // It also asks for the redraw.
    setCurrentPage(m_currentPage);
}

void PageControl::setCurrentPage(int page)
{
    // The inner max keeps the upper bound at 0 when there are no pages; std::clamp is undefined if
    // it falls below the lower one.
    m_currentPage = std::clamp(page, 0, std::max(0, m_numberOfPages - 1));
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const
{
    pages = std::max(0, pages);
    // Gaps lie only between dots: 3 pages take 3 * 7 + 2 * 9 = 39 points.
    return { pages * kDotSize + std::max(0, pages - 1) * kDotSpacing, 36 };
}

void PageControl::endTrackingAt(Point point)
{
    if (!pointInside(point) || m_numberOfPages < 2)
        return;
    double dotsWidth = sizeForNumberOfPages(m_numberOfPages).width;
    double left = bounds().midX() - dotsWidth / 2;
    // The centre of the current dot: in bounds 100 wide from 0, with 3 pages and page 1 current,
    // 30.5 + 16 + 3.5 = 50.
    double currentX = left + m_currentPage * (kDotSize + kDotSpacing) + kDotSize / 2;
    int page = point.x > currentX ? m_currentPage + 1 : m_currentPage - 1;
    // A tap past either end changes nothing and sends no event.
    if (page < 0 || page >= m_numberOfPages)
        return;
    setCurrentPage(page);
    // Sent here rather than in setCurrentPage(), so a page set by code raises no event.
    sendActionsForControlEvents(ControlEventValueChanged);
}

void PageControl::drawRect(BitmapContext& context, const Rect&)
{
    if (m_hidesForSinglePage && m_numberOfPages < 2)
        return;
    double dotsWidth = sizeForNumberOfPages(m_numberOfPages).width;
    double left = bounds().midX() - dotsWidth / 2;
    for (int page = 0; page < m_numberOfPages; ++page) {
        bool current = page == m_currentPage;
        context.setFillColor(current ? m_currentPageIndicatorTintColor.value_or(Color::whiteColor())
                                     : m_pageIndicatorTintColor.value_or(Color::colorWithWhiteAlpha(1, 0.3)));
        context.fillEllipseInRect(
            { left + page * (kDotSize + kDotSpacing), bounds().midY() - kDotSize / 2, kDotSize, kDotSize });
    }
}

bool PageControl::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "numberOfPages")
        setNumberOfPages(static_cast<int>(coder.integerValue(value)));
    else if (key == "currentPage")
        setCurrentPage(static_cast<int>(coder.integerValue(value)));
    else if (key == "hidesForSinglePage")
        setHidesForSinglePage(coder.boolValue(value));
    else
        return Control::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
