/*
 * Finds a cell under its class name, first in the table's reuse pool and then in the layout of
 * that name. A null table skips the pool. The typed path takes its class test as a function, so
 * the header's template stays small.
 */
#include "app/shell/NRVTableViewCell.h"

#include "app/shell/NRVView.h"
#include "platform/base/Log.h"
#include "platform/ui/TableView.h"

std::shared_ptr<platform::TableViewCell> NRVTableViewCell::loadCell(const std::string& className)
{
    auto object = NRVView::viewFromNIBNamed(className);
    auto cell = std::dynamic_pointer_cast<platform::TableViewCell>(object);
    if (object && !cell)
        platform::logFormat("The layout %@ holds a %@ first, not a cell", className, object->className());
    return cell;
}

std::shared_ptr<platform::TableViewCell> NRVTableViewCell::cellFromTableViewForClassName(
    platform::TableView* table, const std::string& className)
{
    if (table) {
        if (auto reused = table->dequeueReusableCellWithIdentifier(className))
            return reused;
    }
    return loadCell(className);
}

std::shared_ptr<platform::TableViewCell> NRVTableViewCell::typedCell(platform::TableView* table,
    const std::string& className, const std::function<bool(const std::shared_ptr<platform::TableViewCell>&)>& isOfClass)
{
    if (table) {
        auto reused = table->dequeueReusableCellWithIdentifier(className);
        // A reused cell of the wrong class is dropped, not returned to the table, and the layout
        // is loaded instead.
        if (reused && isOfClass(reused))
            return reused;
    }
    auto cell = loadCell(className);
    // loadCell has already logged an object that is no cell; this catches a real cell of another
    // class.
    if (cell && !isOfClass(cell)) {
        platform::logFormat("The layout %@ holds a %@ first, not a %@", className, cell->className(), className);
        return nullptr;
    }
    return cell;
}
