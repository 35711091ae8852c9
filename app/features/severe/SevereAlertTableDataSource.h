/*
 * Adapts a plain vector of alerts to the table's data source interface. The owner calls
 * setLocalAlerts and then reloads the table, because the setter itself notifies nobody. Row
 * numbers are indexes into that vector, so a selected row can be looked up through localAlerts.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>
#include <string>
#include <vector>

class NRVLocation;
class NRVSevereWeather;

// The rows of the severe-alert list: one section, one row an alert.
class SevereAlertTableDataSource : public platform::Object, public platform::TableViewDataSource {
    PLATFORM_OBJECT(SevereAlertTableDataSource, platform::Object)
public:
    // These names serve both as image names and as the background's accessibility identifier, so
    // changing one changes both.
    static constexpr const char* kCellBackground = "Settings Clear Cell Background";
    static constexpr const char* kLastCellBackground = "Settings Clear Cell Bottom Background";

    SevereAlertTableDataSource() = default;

    // The last row has the rounded bottom.
    static const char* backgroundImageNameForRow(int row, int rowCount);
    // "%@ for %@" of the headline and the area; absent parts are empty.
    static std::string titleForAlert(const NRVSevereWeather&);

    int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;

    // Returns a reference to the live list; its contents change with the next setLocalAlerts.
    const std::vector<std::shared_ptr<NRVSevereWeather>>& localAlerts() const { return m_localAlerts; }
    void setLocalAlerts(std::vector<std::shared_ptr<NRVSevereWeather>> alerts) { m_localAlerts = std::move(alerts); }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(std::shared_ptr<NRVLocation> location) { m_currentLocation = std::move(location); }

private:
    // Row n shows element n. A null element still takes up a row, with an empty title.
    std::vector<std::shared_ptr<NRVSevereWeather>> m_localAlerts;
    std::shared_ptr<NRVLocation> m_currentLocation;
};
