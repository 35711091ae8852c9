#pragma once

#include "platform/ui/Control.h"

namespace platform {

// A row of dots, one per page, the current one lit. A tap right of the current dot moves one page
// on, left of it one page back, and sends value-changed.
class PageControl : public Control {
    PLATFORM_OBJECT(PageControl, Control)
public:
    PageControl() = default;
    explicit PageControl(const Rect& frame)
        : Control(frame)
    {
    }

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int);
    // Clamped to the pages.
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides) { m_hidesForSinglePage = hides; }
    std::optional<Color> pageIndicatorTintColor() const { return m_pageIndicatorTintColor; }
    void setPageIndicatorTintColor(std::optional<Color> color) { m_pageIndicatorTintColor = color; }
    std::optional<Color> currentPageIndicatorTintColor() const { return m_currentPageIndicatorTintColor; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> color) { m_currentPageIndicatorTintColor = color; }

    Size sizeForNumberOfPages(int) const; // sizeForNumberOfPages:
    void drawRect(BitmapContext&, const Rect&) override;
    // numberOfPages, currentPage, hidesForSinglePage.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void endTrackingAt(Point) override;

private:
    int m_numberOfPages { 0 };
    int m_currentPage { 0 };
    bool m_hidesForSinglePage { false };
    std::optional<Color> m_pageIndicatorTintColor;
    std::optional<Color> m_currentPageIndicatorTintColor;
};

} // namespace platform
