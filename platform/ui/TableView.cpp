/*
 * Shows sections of rows from a data source, keeping cells just for the rows in sight. Many
 * changes merely mark the model stale; ensureModel later has rebuildModel read counts, headers and
 * heights, which computeOffsets turns into positions. On layout and on scrolling,
 * layoutVisibleRows compares those positions with the bounds, recycles cells that left and asks
 * for those that came in. Batched updates are checked against the data source's new counts before
 * the model is rebuilt. Callbacks can re-enter the table, so flags are set before they run.
 */
#include "platform/ui/TableView.h"

#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/SubviewSlot.h"

#include <algorithm>

namespace platform {

namespace {
    constexpr double kGroupedInset = 10;
}

TableView::TableView() { setUp(); }

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
{
    setUp();
}

TableView::TableView(const Rect& frame)
    : ScrollView(frame)
{
    setUp();
}

Color TableView::defaultBackgroundColor() const
{
    return m_style == TableViewStyle::Grouped ? Color::fromBytes(239, 239, 244) : Color::whiteColor();
}

void TableView::setUp()
{
    setBackgroundColor(defaultBackgroundColor());
    // The setter answers false for an object that is not a table delegate, so a wrong connection
    // can be reported. A null object passes the test and clears the delegate. The data source's
    // setter below works the same way.
    registerOutletSetter("delegate", [this](const std::shared_ptr<Object>& object) {
        auto delegate = std::dynamic_pointer_cast<TableViewDelegate>(object);
        if (object && !delegate)
            return false;
        setDelegate(delegate);
        return true;
    });
    registerOutletSetter("dataSource", [this](const std::shared_ptr<Object>& object) {
        auto dataSource = std::dynamic_pointer_cast<TableViewDataSource>(object);
        if (object && !dataSource)
            return false;
        setDataSource(dataSource);
        return true;
    });
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // The counts belong to the old data source, so the model is read again at the next layout or
    // query, not here.
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    // The scroll view keeps its own delegate reference; without this the same object would miss
    // the scrolling callbacks.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    // With a reload pending the rebuild computes the heights anyway, and the present sections may
    // no longer match the data source.
    if (m_needsReload)
        return;
    // The rows stay; only their heights are asked again.
    for (int section = 0; section < static_cast<int>(m_sections.size()); ++section)
        computeRowHeights(section);
    computeOffsets();
    setNeedsLayout();
}

void TableView::computeRowHeights(int section)
{
    auto& model = m_sections[static_cast<size_t>(section)];
    // Rows start at the table's row height, and the delegate may replace single ones. With a
    // default of 44 and answers of 60, nothing and -5, the heights become 60, 44 and 0.
    model.rowHeights.assign(static_cast<size_t>(model.rowCount), m_rowHeight);
    auto delegate = m_tableDelegate.lock();
    for (int row = 0; delegate && row < model.rowCount; ++row) {
        if (auto height = delegate->tableViewHeightForRowAtIndexPath(*this, { section, row }))
            model.rowHeights[static_cast<size_t>(row)] = std::max(0.0, *height);
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> view)
{
    // Index 0 puts it behind the other subviews. layoutVisibleRows counts on that when it picks
    // the index for new cells.
    replaceSubviewInSlot(*this, m_backgroundView, std::move(view), 0, true);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    replaceSubviewInSlot(*this, m_tableHeaderView, std::move(view), std::nullopt, false);
    // The header's height is the starting point of the section offsets, so they have to be
    // computed again. The view keeps its own height; layoutVisibleRows gives it the table's width.
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    replaceSubviewInSlot(*this, m_tableFooterView, std::move(view), std::nullopt, false);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::reloadData()
{
    // Cells go back to the pool at once, while the data source is not asked until the next layout
    // or query, so several reloads in a row cost one rebuild. Unlike a batch update, a reload also
    // drops the selection.
    recycleAllCells();
    m_selectedRow.reset();
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::ensureModel()
{
    if (m_needsReload)
        rebuildModel();
}

void TableView::rebuildModel()
{
    // Cleared before the callbacks below: a data source or delegate that asks the table for its
    // counts would otherwise start another rebuild through ensureModel.
    m_needsReload = false;
    recycleAllCells();
    for (auto& section : m_sections) {
        // A delegate may have moved its header view into another parent, so it is removed only
        // while it is still this table's.
        if (section.headerView && section.headerView->superview().get() == this)
            section.headerView->removeFromSuperview();
    }
    m_sections.clear();
    auto dataSource = m_dataSource.lock();
    // Without a data source the table has no sections, but the offsets are still computed so that
    // the content covers the table's header and footer views.
    if (!dataSource) {
        computeOffsets();
        return;
    }
    // Holds the table alive in case a callback lets go of its last other owner.
    auto self = sharedAs<TableView>();
    int sectionCount = std::max(0, dataSource->numberOfSectionsInTableView(*this));
    m_sections.resize(static_cast<size_t>(sectionCount));
    // All row counts are stored before the header and height callbacks run, so those can ask
    // numberOfRowsInSection about any section. Negative counts are taken as 0.
    for (int section = 0; section < sectionCount; ++section)
        m_sections[static_cast<size_t>(section)].rowCount
            = std::max(0, dataSource->tableViewNumberOfRowsInSection(*this, section));
    for (int section = 0; section < sectionCount; ++section) {
        auto& model = m_sections[static_cast<size_t>(section)];
        // The view has to be stored before the height is computed, since headerHeightForSection
        // looks at it. A header of height 0 is kept in the model but not added as a subview.
        model.headerView = makeHeaderView(section);
        model.headerHeight = headerHeightForSection(section);
        if (model.headerView && model.headerHeight > 0)
            addSubview(model.headerView);
        computeRowHeights(section);
    }
    computeOffsets();
}

std::shared_ptr<View> TableView::makeHeaderView(int section)
{
    if (auto delegate = m_tableDelegate.lock()) {
        // A view from the delegate wins over a title from the data source. With neither, the
        // section has no header view.
        if (auto view = delegate->tableViewViewForHeaderInSection(*this, section))
            return view;
    }
    auto dataSource = m_dataSource.lock();
    auto title = dataSource ? dataSource->tableViewTitleForHeaderInSection(*this, section) : std::nullopt;
    if (!title)
        return nullptr;
    auto label = std::make_shared<Label>();
    label->setText(*title);
    label->setFont(Font::boldSystemFontOfSize(m_style == TableViewStyle::Plain ? 18 : 17));
    if (m_style == TableViewStyle::Plain) {
        label->setBackgroundColor(Color::fromBytes(247, 247, 247));
        label->setTextColor(Color::blackColor());
    } else {
        label->setBackgroundColor(Color::clearColor());
        label->setTextColor(Color::fromBytes(76, 86, 108));
    }
    return label;
}

double TableView::headerHeightForSection(int section)
{
    // The delegate's height comes first, with negatives raised to 0. Otherwise a section with a
    // header view gets the table's header height, and one without gets a gap of 10 in a grouped
    // table and nothing in a plain one.
    if (auto delegate = m_tableDelegate.lock()) {
        if (auto height = delegate->tableViewHeightForHeaderInSection(*this, section))
            return std::max(0.0, *height);
    }
    auto& model = m_sections[static_cast<size_t>(section)];
    if (model.headerView)
        return m_sectionHeaderHeight;
    return m_style == TableViewStyle::Grouped ? kGroupedInset : 0;
}

void TableView::computeOffsets()
{
    // Positions run down the content. With a table header of 50, a section header of 20 and two
    // rows of 44, the first section starts at 50 and the next at 50 + 20 + 88 = 158. A footer of
    // 30 after that makes the content 188 high.
    double y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    for (auto& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (double height : section.rowHeights)
            y += height;
    }
    if (m_tableFooterView)
        y += m_tableFooterView->frame().height();
    setContentSize({ bounds().width(), y });
}

int TableView::numberOfSections()
{
    ensureModel();
    return static_cast<int>(m_sections.size());
}

int TableView::numberOfRowsInSection(int section)
{
    // The index is checked against a current model, so methods that go on to use m_sections call
    // this first, some of them for the check alone.
    ensureModel();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        Exception::raise(
            NSRangeException, "Section (%d) beyond bounds (%d).", section, static_cast<int>(m_sections.size()));
    return m_sections[static_cast<size_t>(section)].rowCount;
}

void TableView::checkIndexPath(const IndexPath& indexPath)
{
    int rows = numberOfRowsInSection(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= rows)
        Exception::raise(
            NSRangeException, "Row (%d) beyond bounds (%d) for section (%d).", indexPath.row, rows, indexPath.section);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    checkIndexPath(indexPath);
    auto& section = m_sections[static_cast<size_t>(indexPath.section)];
    // The row's top is the sum of the heights before it, so the cost grows with the row number.
    // Grouped rows are inset by 10 on both sides: in a table 320 wide they are 300 wide.
    double y = section.top + section.headerHeight;
    for (int row = 0; row < indexPath.row; ++row)
        y += section.rowHeights[static_cast<size_t>(row)];
    double inset = m_style == TableViewStyle::Grouped ? kGroupedInset : 0;
    return { inset, y, bounds().width() - 2 * inset, section.rowHeights[static_cast<size_t>(indexPath.row)] };
}

Rect TableView::rectForHeaderInSection(int section)
{
    // Called for its effects: it brings the model up to date and raises for a section out of
    // range.
    numberOfRowsInSection(section);
    auto& model = m_sections[static_cast<size_t>(section)];
    return { 0, model.top, bounds().width(), model.headerHeight };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point)
{
    ensureModel();
    for (int section = 0; section < static_cast<int>(m_sections.size()); ++section) {
        auto& model = m_sections[static_cast<size_t>(section)];
        double y = model.top + model.headerHeight;
        for (int row = 0; row < model.rowCount; ++row) {
            double height = model.rowHeights[static_cast<size_t>(row)];
            // A row owns its top edge but not its bottom one: with rows of 44 from 0, y = 44 is
            // row 1. Rows of height 0 can't be hit. The x position plays no part, and a point on a
            // header or past the last row gives no path.
            if (point.y >= y && point.y < y + height)
                return IndexPath { section, row };
            y += height;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (auto& [indexPath, visible] : m_visibleCells) {
        // Cells are matched by identity, and only those now on show, so a cell waiting in the
        // reuse pool has no path.
        if (visible.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    ensureModel();
    // A row out of sight has no cell, which gives null rather than a cell made for the purpose.
    auto found = m_visibleCells.find(indexPath);
    return found == m_visibleCells.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    // Pending layout is done first, or the answer could describe the rows from before a reload or
    // scroll.
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<IndexPath> indexPaths;
    for (auto& [indexPath, cell] : m_visibleCells)
        indexPaths.push_back(indexPath);
    return indexPaths;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto found = m_reusePool.find(identifier);
    if (found == m_reusePool.end() || found->second.empty())
        return nullptr;
    // The cell leaves the pool here, so it can't be handed out twice, and it is reset before the
    // data source fills it again. A null answer means the caller has to make a cell.
    auto cell = found->second.back();
    found->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<View> TableView::headerViewForSection(int section)
{
    numberOfRowsInSection(section);
    return m_sections[static_cast<size_t>(section)].headerView;
}

void TableView::recycleCell(const std::shared_ptr<TableViewCell>& cell)
{
    if (cell->superview().get() == this)
        cell->removeFromSuperview();
    // A cell without an identifier could not be asked for again, so the table just lets it go.
    if (!cell->reuseIdentifier().empty())
        m_reusePool[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleAllCells()
{
    // The map is emptied before any cell is removed, so code that runs during the removal finds no
    // cells that are on their way out.
    auto cells = std::exchange(m_visibleCells, {});
    for (auto& [indexPath, cell] : cells)
        recycleCell(cell);
}

void TableView::layoutSubviews()
{
    ensureModel();
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    layoutVisibleRows();
}

void TableView::contentOffsetDidChange()
{
    // Scrolling swaps cells straight away. While a reload is pending the sections are out of date,
    // and the coming layout places the rows; during a layout the pass in progress does.
    if (!m_needsReload && !m_isLayingOut)
        layoutVisibleRows();
}

void TableView::layoutVisibleRows()
{
    if (m_isLayingOut)
        return;
    m_isLayingOut = true;
    // The destructor clears the flag however the scope is left, including when an exception
    // unwinds it. A flag left set would stop the table from placing rows ever again.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard { m_isLayingOut };

    auto self = sharedAs<TableView>();
    // The bounds are compared directly with content positions: their origin moves with the scroll
    // offset.
    auto visible = bounds();
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ 0, 0, visible.width(), m_tableHeaderView->frame().height() });

    std::vector<std::pair<IndexPath, Rect>> wanted;
    for (int section = 0; section < static_cast<int>(m_sections.size()); ++section) {
        auto& model = m_sections[static_cast<size_t>(section)];
        if (model.headerView)
            model.headerView->setFrame({ 0, model.top, visible.width(), model.headerHeight });
        double y = model.top + model.headerHeight;
        double inset = m_style == TableViewStyle::Grouped ? kGroupedInset : 0;
        for (int row = 0; row < model.rowCount; ++row) {
            double height = model.rowHeights[static_cast<size_t>(row)];
            Rect rowRect { inset, y, visible.width() - 2 * inset, height };
            // Rows that merely touch an edge are left out. With 100 to 300 in sight and rows of 44
            // from 0, row 2 (88 to 132) through row 6 (264 to 308) are wanted, while row 7 starts
            // at 308 and is not.
            if (y < visible.maxY() && y + height > visible.minY())
                wanted.push_back({ { section, row }, rowRect });
            y += height;
        }
    }
    if (m_tableFooterView) {
        // computeOffsets counted the footer into the content height, so its top is that height
        // less its own: 188 - 30 = 158.
        m_tableFooterView->setFrame({ 0, contentSize().height - m_tableFooterView->frame().height(), visible.width(),
            m_tableFooterView->frame().height() });
    }

    // Cells that left the view are recycled before new ones are requested, so the data source can
    // dequeue them for the rows coming in.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        bool stillWanted
            = std::any_of(wanted.begin(), wanted.end(), [&](auto& entry) { return entry.first == it->first; });
        if (stillWanted) {
            ++it;
            continue;
        }
        // This copy keeps the cell alive once its map entry is erased.
        auto cell = it->second;
        it = m_visibleCells.erase(it);
        recycleCell(cell);
    }

    auto dataSource = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    for (auto& [indexPath, rowRect] : wanted) {
        auto found = m_visibleCells.find(indexPath);
        if (found != m_visibleCells.end()) {
            // A cell that stays is only moved and given the current separator colour; the data
            // source is not asked about it again.
            found->second->setFrame(rowRect);
            found->second->setSeparatorColor(separatorColorForCells());
            continue;
        }
        if (!dataSource)
            break;
        auto cell = dataSource->tableViewCellForRowAtIndexPath(*this, indexPath);
        if (!cell) {
            Exception::raise(NSInternalInconsistencyException,
                "The table's data source must return a cell from tableView:cellForRowAtIndexPath:");
        }
        cell->setFrame(rowRect);
        // Editing, selection and separator state are applied before the delegate's will-display
        // call, so what the delegate changes there is not overwritten by these lines. A recycled
        // cell may carry state from its former row, which is why values are set even when they are
        // off.
        cell->setEditingStyle(m_isEditing ? editingStyleForRowAtIndexPath(indexPath) : TableViewCellEditingStyle::None);
        cell->setShowsReorderControl(m_isEditing && dataSource->tableViewCanMoveRowAtIndexPath(*this, indexPath));
        cell->setEditingAnimated(m_isEditing, false);
        cell->setSelectedAnimated(m_selectedRow == indexPath, false);
        cell->setSeparatorColor(separatorColorForCells());
        // Registered before the delegate is told, so that indexPathForCell and
        // cellForRowAtIndexPath already know the cell during the callback.
        m_visibleCells[indexPath] = cell;
        if (delegate)
            delegate->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, indexPath);
        // Cells go under the section headers, which float over the rows.
        size_t index = m_backgroundView && m_backgroundView->superview().get() == this ? 1 : 0;
        // A background view of this table holds index 0, so cells then go in at 1, just above it.
        insertSubviewAtIndex(cell, index);
        cell->layoutIfNeeded();
    }
}

// An update outside beginUpdates / endUpdates is a batch of its own.
void TableView::openImplicitBatch() { beginUpdates(); }

void TableView::closeImplicitBatch() { endUpdates(); }

void TableView::beginUpdates()
{
    // Only the outermost call records the counts; nested batches add to the same pending changes.
    if (m_pending.depth++ > 0)
        return;
    // The counts to compare with come from the model in hand, or, if a reload is pending, from
    // what the data source answers now.
    ensureModel();
    m_pending.sectionsBefore = static_cast<int>(m_sections.size());
    m_pending.rowsBefore.clear();
    for (auto& section : m_sections)
        m_pending.rowsBefore.push_back(section.rowCount);
}

void TableView::endUpdates()
{
    PLATFORM_ASSERT(m_pending.depth > 0, "endUpdates without beginUpdates");
    // An inner end just lowers the depth. The checks wait for the outermost one, when the data
    // source is expected to reflect the whole batch.
    if (--m_pending.depth > 0)
        return;
    // The pending record is taken out and reset before anything can raise or call back, so the
    // next batch starts empty.
    auto pending = std::exchange(m_pending, {});
    // Whatever the check finds, the table asks its data source afresh next time.
    m_needsReload = true;
    auto dataSource = m_dataSource.lock();
    if (!dataSource) {
        setNeedsLayout();
        return;
    }
    auto self = sharedAs<TableView>();
    int sectionsAfter = std::max(0, dataSource->numberOfSectionsInTableView(*this));
    // Before plus inserted minus deleted must match: 3 sections with 2 inserted and 1 deleted have
    // to be 4 now.
    if (sectionsAfter != pending.sectionsBefore + pending.insertedSections - pending.deletedSections) {
        Exception::raise(NSInternalInconsistencyException,
            "Invalid update: invalid number of sections.  The number of sections contained in the table view after the "
            "update (%d) must be equal to the number of sections contained in the table view before the update (%d), "
            "plus or minus the number of sections inserted or deleted (%d inserted, %d deleted).",
            sectionsAfter, pending.sectionsBefore, pending.insertedSections, pending.deletedSections);
    }
    std::vector<int> rowsAfter;
    for (int section = 0; section < sectionsAfter; ++section)
        rowsAfter.push_back(std::max(0, dataSource->tableViewNumberOfRowsInSection(*this, section)));

    for (auto& [indexPath, isInsert] : pending.rowChanges) {
        // Inserted paths are numbered as after the update and deleted ones as before it, so each
        // kind is checked against its own counts. The section is tested first, since it indexes
        // the list of row counts.
        if (isInsert) {
            if (indexPath.section < 0 || indexPath.section >= sectionsAfter
                || indexPath.row >= rowsAfter[static_cast<size_t>(indexPath.section)] || indexPath.row < 0) {
                int rows = indexPath.section >= 0 && indexPath.section < sectionsAfter
                    ? rowsAfter[static_cast<size_t>(indexPath.section)]
                    : 0;
                Exception::raise(NSInternalInconsistencyException,
                    "attempt to insert row %d into section %d, but there are only %d rows in section %d after the "
                    "update",
                    indexPath.row, indexPath.section, rows, indexPath.section);
            }
        } else {
            if (indexPath.section < 0 || indexPath.section >= pending.sectionsBefore
                || indexPath.row >= pending.rowsBefore[static_cast<size_t>(indexPath.section)] || indexPath.row < 0) {
                int rows = indexPath.section >= 0 && indexPath.section < pending.sectionsBefore
                    ? pending.rowsBefore[static_cast<size_t>(indexPath.section)]
                    : 0;
                Exception::raise(NSInternalInconsistencyException,
                    "attempt to delete row %d from section %d which only contains %d rows before the update",
                    indexPath.row, indexPath.section, rows);
            }
        }
    }

    // Sections that exist before and after the update, paired in order.
    std::vector<int> keptBefore;
    for (int section = 0; section < pending.sectionsBefore; ++section) {
        if (std::find(pending.deletedSectionIndexes.begin(), pending.deletedSectionIndexes.end(), section)
            == pending.deletedSectionIndexes.end())
            keptBefore.push_back(section);
    }
    std::vector<int> keptAfter;
    for (int section = 0; section < sectionsAfter; ++section) {
        if (std::find(pending.insertedSectionIndexes.begin(), pending.insertedSectionIndexes.end(), section)
            == pending.insertedSectionIndexes.end())
            keptAfter.push_back(section);
    }
    // The lists pair old and new numbers. With 3 sections, deleting 0 and inserting 2 leaves 1 and
    // 2 from before and 0 and 1 after, so old section 1 is compared with new section 0. Inserted
    // rows are looked up by the new number and deleted rows by the old one.
    for (size_t i = 0; i < std::min(keptBefore.size(), keptAfter.size()); ++i) {
        int before = pending.rowsBefore[static_cast<size_t>(keptBefore[i])];
        int after = rowsAfter[static_cast<size_t>(keptAfter[i])];
        int inserted = pending.insertedRows[keptAfter[i]];
        int deleted = pending.deletedRows[keptBefore[i]];
        // A kept section of 3 rows with 2 inserted and 1 deleted must now report 4.
        if (after != before + inserted - deleted) {
            Exception::raise(NSInternalInconsistencyException,
                "Invalid update: invalid number of rows in section %d.  The number of rows contained in an existing "
                "section after the update (%d) must be equal to the number of rows contained in that section before "
                "the update (%d), plus or minus the number of rows inserted or deleted from that section (%d "
                "inserted, %d deleted) and plus or minus the number of rows moved into or out of that section (0 "
                "moved in, 0 moved out).",
                keptAfter[i], after, before, inserted, deleted);
        }
    }
    if (m_selectedRow && std::any_of(pending.rowChanges.begin(), pending.rowChanges.end(), [&](auto& change) {
            return !change.second && change.first == *m_selectedRow;
        }))
        m_selectedRow.reset();
    // The model is rebuilt directly rather than through reloadData, which would drop the
    // selection. Laying out at once means the rows on screen are current when the call returns.
    rebuildModel();
    layoutVisibleRows();
}

void TableView::insertRowsAtIndexPathsWithRowAnimation(
    const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    openImplicitBatch();
    for (auto& indexPath : indexPaths) {
        m_pending.rowChanges.push_back({ indexPath, true });
        ++m_pending.insertedRows[indexPath.section];
    }
    // Recorded before the batch closes, so the request is noted even if the check then raises.
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::InsertRows, indexPaths, {}, animation });
    closeImplicitBatch();
}

void TableView::deleteRowsAtIndexPathsWithRowAnimation(
    const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    openImplicitBatch();
    for (auto& indexPath : indexPaths) {
        m_pending.rowChanges.push_back({ indexPath, false });
        ++m_pending.deletedRows[indexPath.section];
    }
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::DeleteRows, indexPaths, {}, animation });
    closeImplicitBatch();
}

void TableView::insertSectionsWithRowAnimation(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    openImplicitBatch();
    m_pending.insertedSections += static_cast<int>(sections.size());
    m_pending.insertedSectionIndexes.insert(m_pending.insertedSectionIndexes.end(), sections.begin(), sections.end());
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::InsertSections, {}, sections, animation });
    closeImplicitBatch();
}

void TableView::deleteSectionsWithRowAnimation(const std::vector<int>& sections, TableViewRowAnimation animation)
{
    openImplicitBatch();
    m_pending.deletedSections += static_cast<int>(sections.size());
    m_pending.deletedSectionIndexes.insert(m_pending.deletedSectionIndexes.end(), sections.begin(), sections.end());
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::DeleteSections, {}, sections, animation });
    closeImplicitBatch();
}

