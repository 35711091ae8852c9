#pragma once

#include "platform/base/Object.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>
#include <vector>

class NRVDailyForecast;
class NRVLocation;

// The rows of the ten-day list: one a day, with the open day's detail row beneath it. It holds
// copies of the view's state, which the view pushes.
class TenDayDataSource : public platform::Object, public platform::TableViewDataSource {
    PLATFORM_OBJECT(TenDayDataSource, platform::Object)
public:
    int tableViewNumberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;

    std::shared_ptr<NRVLocation> location;
    int expandedRowIndex { -1 };
    int numberOfExpandedRows { 0 };
    std::vector<std::shared_ptr<NRVDailyForecast>> fineGridTenDayData;
};
