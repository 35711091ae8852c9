#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace platform {

class RefreshControl;

// A screen whose view is a table that it feeds and hears. Without a layout it makes a table of
// the application frame; a layout's table is wired to the screen unless the layout wired it.
// The table is loaded when the screen first appears.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    PLATFORM_OBJECT(TableViewController, ViewController)
public:
    TableViewController();
    explicit TableViewController(TableViewStyle); // initWithStyle:

    std::shared_ptr<TableView> tableView();
    void setTableView(std::shared_ptr<TableView>);
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }
    const std::shared_ptr<RefreshControl>& refreshControl() const { return m_refreshControl; }
    // Puts the control above the table's rows.
    void setRefreshControl(std::shared_ptr<RefreshControl>);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // A screen that shows rows provides these.
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override;

private:
    TableViewStyle m_style { TableViewStyle::Plain };
    std::shared_ptr<TableView> m_tableView;
    std::shared_ptr<RefreshControl> m_refreshControl;
    bool m_clearsSelectionOnViewWillAppear { true };
    bool m_hasLoadedRows { false };
};

} // namespace platform