void TableView::reloadRowsAtIndexPathsWithRowAnimation(
    const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    // Nothing is counted, so the check expects unchanged totals. Closing the outermost batch
    // recycles all cells, which is how the data source comes to be asked for these rows again.
    openImplicitBatch();
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::ReloadRows, indexPaths, {}, animation });
    closeImplicitBatch();
}

void TableView::selectRowAtIndexPathAnimatedScrollPosition(
    const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position)
{
    if (m_selectedRow) {
        if (auto cell = cellForRowAtIndexPath(*m_selectedRow))
            cell->setSelectedAnimated(false, animated);
    }
    // The old selection is gone before the new path is checked, so a path out of range raises with
    // nothing selected. The delegate is not told of selections made here; tapRowAtIndexPath does
    // that.
    m_selectedRow.reset();
    if (!indexPath)
        return;
    checkIndexPath(*indexPath);
    m_selectedRow = indexPath;
    // Scrolling comes first so that the row's cell can be on show when it is looked up. A row
    // still out of sight gets its selected look from layoutVisibleRows once its cell is made.
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPathAtScrollPositionAnimated(*indexPath, position, animated);
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelectedAnimated(true, animated);
}

void TableView::deselectRowAtIndexPathAnimated(const IndexPath& indexPath, bool animated)
{
    if (m_selectedRow == indexPath)
        m_selectedRow.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelectedAnimated(false, animated);
}

