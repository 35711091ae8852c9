/*
 * Runs a screen built around one table, taking the table from a layout file when there is one and
 * making it otherwise. Asking for the table loads the view, and loadView then fills in the screen
 * as data source and delegate where none is set. The first appearance loads the rows, and
 * subclasses supply them through the data source methods.
 */
#include "platform/ui/TableViewController.h"

#include "platform/base/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/RefreshControl.h"

namespace platform {

TableViewController::TableViewController()
{
    registerOutletSetter("tableView", [this](const std::shared_ptr<Object>& object) {
        auto table = std::dynamic_pointer_cast<TableView>(object);
        // A null object is accepted and clears the table; an object of another type is refused.
        if (object && !table)
            return false;
        m_tableView = table;
        return true;
    });
}

TableViewController::TableViewController(TableViewStyle style)
    : TableViewController()
{
    // Used only when loadView makes the table itself.
    m_style = style;
}

std::shared_ptr<TableView> TableViewController::tableView()
{
    // Called for its effect: loading the view fills m_tableView. The result is still null if the
    // layout holds no table.
    view();
    return m_tableView;
}

void TableViewController::setTableView(std::shared_ptr<TableView> table)
{
    m_tableView = table;
    setView(std::move(table));
}

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control)
{
    if (m_refreshControl && m_refreshControl->superview())
        m_refreshControl->removeFromSuperview();
    m_refreshControl = std::move(control);
    if (!m_refreshControl)
        return;
    auto table = tableView();
    // The negative y ends the control at 0, right where the rows begin.
    m_refreshControl->setFrame({ 0, -RefreshControl::kHeight, table->bounds().width(), RefreshControl::kHeight });
    m_refreshControl->setAutoresizingMask(AutoresizingFlexibleWidth);
    table->addSubview(m_refreshControl);
}

void TableViewController::loadView()
{
    auto self = sharedAs<TableViewController>();
    auto name = nibName().value_or(className());
    std::error_code error;
    auto folder = nibBundleFolder();
    // With the error code a failed lookup counts as no file instead of throwing.
    if (!folder.empty() && std::filesystem::exists(folder / (name + ".layout.json"), error)) {
        ViewController::loadView();
        // The layout may have connected the outlet already; otherwise its root view is used if
        // that is a table.
        if (!m_tableView)
            m_tableView = std::dynamic_pointer_cast<TableView>(ViewController::view());
    } else {
        auto frame = Application::sharedApplication()->applicationFrame();
        setTableView(std::make_shared<TableView>(Rect { 0, 0, frame.width(), frame.height() }, m_style));
    }
    if (!m_tableView)
        return;
    // The screen owns the table, so it passes itself weakly to avoid a cycle.
    if (!m_tableView->dataSource())
        m_tableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    if (!m_tableView->delegate())
        m_tableView->setDelegate(std::weak_ptr<TableViewDelegate>(self));
}

void TableViewController::viewWillAppear(bool animated)
{
    auto table = tableView();
    if (!table)
        return;
    // Later appearances keep the loaded rows, so a screen whose data changes must reload the table
    // itself.
    if (!m_hasLoadedRows) {
        m_hasLoadedRows = true;
        table->reloadData();
    }
    if (m_clearsSelectionOnViewWillAppear) {
        if (auto selected = table->indexPathForSelectedRow())
            table->deselectRowAtIndexPathAnimated(*selected, animated);
    }
}

std::shared_ptr<TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(
    TableView&, const IndexPath& indexPath)
{
    // The default row count is 0, so a table gets here when a subclass reports rows without
    // overriding this method.
    Exception::raise(NSInternalInconsistencyException, "%@ gives no cell for the row %@", className(), indexPath);
}

} // namespace platform
