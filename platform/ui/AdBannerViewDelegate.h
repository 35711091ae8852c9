#pragma once

#include "platform/ui/AdError.h"

namespace platform {

class AdBannerView;

// What the ad-network kit tells the owner of a banner. Every operation is optional.
class AdBannerViewDelegate {
public:
    virtual ~AdBannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(AdBannerView&) { } // adViewDidReceiveAd:
    virtual void adViewDidFailToReceiveAdWithError(AdBannerView&, const Error&) {
    } // adView:didFailToReceiveAdWithError:
    // A full-screen ad is about to cover the application, and went away again.
    virtual void adViewWillPresentScreen(AdBannerView&) { } // adViewWillPresentScreen:
    virtual void adViewWillDismissScreen(AdBannerView&) { } // adViewWillDismissScreen:
    virtual void adViewDidDismissScreen(AdBannerView&) { } // adViewDidDismissScreen:
    virtual void adViewWillLeaveApplication(AdBannerView&) { } // adViewWillLeaveApplication:
};

} // namespace platform