void TableView::scrollToRowAtIndexPathAtScrollPositionAnimated(
    const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    // Scrolls requested through this method are recorded, along with whether a batch was open. The
    // table's own scrolling for a tap calls scrollToRow and leaves no record.
    m_recordedScrolls.push_back({ indexPath, position, animated, m_pending.depth > 0 });
    scrollToRow(indexPath, position, animated);
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    auto row = rectForRowAtIndexPath(indexPath);
    auto visible = bounds();
    double y = visible.y();
    switch (position) {
    case TableViewScrollPosition::Top:
        y = row.y();
        break;
    case TableViewScrollPosition::Middle:
        // A row from 440 to 484 in a view 400 high has its middle at 462, which gives an offset of
        // 262.
        y = row.midY() - visible.height() / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - visible.height();
        break;
    case TableViewScrollPosition::None:
        // Scrolls no further than needed, and a row already in sight doesn't move the table. The
        // top wins for a row taller than the view: with 0 to 400 in sight and a row from 500 to
        // 1000, the first test gives 600 and the second brings it back to 500.
        if (row.maxY() > visible.maxY())
            y = row.maxY() - visible.height();
        if (row.minY() < y)
            y = row.minY();
        break;
    }
    // Rows near either end can't always reach the requested position; the offset stops at the
    // scroll view's limits.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffsetAnimated({ contentOffset().x, y }, animated);
}

