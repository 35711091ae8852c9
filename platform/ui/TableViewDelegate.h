#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>

namespace platform {

class TableView;
class View;

// What a table tells and asks its delegate, besides the scroll view's calls. Every operation is
// optional; an answer of nothing means the table's own default.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&)
    {
        return std::nullopt;
    } // tableView:heightForRowAtIndexPath:
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const IndexPath&) {
    } // tableView:willDisplayCell:forRowAtIndexPath:
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {
    } // tableView:didSelectRowAtIndexPath:
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {
    } // tableView:didDeselectRowAtIndexPath:
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int)
    {
        return nullptr;
    } // tableView:viewForHeaderInSection:
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, int)
    {
        return std::nullopt;
    } // tableView:heightForHeaderInSection:
    // Nothing: delete for every editable row.
    virtual std::optional<TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        TableView&, const IndexPath&)
    {
        return std::nullopt;
    } // tableView:editingStyleForRowAtIndexPath:
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {
    } // tableView:accessoryButtonTappedForRowWithIndexPath:
};

} // namespace platform
