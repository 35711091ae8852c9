#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

class NRVSevereWeather;

namespace platform {
class Label;
}

// One row of the severe-alert list: the alert's headline and area.
class SevereAlertCell : public NRVTableViewCell {
    PLATFORM_OBJECT(SevereAlertCell, NRVTableViewCell)
public:
    SevereAlertCell();

    const std::shared_ptr<NRVSevereWeather>& severeAlert() const { return m_severeAlert; }
    void initWithAlert(std::shared_ptr<NRVSevereWeather> alert) { m_severeAlert = std::move(alert); } // initWithAlert:

    // Outlets.
    std::shared_ptr<platform::Label> alertLabel;

private:
    std::shared_ptr<NRVSevereWeather> m_severeAlert;
};
