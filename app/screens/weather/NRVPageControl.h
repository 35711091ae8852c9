#pragma once

#include "platform/ui/Control.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ImageView;
}

// The row of page dots under the weather pager, 320 x 18 points, with a GPS arrow in place of the
// first dot when the first page is the GPS place. The setters only ask for a layout; the dots are
// built in layoutSubviews, from whatever the values are then.
class NRVPageControl : public platform::Control {
    PLATFORM_OBJECT(NRVPageControl, platform::Control)
public:
    static constexpr const char* kPaginationDotsError = "pagination dots error";
    static constexpr double kWidth = 320;
    static constexpr double kDotWidth = 16;
    static constexpr double kDotHeight = 18;

    NRVPageControl();
    explicit NRVPageControl(double originY); // initWithOriginY:

    int32_t numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int32_t); // setNumberOfPages:
    int32_t currentPage() const { return m_currentPage; }
    void setCurrentPage(int32_t); // setCurrentPage:
    bool gpsArrowEnabled() const { return m_gpsArrowEnabled; }
    void setGpsArrowEnabled(bool); // setGpsArrowEnabled:

    std::shared_ptr<platform::ImageView> imageWithGPSArrow() const;
    std::shared_ptr<platform::ImageView> imageWithDotAtIndex(int32_t) const; // imageWithDotAtIndex:

    // Raises "pagination dots error" when the current page is not below the number of pages: the
    // caller keeps it below at layout time.
    void layoutSubviews() override;

    const std::vector<std::shared_ptr<platform::ImageView>>& dots() const { return m_dots; }
    double startX() const { return m_startX; }

private:
    int32_t m_numberOfPages { 0 };
    int32_t m_currentPage { -1 };
    bool m_gpsArrowEnabled { false };
    std::vector<std::shared_ptr<platform::ImageView>> m_dots;
    double m_startX { 0 };
};
