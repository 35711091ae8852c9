/*
 * Declares a popup screen that is the data source and delegate of its own table and also answers
 * for the bar's back item. The opener sets the selection and the delegate before the view loads;
 * the overrides then serve the table from those fields and from fixed constants.
 */
#pragma once

#include "app/screens/units/UnitsOfMeasureDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class NavigationItem;
class TableView;
}

// The units screen: imperial, metric and hybrid as three rows, the current one checked. A choice
// is reported to the opener and closes the screen; the back item and the settings button close it
// without one.
class UnitsOfMeasureViewController : public NRVViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::NavigationBarDelegate {
    PLATFORM_OBJECT(UnitsOfMeasureViewController, NRVViewController)
public:
    // Cells are looked up for reuse and created under this one identifier; with two different ones
    // no cell would be reused.
    static constexpr const char* kCellIdentifier = "Something";
    // Must equal the number of entries in kRows, because the row checks that guard its indexing
    // compare with this value.
    static constexpr int kRowCount = 3;
    static constexpr double kRowHeight = 60;

    UnitsOfMeasureViewController();
    ~UnitsOfMeasureViewController() override;

    int popupMode() const override { return 1; }
    std::string pageName() override { return "Units"; }
    void viewDidLoad() override;

    int64_t unitOfMeasureSelection() const { return m_unitOfMeasureSelection; }
    // Does not reload the table, so a change after viewDidLoad shows only when the cells are asked
    // for again.
    void setUnitOfMeasureSelection(int64_t selection) { m_unitOfMeasureSelection = selection; } // setUnitOfMeasureSelection:
    // Null once the opener is gone, so callers must test the result before use.
    std::shared_ptr<UnitsOfMeasureDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UnitsOfMeasureDelegate> delegate) { m_delegate = std::move(delegate); } // setDelegate:
    const std::string& sectionHeader() const { return m_sectionHeader; }
    void setSectionHeader(std::string header) { m_sectionHeader = std::move(header); } // setSectionHeader:

    void settingsButtonPushed(); // settingsButtonPushed:

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override
    {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    bool navigationBarShouldPopItem(platform::NavigationBar&, platform::NavigationItem&) override;

    // Outlets.
    std::shared_ptr<platform::NavigationItem> navItem;
    std::shared_ptr<platform::NavigationBar> navBar;
    std::shared_ptr<platform::TableView> tableView;

private:
    // 0 is imperial, so that row is checked when the opener sets nothing.
    int64_t m_unitOfMeasureSelection { 0 };
    // Weak, so the screen does not keep its opener alive.
    std::weak_ptr<UnitsOfMeasureDelegate> m_delegate;
    std::string m_sectionHeader;
};