void TableView::scrollRowToVisible(const IndexPath& indexPath)
{
    scrollToRow(indexPath, TableViewScrollPosition::None, false);
    layoutIfNeeded();
    // layoutIfNeeded may find nothing to do, so the rows are placed once more; a caller can then
    // expect the row's cell to exist if the row has any height in sight.
    layoutVisibleRows();
}

void TableView::setEditingAnimated(bool editing, bool animated)
{
    m_isEditing = editing;
    auto dataSource = m_dataSource.lock();
    // Only cells on show are updated here. Cells made later take their state from m_isEditing in
    // layoutVisibleRows, so the two places have to set the same things.
    for (auto& [indexPath, cell] : m_visibleCells) {
        cell->setEditingStyle(editing ? editingStyleForRowAtIndexPath(indexPath) : TableViewCellEditingStyle::None);
        cell->setShowsReorderControl(
            editing && dataSource && dataSource->tableViewCanMoveRowAtIndexPath(*this, indexPath));
        cell->setEditingAnimated(editing, animated);
    }
}

TableViewCellEditingStyle TableView::editingStyleForRowAtIndexPath(const IndexPath& indexPath)
{
    auto dataSource = m_dataSource.lock();
    // The data source can rule out editing altogether; only then is the delegate asked for a
    // style, and without an answer the row offers deletion.
    if (dataSource && !dataSource->tableViewCanEditRowAtIndexPath(*this, indexPath))
        return TableViewCellEditingStyle::None;
    if (auto delegate = m_tableDelegate.lock()) {
        if (auto style = delegate->tableViewEditingStyleForRowAtIndexPath(*this, indexPath))
            return *style;
    }
    return TableViewCellEditingStyle::Delete;
}

