#pragma once

#include "platform/base/Object.h"
#include "platform/net/Error.h"
#include "platform/ui/AdCustomEventBanner.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

class KZSponsoredBackground;

// The custom event the ad server answers a sponsored background's banner request with: it finds
// the background registered under the event's label and hands it the campaign picture the server
// named, with the request id the background sent in its extras; then it tells the ad kit whether
// an ad came. Backgrounds are registered by normalised label (trimmed, lower case).
class KZSponsoredBackgroundAdMobEventBanner : public platform::Object, public platform::AdCustomEventBanner {
    PLATFORM_OBJECT(KZSponsoredBackgroundAdMobEventBanner, platform::Object)
public:
    static constexpr const char* kErrorDomain = "SponsoredBackgroundFailed";
    static constexpr const char* kErrorMessageKey = "msg";
    static constexpr const char* kInFlightRequestUUIDKey = "kKZSponsoredBackgroundInFlightRequestUUIDKey";
    enum ErrorCode { NoRegisteredBackground = 100, NotCached = 200, NoInFlightRequest = 300, RequestChanged = 301 };

    static platform::Error errorWithCodeMessage(int code, std::string message);

    // Files the view under the label, replacing the one there; the registry keeps the view alive.
    static void registerSponsoredBackgroundForLabel(
        const std::shared_ptr<KZSponsoredBackground>&, const std::optional<std::string>& label); // registerSponsoredBackground:forLabel:
    static void deregisterSponsoredBackgroundForLabel(const std::optional<std::string>& label); // deregisterSponsoredBackgroundForLabel:
    static std::string normalizeLabel(const std::optional<std::string>& label); // normalizeLabel:
    static std::shared_ptr<KZSponsoredBackground> registeredSponsoredBackgroundForLabel(const std::optional<std::string>& label);
    // Puts the class on the ad kit's list of custom events it may create.
    static void allowWithAdKit();

    void requestBannerAdParameterLabelRequest(platform::AdSize, const std::optional<std::string>& serverParameter,
        const std::optional<std::string>& label, const std::shared_ptr<platform::AdRequest>&) override;
    void fireFirstPartyClickThrough(const std::shared_ptr<platform::View>&); // fireFirstPartyClickThrough:
};
