#include "app/features/severe/SevereAlertViewController.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/services/NRVMainBundle.h"
#include "platform/ui/Label.h"

SevereAlertViewController::SevereAlertViewController()
{
    registerOutlet("titleLabel", titleLabel);
    registerOutlet("headlinesLabel", headlinesLabel);
    registerAction("closePressed:", [this](const std::shared_ptr<platform::Object>&) { closePressed(); });
}

void SevereAlertViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    if (titleLabel)
        titleLabel->setText(NRVMainBundle::localizedStringForKey("severe.view.title"));
    if (headlinesLabel)
        headlinesLabel->setText(headlinesText());
}

void SevereAlertViewController::setCurrentLocation(std::shared_ptr<NRVLocation> location)
{
    m_currentLocation = std::move(location);
    if (headlinesLabel)
        headlinesLabel->setText(headlinesText());
}

std::string SevereAlertViewController::headlinesText() const
{
    std::string text;
    if (!m_currentLocation)
        return text;
    for (const auto& alert : m_currentLocation->severeWeatherAlerts()) {
        if (!alert || !alert->headline())
            continue;
        if (!text.empty())
            text += '\n';
        text += *alert->headline();
    }
    return text;
}

void SevereAlertViewController::closePressed() { dismissPopupView(); }
