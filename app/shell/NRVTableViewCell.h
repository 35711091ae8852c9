#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class TableView;
}

// The base of the application's cells: a cell reused by its class name, or loaded from the layout
// named after its class in the main bundle.
class NRVTableViewCell : public platform::TableViewCell {
    PLATFORM_OBJECT(NRVTableViewCell, platform::TableViewCell)
public:
    using platform::TableViewCell::TableViewCell;

    // The table's reusable cell under the class name, whatever its class; else the layout's first
    // object when it is a cell. Nothing (logged) when neither gives a cell.
    static std::shared_ptr<platform::TableViewCell> cellFromTableViewForClassName(
        platform::TableView*, const std::string& className); // cellFromTableView:
    // cellFromTableView: sent to the class T. A reused cell of another class counts as none (the
    // layout is loaded); a layout whose first object is no T answers nothing (logged).
    template <typename T> static std::shared_ptr<T> cellFromTableView(platform::TableView* table)
    {
        return std::dynamic_pointer_cast<T>(
            typedCell(table, T::staticClassName(), [](const std::shared_ptr<platform::TableViewCell>& cell) {
                return std::dynamic_pointer_cast<T>(cell) != nullptr;
            }));
    }

    // A hook for cells that fade their data; nothing calls it.
    virtual void setAlphaForDataElements(float) { } // setAlphaForDataElements:

private:
    static std::shared_ptr<platform::TableViewCell> typedCell(platform::TableView*, const std::string& className,
        const std::function<bool(const std::shared_ptr<platform::TableViewCell>&)>& isOfClass);
    static std::shared_ptr<platform::TableViewCell> loadCell(const std::string& className);
};
