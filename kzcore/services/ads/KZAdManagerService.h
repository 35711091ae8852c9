#pragma once

#include "kzcore/services/KZService.h"
#include "platform/ui/AdBannerViewDelegate.h"

#include <atomic>
#include <string>

// The core library's banner-ad service for applications that take their ads from the library. It
// listens to the ad-network kit's banners but answers none of their calls yet.
class KZAdManagerService : public KZService, public platform::AdBannerViewDelegate {
    PLATFORM_OBJECT(KZAdManagerService, KZService)
public:
    KZAdManagerService() = default;

    std::string name() const override { return "Ad Manager Service"; }

    bool adsRefreshEnabled() const { return m_adsRefreshEnabled.load(); }
    void setAdsRefreshEnabled(bool enabled) { m_adsRefreshEnabled.store(enabled); } // setAdsRefreshEnabled:

private:
    std::atomic<bool> m_adsRefreshEnabled { false };
};
