#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/TextAttributes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace platform {

class Image;

enum class BarMetrics { Default = 0, LandscapePhone = 1 };
enum class ToolbarPosition { Any = 0, Bottom = 1, Top = 2 };

// Styling that bars and controls draw with: background and divider images per control state and
// bar metrics, title text attributes per state, the back button's look. Every styled instance
// has its own style; what it leaves unset comes from its class's appearance proxy (and then from
// its superclasses' proxies), read at the moment it is drawn or asked.
class AppearanceStyle {
public:
    void setBackgroundImageForStateBarMetrics(
        std::shared_ptr<Image>, uint32_t state, BarMetrics); // setBackgroundImage:forState:barMetrics:
    std::shared_ptr<Image> backgroundImageForStateBarMetrics(
        uint32_t state, BarMetrics) const; // backgroundImageForState:barMetrics:
    void setBackgroundImageForBarMetrics(std::shared_ptr<Image>, BarMetrics); // setBackgroundImage:forBarMetrics:
    std::shared_ptr<Image> backgroundImageForBarMetrics(BarMetrics) const; // backgroundImageForBarMetrics:
    void setBackgroundImageForToolbarPositionBarMetrics(std::shared_ptr<Image>, ToolbarPosition,
        BarMetrics); // setBackgroundImage:forToolbarPosition:barMetrics:
    // An image set for any position serves every position without one of its own.
    std::shared_ptr<Image> backgroundImageForToolbarPositionBarMetrics(
        ToolbarPosition, BarMetrics) const; // backgroundImageForToolbarPosition:barMetrics:
    void setDividerImageForLeftSegmentStateRightSegmentStateBarMetrics(std::shared_ptr<Image>, uint32_t left,
        uint32_t right, BarMetrics); // setDividerImage:forLeftSegmentState:rightSegmentState:barMetrics:
    std::shared_ptr<Image> dividerImageForLeftSegmentStateRightSegmentStateBarMetrics(uint32_t left, uint32_t right,
        BarMetrics) const; // dividerImageForLeftSegmentState:rightSegmentState:barMetrics:
    void setTitleTextAttributesForState(
        std::optional<TextAttributes>, uint32_t state); // setTitleTextAttributes:forState:
    std::optional<TextAttributes> titleTextAttributesForState(uint32_t state) const; // titleTextAttributesForState:
    void setBackButtonBackgroundImageForStateBarMetrics(std::shared_ptr<Image>, uint32_t state,
        BarMetrics); // setBackButtonBackgroundImage:forState:barMetrics:
    std::shared_ptr<Image> backButtonBackgroundImageForStateBarMetrics(
        uint32_t state, BarMetrics) const; // backButtonBackgroundImageForState:barMetrics:
    void setBackButtonTitlePositionAdjustmentForBarMetrics(
        Size offset, BarMetrics); // setBackButtonTitlePositionAdjustment:forBarMetrics:
    std::optional<Size> backButtonTitlePositionAdjustmentForBarMetrics(
        BarMetrics) const; // backButtonTitlePositionAdjustmentForBarMetrics:

    // This style's values, with what it leaves unset taken from `fallback`.
    AppearanceStyle resolvedWith(const AppearanceStyle& fallback) const;

private:
    enum class Slot { Background, BarBackground, Toolbar, Divider, BackButton };
    using Key = std::tuple<Slot, uint32_t, uint32_t, int>;
    std::shared_ptr<Image> image(const Key&) const;
    void setImage(const Key&, std::shared_ptr<Image>);

    std::map<Key, std::shared_ptr<Image>> m_images;
    std::map<uint32_t, TextAttributes> m_titleTextAttributes;
    std::map<int, Size> m_backButtonTitleAdjustments;
};

// The appearance proxies, one per class name; they start empty in every test.
class Appearance {
public:
    // The proxy of a class, made on first use.
    static AppearanceStyle& forClassName(const std::string&);
    // The style an instance of the class draws with: its own, then its class chain's proxies.
    static AppearanceStyle resolve(const std::string& className, const AppearanceStyle& own);
};

} // namespace platform
