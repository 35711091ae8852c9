#pragma once

#include "app/shell/NRVView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <memory>
#include <optional>
#include <string>

class NRVLocation;
class NRVSevereWeather;

namespace platform {
class Label;
class TextView;
}

// One alert in full: "<headline> for <area>", until when it holds, and its text.
class SevereAlertDetailView : public NRVView, public platform::ScrollViewDelegate {
    PLATFORM_OBJECT(SevereAlertDetailView, NRVView)
public:
    static constexpr const char* kTitleFontName = "HelveticaNeue-Bold";
    static constexpr double kTitleWidth = 260;
    static constexpr double kTitleMaximumHeight = 30;

    SevereAlertDetailView();

    // 14 points when the title fits in two lines of the title's width, else 12.
    static platform::Font titleFontForText(const std::string&);

    // Fills the labels and the text from the current alert and place.
    void populateAlertLabels();
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    const std::shared_ptr<NRVSevereWeather>& currentAlert() const { return m_currentAlert; }
    void setCurrentAlert(std::shared_ptr<NRVSevereWeather> alert) { m_currentAlert = std::move(alert); }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(std::shared_ptr<NRVLocation> location) { m_currentLocation = std::move(location); }
    const std::optional<std::string>& alertText() const { return m_alertText; }
    void setAlertText(std::optional<std::string> text) { m_alertText = std::move(text); }
    double contentOffset() const { return m_contentOffset; }

    // Outlets.
    std::shared_ptr<platform::Label> alertDescriptionLocationLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::TextView> alertTextView;

private:
    std::shared_ptr<NRVSevereWeather> m_currentAlert;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::optional<std::string> m_alertText;
    double m_contentOffset { 0 };
};
