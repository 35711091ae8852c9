/*
 * Declares the source that turns a place's narratives into table rows, for the view that owns it
 * to fill and hand to its table.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>

class NRVLocation;

// The rows of the 36-hour list: the place's first three narratives.
class ThirtySixHourDataSource : public platform::Object, public platform::TableViewDataSource {
    PLATFORM_OBJECT(ThirtySixHourDataSource, platform::Object)
public:
    static constexpr int kMaximumRows = 3;

    int tableViewNumberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;

    // Null means an empty table. Set it before the table reloads, since the row count is read from
    // it.
    std::shared_ptr<NRVLocation> location;
};
