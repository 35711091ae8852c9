/*
 * Builds the row of dots afresh at each layout instead of changing the views already there. The
 * layout settles the left edge in m_startX first, because both image builders place their view
 * from it and pick the on or off picture from the current page. It then clears out the control's
 * subviews, so a view added from elsewhere would not outlast the next layout.
 */
#include "app/screens/weather/NRVPageControl.h"

#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

NRVPageControl::NRVPageControl()
    : NRVPageControl(0)
{
}

NRVPageControl::NRVPageControl(double originY)
    : platform::Control(platform::Rect { 0, originY, kWidth, kDotHeight })
{
}

void NRVPageControl::setNumberOfPages(int32_t pages)
{
    m_numberOfPages = pages;
    setNeedsLayout();
}

void NRVPageControl::setCurrentPage(int32_t page)
{
    m_currentPage = page;
    setNeedsLayout();
}

void NRVPageControl::setGpsArrowEnabled(bool enabled)
{
    m_gpsArrowEnabled = enabled;
    setNeedsLayout();
}

std::shared_ptr<platform::ImageView> NRVPageControl::imageWithGPSArrow() const
{
    auto view = std::make_shared<platform::ImageView>(
        platform::Image::imageNamed(m_currentPage == 0 ? "GPS Arrow On" : "GPS Arrow Off"));
    view->setFrame({ m_startX, 0, kDotWidth, kDotHeight });
    return view;
}

std::shared_ptr<platform::ImageView> NRVPageControl::imageWithDotAtIndex(int32_t index) const
{
    auto view = std::make_shared<platform::ImageView>(
        platform::Image::imageNamed(index == m_currentPage ? "Pagination Dot On" : "Pagination Dot Off"));
    view->setFrame({ m_startX + kDotWidth * index, 0, kDotWidth, kDotHeight });
    return view;
}

void NRVPageControl::layoutSubviews()
{
    platform::Control::layoutSubviews();
    bool hadDots = !m_dots.empty();
    m_dots.clear();
    if (m_numberOfPages < 1) {
        // The old dots leave too, so no dot of a list that is gone stays on screen.
        auto old = subviews();
        for (auto& view : old)
            view->removeFromSuperview();
        // A page chosen before any dots were laid out is kept, so it still holds when the count
        // arrives later.
        if (hadDots)
            m_currentPage = -1;
        return;
    }
    // A current page of -1 passes and leaves each dot off.
    if (m_currentPage >= m_numberOfPages)
        throw platform::Exception(kPaginationDotsError, "current page out of range");
    // Three pages give (320 - 48) / 2 = 136.
    m_startX = (kWidth - kDotWidth * m_numberOfPages) / 2;
    m_dots.push_back(m_gpsArrowEnabled ? imageWithGPSArrow() : imageWithDotAtIndex(0));
    for (int32_t index = 1; index < m_numberOfPages; ++index)
        m_dots.push_back(imageWithDotAtIndex(index));
    auto old = subviews();
    for (auto& view : old)
        view->removeFromSuperview();
    for (auto& dot : m_dots)
        addSubview(dot);
}