void TableView::tapRowAtIndexPath(const IndexPath& indexPath)
{
    checkIndexPath(indexPath);
    // The path is checked before this, so a tap on a row that doesn't exist raises even when the
    // table ignores touches.
    if (!isUserInteractionEnabled())
        return;
    bool allowed = m_isEditing ? m_allowsSelectionDuringEditing : m_allowsSelection;
    if (!allowed)
        return;
    auto self = sharedAs<TableView>();
    scrollRowToVisible(indexPath);
    auto delegate = m_tableDelegate.lock();
    if (m_selectedRow && *m_selectedRow != indexPath) {
        // A copy is needed because the deselection resets m_selectedRow, which would leave a
        // reference into it dangling.
        auto previous = *m_selectedRow;
        deselectRowAtIndexPathAnimated(previous, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(*this, previous);
    }
    // The old row's callback has already run by now, and the new selection is in place before the
    // delegate hears of it. Tapping the selected row again skips the deselection but still reports
    // a selection.
    m_selectedRow = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelectedAnimated(true, false);
    if (delegate)
        delegate->tableViewDidSelectRowAtIndexPath(*this, indexPath);
}

void TableView::commitEditingForRowAtIndexPath(const IndexPath& indexPath)
{
    checkIndexPath(indexPath);
    auto dataSource = m_dataSource.lock();
    if (!dataSource || !dataSource->respondsToCommitEditingStyle())
        return;
    auto style = editingStyleForRowAtIndexPath(indexPath);
    if (style == TableViewCellEditingStyle::None)
        return;
    auto self = sharedAs<TableView>();
    // The table leaves its model alone here; the data source changes its data and reports the rows
    // through the update methods or a reload.
    dataSource->tableViewCommitEditingStyleForRowAtIndexPath(*this, style, indexPath);
}

void TableView::dragRowAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to)
{
    checkIndexPath(from);
    auto dataSource = m_dataSource.lock();
    if (!m_isEditing || !dataSource || !dataSource->respondsToMoveRowAtIndexPath()
        || !dataSource->tableViewCanMoveRowAtIndexPath(*this, from))
        return;
    // The target row is numbered with the dragged row already taken out. In a section of 4 rows, a
    // move within it may end at 0 to 3, while a move into another section of 4 may end at 0 to 4.
    int targetRows = numberOfRowsInSection(to.section) - (to.section == from.section ? 1 : 0);
    if (to.row < 0 || to.row > targetRows)
        Exception::raise(
            NSRangeException, "Row (%d) beyond bounds (%d) for section (%d).", to.row, targetRows + 1, to.section);
    auto self = sharedAs<TableView>();
    if (from != to)
        dataSource->tableViewMoveRowAtIndexPathToIndexPath(*this, from, to);
    m_recordedUpdates.push_back({ RecordedUpdate::Kind::MoveRow, { from, to }, {}, TableViewRowAnimation::None });
    // The table follows the move itself, as the platform does, without asking the counts again.
    auto& source = m_sections[static_cast<size_t>(from.section)];
    // The row takes its height along, so the delegate isn't asked again. Erasing before inserting
    // matters within one section, where the target number assumes the row is gone.
    double height = source.rowHeights[static_cast<size_t>(from.row)];
    source.rowHeights.erase(source.rowHeights.begin() + from.row);
    --source.rowCount;
    auto& target = m_sections[static_cast<size_t>(to.section)];
    target.rowHeights.insert(target.rowHeights.begin() + to.row, height);
    ++target.rowCount;
    if (m_selectedRow == from)
        m_selectedRow = to;
    // Visible cells are keyed by path, and the move shifts the paths of the rows around it, so all
    // are recycled and requested anew.
    recycleAllCells();
    computeOffsets();
    layoutVisibleRows();
}

