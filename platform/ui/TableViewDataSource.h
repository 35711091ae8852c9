#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class TableView;

// Where a table gets its rows. The row count and the cells are required.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView&) { return 1; } // numberOfSectionsInTableView:
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0; // tableView:numberOfRowsInSection:
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&)
        = 0; // tableView:cellForRowAtIndexPath:
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int)
    {
        return std::nullopt;
    } // tableView:titleForHeaderInSection:
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&)
    {
        return true;
    } // tableView:canEditRowAtIndexPath:
    // Rows can be moved only when the data source moves them.
    virtual bool tableViewCanMoveRowAtIndexPath(TableView&, const IndexPath&)
    {
        return respondsToMoveRowAtIndexPath();
    } // tableView:canMoveRowAtIndexPath:

    // Optional operations whose absence changes what the table offers: a data source that
    // implements one also answers true from its respondsTo... operation.
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, const IndexPath&)
    {
    } // tableView:commitEditingStyle:forRowAtIndexPath:
    virtual bool respondsToCommitEditingStyle() const { return false; }
    virtual void tableViewMoveRowAtIndexPathToIndexPath(TableView&, const IndexPath& /*from*/, const IndexPath& /*to*/)
    {
    } // tableView:moveRowAtIndexPath:toIndexPath:
    virtual bool respondsToMoveRowAtIndexPath() const { return false; }
};

} // namespace platform
