#pragma once

#include "platform/base/Object.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>
#include <vector>

class NRVHourlyForecast;
class NRVLocation;

// The rows of the hourly list: the full hours (the fine-grid ones first), with the quarter-hours of
// the open hour beneath it. It holds copies of the view's state, which the view pushes.
class HourlyDataSource : public platform::Object, public platform::TableViewDataSource {
    PLATFORM_OBJECT(HourlyDataSource, platform::Object)
public:
    using Records = std::vector<std::shared_ptr<NRVHourlyForecast>>;

    int tableViewNumberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;

    std::shared_ptr<NRVLocation> location;
    Records fineGridHourlyData;
    Records hourlyDetailData;
    int expandedRowIndex { -1 };
    int numberOfExpandedRows { 0 };
    int numberOfFineGridHourlyData { 0 };
};
