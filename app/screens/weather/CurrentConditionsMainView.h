#pragma once

#include "app/screens/weather/BaseWeatherView.h"

#include <cstdint>
#include <memory>

class CurrentConditionViewDelegate;

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class Timer;
class View;
}

// The "now" section of a weather page: the big temperature, the condition, the feels-like line
// with the day's high and low, a details panel, the severe-weather badge, the blinking GPS marker on
// the GPS page and the next-precipitation strip. Loaded from its layout; main thread only.
class CurrentConditionsMainView : public BaseWeatherView {
    PLATFORM_OBJECT(CurrentConditionsMainView, BaseWeatherView)
public:
    static constexpr double kBadgeAnimationDuration = 0.5;
    static constexpr double kStripDuration = 0.33;
    static constexpr double kPanelStepDuration = 0.3;
    static constexpr double kPinMarkInterval = 0.5;
    static constexpr double kPanelWidth = 275;
    static constexpr double kCollapsedStripWidth = 34;
    static constexpr double kTemperatureFontSize = 95;

    CurrentConditionsMainView();
    ~CurrentConditionsMainView() override;

    void awakeFromNib() override;
    // A page shorter than the details panel's reach (a 480-point phone) sets the panel's rows in
    // two columns under the feels-like line, so no row is cut.
    void layoutSubviews() override;

    void reloadForLocationForFavoritateLocation(const std::shared_ptr<NRVLocation>&, bool isFavorite) override;
    void reloadNextPrecipitationViewForLocation(
        const std::shared_ptr<NRVLocation>&); // reloadNextPrecipitationViewForLocation:
    void restoreThemeForLocation(const std::shared_ptr<NRVLocation>&); // restoreThemeForLocation:
    void setTheme(int scheme); // setTheme:
    void defaultScreenState();
    void detailScreenState();
    void detailButtonPressed(); // detailButtonPressed:
    void severeBadgePressed(); // severeBadgePressed:
    void toggleNextPrecipitationPosition();
    void clearData();
    void showData();
    void blinkPinMark();
    // A hook for 16:9 screens, sent after each change of the details panel.
    virtual void setiPhone5() { }

    bool detailsVisible() const { return m_detailsVisible; }
    void setDetailsVisible(bool visible) { m_detailsVisible = visible; } // setDetailsVisible:
    int32_t blinkCount() const { return m_blinkCount; }
    const std::shared_ptr<platform::Timer>& pinMarkTimer() const { return m_pinMarkTimer; }

    // Outlets.
    std::shared_ptr<platform::View> mainWeatherView;
    std::shared_ptr<platform::Label> currentTempLabel;
    std::shared_ptr<platform::Label> currentTempUnitsLabel;
    std::shared_ptr<platform::Label> weatherPhraseLabel;
    std::shared_ptr<platform::Label> feelsLikeLabel;
    std::shared_ptr<platform::ImageView> pinMark;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ImageView> severeWeatherBadge;
    std::shared_ptr<platform::Label> severeWeatherIndicator;
    std::shared_ptr<platform::Button> severeBadgeButton;
    std::shared_ptr<platform::Button> detailButton;
    std::shared_ptr<platform::View> detailsWeatherView;
    std::shared_ptr<platform::View> animatingView;
    std::shared_ptr<platform::Label> windLabel;
    std::shared_ptr<platform::Label> humidityLabel;
    std::shared_ptr<platform::Label> uvLabel;
    std::shared_ptr<platform::Label> dewPointLabel;
    std::shared_ptr<platform::Label> visibilityLabel;
    std::shared_ptr<platform::Label> pressureLabel;
    std::shared_ptr<platform::Label> sunriseLabel;
    std::shared_ptr<platform::Label> sunsetLabel;
    std::shared_ptr<platform::Label> windTitle;
    std::shared_ptr<platform::Label> humidityTitle;
    std::shared_ptr<platform::Label> uvTitle;
    std::shared_ptr<platform::Label> dewPointTitle;
    std::shared_ptr<platform::Label> visibilityTitle;
    std::shared_ptr<platform::Label> pressureTitle;
    std::shared_ptr<platform::Label> sunriseTitle;
    std::shared_ptr<platform::Label> sunsetTitle;
    std::shared_ptr<platform::View> nextPrecipitationView;
    std::shared_ptr<platform::ImageView> nextPrecipitationIcon;
    std::shared_ptr<platform::Label> nextPrecipitationDescriptionLabel;
    std::shared_ptr<platform::View> nextPrecipitationDisclosureContainer;
    std::shared_ptr<platform::ImageView> nextPrecipitationDisclosureIcon;

private:
    void updateSevereBadge(const std::shared_ptr<NRVLocation>&);
    void fillDetails(const std::shared_ptr<NRVLocation>&);
    void startBlinking();
    void stopBlinking();
    // The labels of the theme table with their theme keys.
    template <typename Function> void forEachThemedLabel(Function&&);
    std::shared_ptr<CurrentConditionViewDelegate> conditionDelegate() const;

    bool m_detailsVisible { false };
    std::shared_ptr<platform::Timer> m_pinMarkTimer;
    int32_t m_blinkCount { 0 };
};
