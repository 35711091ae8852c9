#pragma once

#include "platform/ui/AdSize.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class AdCustomEventBannerDelegate;
class AdRequest;

// A banner that the application makes itself when the ad server answers with a custom event: the
// kit creates the class the server names (through the class registry), sets its delegate and asks
// it for the banner with the event's server parameter and label and the request that carries the
// extras registered for that label.
class AdCustomEventBanner {
public:
    virtual ~AdCustomEventBanner() = default;

    virtual void requestBannerAdParameterLabelRequest(AdSize, const std::optional<std::string>& serverParameter,
        const std::optional<std::string>& label,
        const std::shared_ptr<AdRequest>&)
        = 0; // requestBannerAd:parameter:label:request:

    std::shared_ptr<AdCustomEventBannerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AdCustomEventBannerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::weak_ptr<AdCustomEventBannerDelegate> m_delegate;
};

} // namespace platform
