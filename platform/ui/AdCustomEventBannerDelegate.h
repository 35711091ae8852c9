#pragma once

#include "platform/ui/AdError.h"

#include <memory>

namespace platform {

class AdCustomEventBanner;
class View;

// How a custom event reports back to the ad-network kit.
class AdCustomEventBannerDelegate {
public:
    virtual ~AdCustomEventBannerDelegate() = default;
    virtual void customEventBannerDidReceiveAd(AdCustomEventBanner&, const std::shared_ptr<View>&)
        = 0; // customEventBanner:didReceiveAd:
    virtual void customEventBannerDidFailAd(AdCustomEventBanner&, const Error&) = 0; // customEventBanner:didFailAd:
    virtual void customEventBannerClickDidOccurInAd(AdCustomEventBanner&, const std::shared_ptr<View>&)
        = 0; // customEventBanner:clickDidOccurInAd:
};

} // namespace platform
