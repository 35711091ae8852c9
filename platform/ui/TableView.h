#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewScrollPosition { None = 0, Top, Middle, Bottom };

// A scroll view of rows in sections. The rows are asked of the data source lazily: reloadData
// only marks the table, the next layout (or a question about the rows) asks again. Cells that
// scroll out go to a pool by reuse identifier and are handed out again by
// dequeueReusableCellWithIdentifier.
//
// Inserting and deleting rows is checked as the platform checks it: after the outermost batch,
// every section must hold as many rows as before plus those inserted less those deleted, else
// NSInternalInconsistencyException is raised.
class TableView : public ScrollView {
    PLATFORM_OBJECT(TableView, ScrollView)
public:
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kDefaultSectionHeaderHeight = 22;

    TableView();
    TableView(const Rect& frame, TableViewStyle); // initWithFrame:style:
    explicit TableView(const Rect& frame);

    TableViewStyle style() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource>);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_tableDelegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate>);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { m_separatorStyle = style; }
    std::optional<Color> separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<Color> color) { m_separatorColor = color; }
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View>);
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View>);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View>);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }

    // Rows.
    void reloadData();
    int numberOfSections();
    // Raises NSRangeException for a section the table does not have.
    int numberOfRowsInSection(int section); // numberOfRowsInSection:
    Rect rectForRowAtIndexPath(const IndexPath&); // rectForRowAtIndexPath:
    Rect rectForHeaderInSection(int); // rectForHeaderInSection:
    std::optional<IndexPath> indexPathForRowAtPoint(Point); // indexPathForRowAtPoint:
    std::optional<IndexPath> indexPathForCell(const TableViewCell&) const; // indexPathForCell:
    // The cell on screen for the row; nothing when the row is not visible.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath&); // cellForRowAtIndexPath:
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(
        const std::string&); // dequeueReusableCellWithIdentifier:
    // The view over a section's rows; nothing when the section has none.
    std::shared_ptr<View> headerViewForSection(int);

    // Batches of updates.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPathsWithRowAnimation(
        const std::vector<IndexPath>&, TableViewRowAnimation); // insertRowsAtIndexPaths:withRowAnimation:
    void deleteRowsAtIndexPathsWithRowAnimation(
        const std::vector<IndexPath>&, TableViewRowAnimation); // deleteRowsAtIndexPaths:withRowAnimation:
    void insertSectionsWithRowAnimation(
        const std::vector<int>&, TableViewRowAnimation); // insertSections:withRowAnimation:
    void deleteSectionsWithRowAnimation(
        const std::vector<int>&, TableViewRowAnimation); // deleteSections:withRowAnimation:
    void reloadRowsAtIndexPathsWithRowAnimation(
        const std::vector<IndexPath>&, TableViewRowAnimation); // reloadRowsAtIndexPaths:withRowAnimation:

    // What the updates did, for tests: every insertion and deletion with its animation.
    struct RecordedUpdate {
        enum class Kind { InsertRows, DeleteRows, InsertSections, DeleteSections, ReloadRows, MoveRow };
        Kind kind;
        std::vector<IndexPath> indexPaths;
        std::vector<int> sections;
        TableViewRowAnimation animation;
    };
    const std::vector<RecordedUpdate>& recordedUpdates() const { return m_recordedUpdates; }
    // Every scroll to a row that code asked of the table (not a finger's), for tests; `duringUpdates` when it came
    // inside a batch.
    struct RecordedScroll {
        IndexPath indexPath;
        TableViewScrollPosition position;
        bool animated;
        bool duringUpdates;
        bool operator==(const RecordedScroll&) const = default;
    };
    const std::vector<RecordedScroll>& recordedScrolls() const { return m_recordedScrolls; }

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selectedRow; }
    void selectRowAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>&, bool animated,
        TableViewScrollPosition); // selectRowAtIndexPath:animated:scrollPosition:
    void deselectRowAtIndexPathAnimated(const IndexPath&, bool animated); // deselectRowAtIndexPath:animated:
    void scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath&, TableViewScrollPosition,
        bool animated); // scrollToRowAtIndexPath:atScrollPosition:animated:

    // Editing.
    bool isEditing() const { return m_isEditing; }
    void setEditing(bool editing) { setEditingAnimated(editing, false); }
    void setEditingAnimated(bool, bool animated); // setEditing:animated:
    // The editing style of a row: the delegate's answer, else delete for an editable row.
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(const IndexPath&);

    // What a finger does.
    // A tap on the row: selects it and tells the delegate, when selection is allowed.
    void tapRowAtIndexPath(const IndexPath&);
    // The insert or delete button of the row (in editing mode, or a swipe to delete).
    void commitEditingForRowAtIndexPath(const IndexPath&);
    // Drags a row to another place (another section too) with the reorder control.
    void dragRowAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to);
    // Scrolls so that the row comes into view and lays out the visible rows.
    void scrollRowToVisible(const IndexPath&);

    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // The line under each row: the separator colour in the plain style, none in the grouped one.
    std::optional<Color> separatorColorForCells() const;
    // style ("plain", "grouped"), rowHeight, sectionHeaderHeight, separatorStyle ("none",
    // "singleLine"), allowsSelection, allowsSelectionDuringEditing.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void contentOffsetDidChange() override;

private:
    Color defaultBackgroundColor() const;
    struct SectionModel {
        int rowCount { 0 };
        double headerHeight { 0 };
        double top { 0 };
        std::vector<double> rowHeights;
        std::shared_ptr<View> headerView;
    };
    struct PendingUpdates {
        int depth { 0 };
        int sectionsBefore { 0 };
        std::vector<int> rowsBefore;
        std::map<int, int> insertedRows;
        std::map<int, int> deletedRows;
        std::vector<std::pair<IndexPath, bool>> rowChanges;
        int insertedSections { 0 };
        int deletedSections { 0 };
        std::vector<int> insertedSectionIndexes;
        std::vector<int> deletedSectionIndexes;
    };

    void setUp();
    void ensureModel();
    void rebuildModel();
    void computeOffsets();
    void computeRowHeights(int section);
    void layoutVisibleRows();
    void recycleCell(const std::shared_ptr<TableViewCell>&);
    void recycleAllCells();
    void checkIndexPath(const IndexPath&);
    void scrollToRow(const IndexPath&, TableViewScrollPosition, bool animated);
    void openImplicitBatch();
    void closeImplicitBatch();
    void applyUpdates();
    double headerHeightForSection(int);
    std::shared_ptr<View> makeHeaderView(int section);

    TableViewStyle m_style { TableViewStyle::Plain };
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    double m_rowHeight { kDefaultRowHeight };
    double m_sectionHeaderHeight { kDefaultSectionHeaderHeight };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    std::optional<Color> m_separatorColor;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    bool m_allowsSelection { true };
    bool m_allowsSelectionDuringEditing { false };
    bool m_isEditing { false };

    bool m_needsReload { true };
    bool m_isLayingOut { false };
    std::vector<SectionModel> m_sections;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusePool;
    std::optional<IndexPath> m_selectedRow;
    PendingUpdates m_pending;
    std::vector<RecordedUpdate> m_recordedUpdates;
    std::vector<RecordedScroll> m_recordedScrolls;
};

} // namespace platform
