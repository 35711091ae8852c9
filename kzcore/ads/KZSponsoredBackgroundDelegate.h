#pragma once

#include "platform/ui/AdSize.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class AdRequest;
}

class KZSponsoredBackground;

// The owner of a sponsored background: it builds the banner request of a sponsored background and
// hears of every picture change.
class KZSponsoredBackgroundDelegate {
public:
    virtual ~KZSponsoredBackgroundDelegate() = default;

    virtual std::string getAdUnitIdForBackgroundWithSlotName(
        const std::string& slotName) = 0; // getAdUnitIdForBackgroundWithSlotName:
    virtual std::shared_ptr<platform::AdRequest> getAdRequestForBackgroundWithSlotNameSize(
        const std::string& slotName, platform::AdSize) = 0; // getAdRequestForBackgroundWithSlotName:size:
    // The beacon address to fire, possibly rewritten; nothing when the delegate does not rewrite
    // beacons (the view then fires the address as it is).
    virtual std::optional<std::string> getAdDetailsForBeacon(const std::string&) { return std::nullopt; } // getAdDetailsForBeacon:
    // Whether the delegate hears of picture changes; the view tells only a delegate that does.
    virtual bool respondsToSponsoredBackgroundDidUpdateBackground() const { return false; }
    // After every picture change; true when a campaign picture is shown.
    virtual void sponsoredBackgroundDidUpdateBackground(
        KZSponsoredBackground&, bool isSponsored) // sponsoredBackground:didUpdateBackground:
    {
        (void)isSponsored;
    }
};
