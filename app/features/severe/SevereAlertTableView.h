#pragma once

#include "app/shell/NRVView.h"

#include <memory>

class NRVLocation;
class NRVSevereWeather;
class SevereAlertDetailView;
class SevereAlertTableDataSource;

namespace platform {
class TableView;
}

// The list state of the severe-alert popup: a table of the place's alerts.
class SevereAlertTableView : public NRVView {
    PLATFORM_OBJECT(SevereAlertTableView, NRVView)
public:
    SevereAlertTableView();

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    void setLocation(std::shared_ptr<NRVLocation> location) { m_location = std::move(location); }
    // Kept for callers that hand them over; the list does not read them.
    std::shared_ptr<SevereAlertTableDataSource> severeAlertDataSource;
    std::shared_ptr<NRVSevereWeather> currentSevereAlert;
    std::shared_ptr<SevereAlertDetailView> severeAlertDetailView;

    // Outlets.
    std::shared_ptr<platform::TableView> severeTable;

private:
    std::shared_ptr<NRVLocation> m_location;
};
