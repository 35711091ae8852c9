#pragma once

#include "app/shell/NRVViewController.h"

#include <memory>
#include <string>

class NRVLocation;

namespace platform {
class Label;
}

// The severe-alert popup, for now the headlines of the given place's alerts and a close button.
class SevereAlertViewController : public NRVViewController {
    PLATFORM_OBJECT(SevereAlertViewController, NRVViewController)
public:
    SevereAlertViewController();

    void viewDidLoad() override;
    std::string pageName() override { return {}; }
    void closePressed();

    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(std::shared_ptr<NRVLocation>); // setCurrentLocation:
    // One headline a line, in the order of the place's alerts.
    std::string headlinesText() const;

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> headlinesLabel;

private:
    std::shared_ptr<NRVLocation> m_currentLocation;
};
