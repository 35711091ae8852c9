#pragma once

#include "platform/base/Object.h"
#include "platform/ui/TableViewDataSource.h"

#include <memory>

class NRVLocation;

namespace platform {
class TableView;
class TimeZone;
}

// The rows of the marine page: one a marine forecast of the place.
class MarineDataSource : public platform::Object, public platform::TableViewDataSource {
    PLATFORM_OBJECT(MarineDataSource, platform::Object)
public:
    int tableViewNumberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;

    // Names every tide of the place after its part of the day in the place's zone.
    static void nameTides(const NRVLocation&);

    std::shared_ptr<NRVLocation> location;
    // Nothing sets it, so every row loads a fresh cell from its layout.
    std::weak_ptr<platform::TableView> marineTable;
};
