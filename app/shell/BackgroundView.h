#pragma once

#include "kzcore/ads/KZSponsoredBackgroundDelegate.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class KZSponsoredBackground;
class NRVLocation;

namespace platform {
class NotificationObserverToken;
}

// The full-screen weather picture behind every tab: the default picture of the current place's
// condition by day or by night, the user's own photograph (with the condition's mask when the
// overlay is on), and a black "dark glass" that fades in over it so lists stay readable. It hosts
// the sponsored background, which may show a campaign picture when advertising allows it.
//
// The user's photograph and the overlay choice are shared by every instance: read from the user
// defaults at the class's first use, changed only through `setCustomBackgroundWithNameUsingOverlay`,
// which tells every instance through "CustomBackgroundUpdated". Main thread only.
class BackgroundView : public platform::View, public KZSponsoredBackgroundDelegate {
    PLATFORM_OBJECT(BackgroundView, platform::View)
public:
    static constexpr const char* kCustomBackgroundImageNameKey = "kCustomBackgroundImageNameKey";
    static constexpr const char* kCustomBackgroundUseOverlayKey = "kCustomBackgroundUseOverlayKey";
    static constexpr const char* CustomBackgroundUpdated = "CustomBackgroundUpdated";
    static constexpr const char* kSlotName = "weather.now.bb";
    static constexpr double kDarkGlassAlpha = 0.6;
    static constexpr double kDarkGlassDuration = 0.3;
    // The picture of codes outside the table and of places without current conditions.
    static constexpr int32_t kFallbackIconCode = 44;

    BackgroundView();
    ~BackgroundView() override;
    // A background made in code, built as one loaded from a layout.
    static std::shared_ptr<BackgroundView> createWithFrame(const platform::Rect&);

    // Loaded from a layout: builds the picture at the view's own frame.
    void initWithCoder(const platform::LayoutCoder&) override;

    void locationUpdated(const std::shared_ptr<NRVLocation>&); // locationUpdated:
    void updateWeatherBackground(const std::shared_ptr<NRVLocation>&); // updateWeatherBackground:
    void backgroundUpdated(); // backgroundUpdated:

    // Stores (or, with nothing, clears) the user's photograph, a file name in the Documents folder,
    // and the overlay choice, and tells every instance.
    static void setCustomBackgroundWithNameUsingOverlay(
        const std::optional<std::string>& name, bool usingOverlay); // setCustomBackgroundWithName:usingOverlay:
    static std::optional<std::string> customBackgroundName();
    static bool hasOverlayValue();

    bool darkGlass() const;
    void setDarkGlass(bool); // setDarkGlass:
    void setAdSlotName(const std::optional<std::string>&); // setAdSlotName:
    const std::optional<std::string>& adSlotName() const { return m_adSlotName; }
    void performClickThrough();

    const std::shared_ptr<platform::View>& opacityView() const { return m_opacityView; }
    const std::shared_ptr<KZSponsoredBackground>& sponsoredBackground() const { return m_sponsoredBackground; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    const std::shared_ptr<NRVLocation>& oldLocation() const { return m_oldLocation; }

    // The picture's day (0) or night (1) for a place now: night before its sunrise or after its
    // sunset today; day without those times.
    static int32_t timeOfDayForLocation(const std::shared_ptr<NRVLocation>&);
    // The icon code the picture is chosen by; the fall-back code for anything outside 0 to 47.
    static int32_t iconCodeForLocation(const std::shared_ptr<NRVLocation>&);
    // Sixteen random decimal digits.
    static std::string cacheBuster();

    std::string getAdUnitIdForBackgroundWithSlotName(const std::string& slotName) override;
    std::shared_ptr<platform::AdRequest> getAdRequestForBackgroundWithSlotNameSize(
        const std::string& slotName, platform::AdSize) override;
    std::optional<std::string> getAdDetailsForBeacon(const std::string&) override;
    bool respondsToSponsoredBackgroundDidUpdateBackground() const override { return true; }
    void sponsoredBackgroundDidUpdateBackground(KZSponsoredBackground&, bool isSponsored) override;

private:
    void build(const platform::Rect& frame);
    void passCustomBackgroundToSponsoredBackground();

    std::shared_ptr<platform::View> m_opacityView;
    std::shared_ptr<KZSponsoredBackground> m_sponsoredBackground;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::shared_ptr<NRVLocation> m_oldLocation;
    std::optional<std::string> m_adSlotName;
    std::unique_ptr<platform::NotificationObserverToken> m_customBackgroundObservation;
};