std::optional<Color> TableView::separatorColorForCells() const
{
    // No colour tells the cell to draw no line, which applies to grouped tables whatever their
    // separator style.
    if (m_separatorStyle == TableViewCellSeparatorStyle::None || m_style == TableViewStyle::Grouped)
        return std::nullopt;
    return m_separatorColor.value_or(Color::fromBytes(224, 224, 224));
}

// The early return for a row height of 0 or less also protects the loop, which steps by that
// height and would not end. With three rows of 44 the content ends at 132, so the first filler
// line is at 176.
void TableView::drawRect(BitmapContext& context, const Rect&)
{
    // A footer view, even an empty one, ends the table: no filler lines past it.
    if (m_separatorStyle == TableViewCellSeparatorStyle::None || m_style == TableViewStyle::Grouped || m_tableFooterView
        || m_rowHeight <= 0)
        return;
    // Separator lines under the rows past the last one, as an empty plain table shows them. The last
    // row draws its own line, so the first filler line is one row further down.
    double y = contentSize().height + m_rowHeight;
    context.setStrokeColor(m_separatorColor.value_or(Color::fromBytes(224, 224, 224)));
    context.setLineWidth(1);
    for (; y < bounds().maxY(); y += m_rowHeight) {
        if (y < bounds().minY())
            continue;
        context.beginPath();
        // The half unit centres a line of width 1 on one row of units, so that it isn't smeared
        // over two.
        context.moveToPoint({ 15, y + 0.5 });
        context.addLineToPoint({ bounds().maxX(), y + 0.5 });
        context.strokePath();
    }
}

bool TableView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "style") {
        auto name = coder.stringValue(value);
        if (name != "plain" && name != "grouped")
            coder.fail("unknown table style \"" + name + "\"");
        // Assigned directly, as the style has to be in place before defaultBackgroundColor reads
        // it. A background colour set earlier is replaced.
        m_style = name == "plain" ? TableViewStyle::Plain : TableViewStyle::Grouped;
        // The style brings its background, as a table made in code with it has.
        setBackgroundColor(defaultBackgroundColor());
    } else if (key == "rowHeight")
        setRowHeight(coder.doubleValue(value));
    else if (key == "sectionHeaderHeight")
        setSectionHeaderHeight(coder.doubleValue(value));
    else if (key == "separatorStyle") {
        auto name = coder.stringValue(value);
        if (name != "none" && name != "singleLine")
            coder.fail("unknown separator style \"" + name + "\"");
        setSeparatorStyle(name == "none" ? TableViewCellSeparatorStyle::None : TableViewCellSeparatorStyle::SingleLine);
    } else if (key == "allowsSelection")
        setAllowsSelection(coder.boolValue(value));
    else if (key == "allowsSelectionDuringEditing")
        setAllowsSelectionDuringEditing(coder.boolValue(value));
    else
        return ScrollView::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
