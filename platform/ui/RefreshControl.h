#pragma once

#include "platform/ui/Control.h"

#include <memory>

namespace platform {

class ScrollView;

// Pull-to-refresh: sits above the content of a scroll or table view. A user pull far enough
// starts refreshing and sends value-changed; the owner calls endRefreshing when the new data is
// in. Starting in code sends nothing.
class RefreshControl : public Control {
    PLATFORM_OBJECT(RefreshControl, Control)
public:
    static constexpr double kHeight = 60;

    RefreshControl() = default;
    // Made and placed above the scroll view's content.
    static std::shared_ptr<RefreshControl> createInScrollView(const std::shared_ptr<ScrollView>&);

    bool isRefreshing() const { return m_isRefreshing; }
    void beginRefreshing();
    void endRefreshing();
    // The user pulls the content down past the control and lets go.
    void pullToRefresh();
    // How many times a user's pull started refreshing.
    int pullCount() const { return m_pullCount; }

    void drawRect(BitmapContext&, const Rect&) override;

private:
    std::shared_ptr<ScrollView> scrollView() const;

    bool m_isRefreshing { false };
    int m_pullCount { 0 };
};

} // namespace platform
