/*
 * Exercises a table view and its cells from outside, with one object, Rows, answering as data
 * source and, in most table tests, as delegate too. A test edits the strings Rows holds, announces
 * the change to the table, lets layout run, and reads back counts, geometry, cells or the noted
 * events. The model has to hold the new rows before they are announced, because the table compares
 * its counts with the announcement. The drawing tests instead render a view to pixels and measure
 * brightness or contrast.
 */
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/testing/Contrast.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Rows are texts in sections; the source counts what it is asked.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // The batch cases count on this start: one section of three rows, so { 0, 2 } is the last row
    // and { 0, 3 } names none.
    std::vector<std::vector<std::string>> sections { { "a", "b", "c" } };
    // Goes up with each question for a section's row count, not with the question for the number
    // of sections.
    int countQuestions { 0 };
    // Counts only cells created because the dequeue gave nothing; cellsAsked less this number is
    // how often a cell was reused.
    int cellsMade { 0 };
    int cellsAsked { 0 };
    // Selections, deselections and commits in order of arrival. Tests compare the whole list or
    // its length, so an extra or misplaced call fails them too.
    std::vector<std::string> events;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int section) override
    {
        ++countQuestions;
        return static_cast<int>(sections[static_cast<size_t>(section)].size());
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        ++cellsAsked;
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            ++cellsMade;
            cell = TableViewCell::create(TableViewCellStyle::Subtitle, "Row");
        }
        // Set for new and reused cells alike: a dequeued cell may still carry the text of the row
        // it served before.
        cell->textLabel()->setText(
            sections[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)]);
        return cell;
    }
    // Gives two row heights: 60 for the first row of each section, the table's own 44 for the
    // rest. Geometry therefore can't be right by multiplying one height, and it changes to plain
    // 44s where Rows is not set as the delegate.
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        return indexPath.row == 0 ? std::optional<double>(60) : std::nullopt;
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        events.push_back("select " + formatDescription(indexPath));
    }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        events.push_back("deselect " + formatDescription(indexPath));
    }
    std::optional<TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        TableView&, const IndexPath& indexPath) override
    {
        return indexPath.row == 0 ? TableViewCellEditingStyle::Insert : TableViewCellEditingStyle::Delete;
    }
    // Only notes the commit and leaves the sections alone, so the table's counts still match and a
    // test can commit several rows in turn.
    void tableViewCommitEditingStyleForRowAtIndexPath(
        TableView&, TableViewCellEditingStyle style, const IndexPath& indexPath) override
    {
        events.push_back(std::string(style == TableViewCellEditingStyle::Insert ? "insert " : "delete ")
            + formatDescription(indexPath));
    }
    bool respondsToCommitEditingStyle() const override { return true; }
    // The target row counts in the list with the moved row already taken out: in a, b, c, moving
    // row 0 to row 2 gives b, c, a. Across sections, { a, b } and { c } with { 0, 1 } moved to {
    // 1, 1 } become { a } and { c, b }.
    void tableViewMoveRowAtIndexPathToIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override
    {
        // A copy, not a reference: the erase below shifts or destroys the string in that place.
        auto text = sections[static_cast<size_t>(from.section)][static_cast<size_t>(from.row)];
        auto& source = sections[static_cast<size_t>(from.section)];
        source.erase(source.begin() + from.row);
        auto& target = sections[static_cast<size_t>(to.section)];
        target.insert(target.begin() + to.row, text);
    }
    bool respondsToMoveRowAtIndexPath() const override { return true; }
};

// One Rows object takes both roles. The environment is declared first, so it exists before the
// table is made and outlives it. At 100 points high the table shows only its first two rows, 60 +
// 44.
struct Fixture {
    TestEnvironment env;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect { 0, 0, 320, 100 });
    Fixture()
    {
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
};

std::string textAt(TableView& table, IndexPath indexPath)
{
    auto cell = table.cellForRowAtIndexPath(indexPath);
    return cell ? cell->textLabel()->text() : "<none>";
}

} // namespace

TEST(TableView, AsksForRowsOnlyAtLayoutAndReusesCellsThatScrollOut)
{
    Fixture f;
    f.rows->sections = { std::vector<std::string>(20, "row") };
    f.table->reloadData();
    // reloadData() by itself asks for no counts; the questions come with the layout that the idle
    // run performs.
    EXPECT_EQ(f.rows->countQuestions, 0);
    f.env.runUntilIdle();
    // 60 + 44 points of rows fill the 100 points.
    EXPECT_EQ(f.table->indexPathsForVisibleRows(), (std::vector<IndexPath> { { 0, 0 }, { 0, 1 } }));
    // The first row's 60 and nineteen rows of 44 make 896.
    EXPECT_EQ(f.table->contentSize().height, 60 + 19 * 44);
    // Row 2 begins under rows 0 and 1, at 60 + 44 = 104, which is already below the 100-point
    // frame.
    EXPECT_EQ(f.table->rectForRowAtIndexPath({ 0, 2 }), (Rect { 0, 104, 320, 44 }));
    // Cells exist for rows on screen; for another row the answer is null.
    EXPECT_FALSE(f.table->cellForRowAtIndexPath({ 0, 5 }));

    // Row 11 starts at 60 + 10 * 44 = 500, exactly at the new top edge. Row 10 ends there and must
    // not count as visible.
    f.table->setContentOffset({ 0, 500 });
    EXPECT_EQ(f.table->indexPathsForVisibleRows().front(), (IndexPath { 0, 11 }));
    // Two rows showed before and three show now (11 to 13, starting at 500, 544 and 588). That is
    // five cells to fill, so a limit of four made means at least one was reused.
    EXPECT_LE(f.rows->cellsMade, 4);
    EXPECT_GT(f.rows->cellsAsked, f.rows->cellsMade);
    // Section 0 is the only one, so 1 is the first index past the end, and the table raises rather
    // than answering zero.
    EXPECT_THROW(f.table->numberOfRowsInSection(1), Exception);
}

// The rule under test: rows before, plus those inserted, less those deleted, must equal what the
// data source now reports. Each case changes the model, the announcement or both, and says whether
// the two agree.
TEST(TableView, BatchUpdatesAreCheckedAgainstTheRowCounts)
{
    struct Case {
        const char* name;
        std::function<void(Rows&, TableView&)> update;
        bool raises;
    } cases[] = {
        { "insert matched",
            [](Rows& rows, TableView& table) {
                // a, b, c becomes a, new, b, c: 3 + 1 = 4 rows, as announced.
                rows.sections[0].insert(rows.sections[0].begin() + 1, "new");
                table.insertRowsAtIndexPathsWithRowAnimation({ { 0, 1 } }, TableViewRowAnimation::Fade);
            },
            false },
        { "delete and insert in one batch",
            [](Rows& rows, TableView& table) {
                // Erasing a and appending d leaves b, c, d. The announcement gives 3 - 1 + 1 = 3,
                // and d stands at index 2 of the finished list.
                table.beginUpdates();
                rows.sections[0].erase(rows.sections[0].begin());
                table.deleteRowsAtIndexPathsWithRowAnimation({ { 0, 0 } }, TableViewRowAnimation::Bottom);
                rows.sections[0].push_back("d");
                table.insertRowsAtIndexPathsWithRowAnimation({ { 0, 2 } }, TableViewRowAnimation::None);
                table.endUpdates();
            },
            false },
        { "insert announced but not made",
            [](Rows&, TableView& table) {
                // The model still has three rows where the announcement calls for 3 + 1 = 4.
                table.insertRowsAtIndexPathsWithRowAnimation({ { 0, 1 } }, TableViewRowAnimation::Fade);
            },
            true },
        { "one row deleted, two announced",
            [](Rows& rows, TableView& table) {
                // Two rows are left, but two announced deletions from three would leave one.
                rows.sections[0].pop_back();
                table.deleteRowsAtIndexPathsWithRowAnimation({ { 0, 1 }, { 0, 2 } }, TableViewRowAnimation::Fade);
            },
            true },
        { "delete of a row that was not there",
            [](Rows& rows, TableView& table) {
                // The counts agree here, 3 - 1 = 2, so it is the index path that has to be caught:
                // the rows were 0 to 2 and row 3 never existed.
                rows.sections[0].pop_back();
                table.deleteRowsAtIndexPathsWithRowAnimation({ { 0, 3 } }, TableViewRowAnimation::Fade);
            },
            true },
        { "section added without announcing it",
            [](Rows& rows, TableView& table) {
                // Even an empty batch compares: the table knows one section and the source now
                // reports two.
                rows.sections.push_back({ "x" });
                table.beginUpdates();
                table.endUpdates();
            },
            true },
        { "section inserted",
            [](Rows& rows, TableView& table) {
                // The braces make one section of two rows, not two sections. The old section moves
                // to index 1, and the counts are 2 and 3, five in all.
                rows.sections.insert(rows.sections.begin(), { "x", "y" });
                table.insertSectionsWithRowAnimation({ 0 }, TableViewRowAnimation::Fade);
            },
            false },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh fixture for each case, so that one case's changes, or a table left halfway by an
        // exception, can't reach the next.
        Fixture f;
        // Lets the table take in the starting counts; the update is judged against them.
        f.env.runUntilIdle();
        if (testCase.raises) {
            // Caught by hand rather than with EXPECT_THROW, because the exception's name is
            // checked as well as its type.
            try {
                testCase.update(*f.rows, *f.table);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& exception) {
                EXPECT_EQ(exception.name(), NSInternalInconsistencyException);
            }
            // After a raised exception the table and the model disagree, so the comparisons below
            // apply only to updates that went through.
            continue;
        }
        EXPECT_NO_THROW(testCase.update(*f.rows, *f.table));
        int total = 0;
        for (int section = 0; section < f.table->numberOfSections(); ++section)
            total += f.table->numberOfRowsInSection(section);
        int expected = 0;
        for (auto& section : f.rows->sections)
            expected += static_cast<int>(section.size());
        // Equal totals show that the table took the new counts; the text of the first row then
        // shows that its cell follows the model too. After the delete-and-insert case that text is
        // "b".
        EXPECT_EQ(total, expected);
        EXPECT_EQ(textAt(*f.table, { 0, 0 }), f.rows->sections[0][0]);
    }
}

TEST(TableView, RecordsTheRowAnimationsOfUpdates)
{
    Fixture f;
    f.env.runUntilIdle();
    f.rows->sections[0].pop_back();
    f.table->deleteRowsAtIndexPathsWithRowAnimation({ { 0, 2 } }, TableViewRowAnimation::Bottom);
    // An assertion that ends the test, since the lines below index the first record. One call
    // outside a batch makes one record.
    ASSERT_EQ(f.table->recordedUpdates().size(), 1u);
    EXPECT_EQ(f.table->recordedUpdates()[0].kind, TableView::RecordedUpdate::Kind::DeleteRows);
    EXPECT_EQ(f.table->recordedUpdates()[0].animation, TableViewRowAnimation::Bottom);
    EXPECT_EQ(f.table->recordedUpdates()[0].indexPaths, (std::vector<IndexPath> { { 0, 2 } }));
}

TEST(TableView, TapsSelectAndDeselectAsAllowedAndScrollToRowPlacesTheRow)
{
    Fixture f;
    f.rows->sections = { std::vector<std::string>(30, "row") };
    f.env.runUntilIdle();
    // Selection is single: the second tap first deselects row 1 and then selects row 2, and the
    // list below fixes that order.
    f.table->tapRowAtIndexPath({ 0, 1 });
    f.table->tapRowAtIndexPath({ 0, 2 });
    EXPECT_EQ(f.rows->events, (std::vector<std::string> { "select [0, 1]", "deselect [0, 1]", "select [0, 2]" }));
    EXPECT_TRUE(f.table->cellForRowAtIndexPath({ 0, 2 })->isSelected());
    f.table->deselectRowAtIndexPathAnimated({ 0, 2 }, true);
    EXPECT_FALSE(f.table->indexPathForSelectedRow());

    f.table->setAllowsSelection(false);
    f.table->tapRowAtIndexPath({ 0, 3 });
    // Still the three events from the two taps. This covers two things at once: the tap with
    // selection switched off, and the deselection made by code above, which does not reach the
    // delegate.
    EXPECT_EQ(f.rows->events.size(), 3u);

    // Row 10 starts at 60 + 9 * 44 = 456. The content is 60 + 29 * 44 = 1336 high, so the end of
    // the table doesn't limit the offset.
    f.table->scrollToRowAtIndexPathAtScrollPositionAnimated({ 0, 10 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(f.table->contentOffset().y, f.table->rectForRowAtIndexPath({ 0, 10 }).y());
    // The row's middle, 456 + 22 = 478, goes to the middle of the 100-point frame, giving an
    // offset of 428.
    f.table->scrollToRowAtIndexPathAtScrollPositionAnimated({ 0, 10 }, TableViewScrollPosition::Middle, false);
    EXPECT_EQ(f.table->contentOffset().y, f.table->rectForRowAtIndexPath({ 0, 10 }).midY() - 50);
    // The rows run from 0 to 29, so 30 is the first invalid one.
    EXPECT_THROW(
        f.table->scrollToRowAtIndexPathAtScrollPositionAnimated({ 0, 30 }, TableViewScrollPosition::Top, false),
        Exception);
}

TEST(TableView, EditingCommitsStylesAndMovesRowsAcrossSections)
{
    Fixture f;
    f.rows->sections = { { "a", "b" }, { "c" } };
    // High enough for all rows, 60 + 44 + 60 = 164, since the checks below need a cell for each
    // row they name, including the one dropped at { 1, 1 }.
    f.table->setFrame({ 0, 0, 320, 400 });
    f.env.runUntilIdle();
    f.table->setEditingAnimated(true, true);
    EXPECT_EQ(f.table->cellForRowAtIndexPath({ 0, 0 })->editingStyle(), TableViewCellEditingStyle::Insert);
    EXPECT_EQ(f.table->cellForRowAtIndexPath({ 0, 1 })->editingStyle(), TableViewCellEditingStyle::Delete);
    f.table->commitEditingForRowAtIndexPath({ 0, 0 });
    f.table->commitEditingForRowAtIndexPath({ 0, 1 });
    EXPECT_EQ(f.rows->events, (std::vector<std::string> { "insert [0, 0]", "delete [0, 1]" }));

    // Selection while editing only when allowed.
    f.table->tapRowAtIndexPath({ 0, 0 });
    // Still only the two commits: the tap was ignored while editing.
    EXPECT_EQ(f.rows->events.size(), 2u);
    f.table->setAllowsSelectionDuringEditing(true);
    f.table->tapRowAtIndexPath({ 0, 0 });
    EXPECT_EQ(f.rows->events.back(), "select [0, 0]");

    // The drag goes through the move method of Rows, so the model changes along with the table: {
    // a } and { c, b }.
    f.table->dragRowAtIndexPathToIndexPath({ 0, 1 }, { 1, 1 });
    EXPECT_EQ(f.table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(f.table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(textAt(*f.table, { 1, 1 }), "b");
    // The table followed the move, so a later batch finds the counts it expects.
    f.rows->sections[1].push_back("e");
    EXPECT_NO_THROW(f.table->insertRowsAtIndexPathsWithRowAnimation({ { 1, 2 } }, TableViewRowAnimation::Fade));
}

TEST(TableViewCell, StylesHaveTheirLabelsAndTheAccessoryNarrowsTheContent)
{
    TestEnvironment env;
    auto plain = TableViewCell::create(TableViewCellStyle::Default, "Plain");
    // The default style has no second label, so code that uses it must first test for null.
    EXPECT_FALSE(plain->detailTextLabel());
    auto subtitle = TableViewCell::create(TableViewCellStyle::Subtitle, "Sub");
    subtitle->textLabel()->setText("Atlanta");
    subtitle->detailTextLabel()->setText("GA");
    subtitle->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    subtitle->layoutIfNeeded();
    subtitle->layoutSubviews();
    EXPECT_LT(subtitle->contentView()->frame().width(), subtitle->frame().width());
    EXPECT_LT(subtitle->textLabel()->frame().y(), subtitle->detailTextLabel()->frame().y());
    subtitle->setSelected(true);
    // Reuse has to drop the selection, or the next row to get this cell would appear selected.
    subtitle->prepareForReuse();
    EXPECT_FALSE(subtitle->isSelected());
}

TEST(TableViewCell, DeclaredSubviewsLiveInTheContentViewAndMoveAsideForEditingControls)
{
    TestEnvironment env;
    auto objects = LayoutLoader::loadText(R"({ "objects": [
        { "id": "cell", "class": "TableViewCell", "properties": { "reuseIdentifier": "City", "frame": [0, 0, 320, 44] },
          "subviews": [ { "id": "name", "class": "Label",
                          "properties": { "frame": [10, 0, 200, 44], "text": "Boston", "highlightedTextColor": "white" } } ] },
        { "id": "table", "class": "TableView", "properties": { "style": "grouped", "frame": [0, 0, 320, 200] } } ] })",
        "Cell.layout.json", nullptr);
    // The objects at the top level come back in the order written; the label nested in the cell is
    // not counted among them.
    ASSERT_EQ(objects.size(), 2u);
    auto cell = std::dynamic_pointer_cast<TableViewCell>(objects[0]);
    ASSERT_TRUE(cell);
    auto name = std::dynamic_pointer_cast<Label>(cell->contentView()->subviews().back());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Boston");
    cell->layoutIfNeeded();
    // Measured in the cell's coordinates, because the label's frame inside the content view need
    // not change when the content view itself moves.
    double restingX = name->convertRectToView(name->bounds(), cell.get()).x();

    // Editing puts the delete control at the left and the reorder control at the right: the content
    // moves right and narrows.
    cell->setEditingStyle(TableViewCellEditingStyle::Delete);
    cell->setShowsReorderControl(true);
    cell->setEditingAnimated(true, false);
    // The frames read below are only up to date after this layout.
    cell->layoutIfNeeded();
    EXPECT_GT(name->convertRectToView(name->bounds(), cell.get()).x(), restingX);
    EXPECT_FALSE(cell->editingControlRect().isEmpty());
    EXPECT_FALSE(cell->reorderControlRect().isEmpty());
    EXPECT_LE(cell->contentView()->frame().maxX(), cell->reorderControlRect().minX());
    EXPECT_GE(cell->contentView()->frame().minX(), cell->editingControlRect().maxX());

    // Selection shows every content label in its highlighted colour.
    EXPECT_EQ(name->effectiveStyle().color, Color::blackColor());
    // The layout text gives a highlighted colour to the declared label alone; the cell's own text
    // label has to turn white without one being set here.
    cell->setSelected(true);
    EXPECT_EQ(name->effectiveStyle().color, Color::whiteColor());
    EXPECT_EQ(cell->textLabel()->effectiveStyle().color, Color::whiteColor());
    cell->setSelected(false);
    EXPECT_EQ(name->effectiveStyle().color, Color::blackColor());

    // The style named in the layout brings its background.
    auto table = std::dynamic_pointer_cast<TableView>(objects[1]);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->backgroundColor(), Color::fromBytes(239, 239, 244));
}

TEST(TableView, PlainRowsCarrySeparatorsAndGroupedRowsNone)
{
    TestEnvironment env;
    auto rows = std::make_shared<Rows>();
    for (auto style : { TableViewStyle::Plain, TableViewStyle::Grouped }) {
        auto table = std::make_shared<TableView>(Rect { 0, 0, 320, 300 }, style);
        // No delegate is set, so every row has the default height and nothing but the table style
        // differs between the two rounds.
        table->setDataSource(rows);
        table->reloadData();
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath({ 0, 1 });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->separatorColor().has_value(), style == TableViewStyle::Plain);
    }
}

// Past the last row a plain table draws filler lines one row height apart, the first a row below
// the last row's own line rather than over it; a footer view ends the table without them.
TEST(TableView, FillerLinesStartARowBelowTheLastRowAndStopAtAFooter)
{
    TestEnvironment env;
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect { 0, 0, 320, 300 });
    table->setBackgroundColor(Color::blackColor());
    table->setDataSource(rows);
    table->reloadData();
    table->layoutIfNeeded();
    // Without a delegate the first row is 44 high as well, so the rows end at 132. Every pixel row
    // tested below is worked out from that, hence the assertion.
    ASSERT_DOUBLE_EQ(table->contentSize().height, 3 * 44);
    // Renders anew at each call, so it sees changes made to the table in between. On the black
    // background a pixel of more than half red counts as part of a line.
    auto isLine = [&](int y) {
        auto picture = LayerRenderer::renderView(*table);
        return picture->pixelBuffer().rgbaAt(100, y).red > 128;
    };
    EXPECT_TRUE(isLine(131)) << "the last row's own line";
    EXPECT_FALSE(isLine(132)) << "drawn a second time under it";
    EXPECT_FALSE(isLine(150));
    // The first filler line lies one row height below the end of the rows, 132 + 44 = 176, and the
    // next at 220.
    EXPECT_TRUE(isLine(176));
    EXPECT_TRUE(isLine(220));
    // A footer with no content is enough to stop the filler lines.
    table->setTableFooterView(std::make_shared<View>());
    table->layoutIfNeeded();
    EXPECT_FALSE(isLine(176));
}

// The chevron, the check mark and the editing controls show over a row's own background picture
// (and its selected one), and a touch on them still reaches the row.
TEST(TableViewCell, TheAccessoryAndEditingControlsDrawOverTheBackgroundViews)
{
    TestEnvironment env;
    // Takes the highest of the three colour channels over the area, so a red button counts as
    // bright just as a white mark does. The right and bottom edges are left out, and an empty area
    // gives 0.
    auto brightestIn = [](const TableViewCell& cell, Rect area) {
        auto picture = LayerRenderer::renderView(const_cast<TableViewCell&>(cell));
        int brightest = 0;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
            for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
                auto pixel = picture->pixelBuffer().rgbaAt(x, y);
                brightest = std::max({ brightest, int(pixel.red), int(pixel.green), int(pixel.blue) });
            }
        }
        return brightest;
    };
    // With black behind, any brightness found comes from the control itself. Each call makes a new
    // view, since the two backgrounds are separate views.
    auto blackView = [] {
        auto view = std::make_shared<View>();
        view->setBackgroundColor(Color::blackColor());
        return view;
    };
    // A strip near the right end of the 320 by 44 cell, where the accessory is expected.
    const Rect accessory { 290, 10, 20, 24 };
    for (auto type : { TableViewCellAccessoryType::DisclosureIndicator, TableViewCellAccessoryType::Checkmark }) {
        SCOPED_TRACE(int(type));
        auto cell = TableViewCell::create(TableViewCellStyle::Default, "Row");
        cell->setFrame({ 0, 0, 320, 44 });
        cell->setBackgroundView(blackView());
        cell->setSelectedBackgroundView(blackView());
        cell->layoutIfNeeded();
        // The dark reading beforehand proves that the brightness measured next is the accessory's
        // own.
        EXPECT_LT(brightestIn(*cell, accessory), 40) << "no accessory yet";
        cell->setAccessoryType(type);
        EXPECT_GT(brightestIn(*cell, accessory), 100);
        cell->setSelected(true);
        EXPECT_GT(brightestIn(*cell, accessory), 100) << "over the selected background";
        // The point is the centre of the accessory strip, and the view found there is the
        // background under it.
        EXPECT_EQ(cell->hitTest({ 300, 22 }), cell->selectedBackgroundView()) << "the drawn accessory takes no touch";
        // A view of the row's own in the accessory's place takes over from the drawn one.
        cell->setAccessoryView(std::make_shared<View>(Rect { 0, 0, 20, 20 }));
        // The replacement view is given no colour, so a dark strip means that the drawn accessory
        // is gone.
        EXPECT_LT(brightestIn(*cell, accessory), 40);
    }

    auto editing = TableViewCell::create(TableViewCellStyle::Default, "Row");
    editing->setFrame({ 0, 0, 320, 44 });
    editing->setBackgroundView(blackView());
    editing->setEditingStyle(TableViewCellEditingStyle::Delete);
    editing->setEditingAnimated(true, false);
    EXPECT_GT(brightestIn(*editing, editing->editingControlRect()), 200) << "the red delete button";
    editing->setEditingAnimated(false, false);
    // The strip is written out because an empty rectangle would give 0 and pass without looking at
    // a pixel.
    EXPECT_LT(brightestIn(*editing, { 0, 0, 32, 44 }), 40) << "gone with editing";
}

// A chevron stands out from what lies behind it at 3:1 or more: grey on a plain row, light in a dark
// halo over a background picture of any shade.
TEST(TableViewCell, TheChevronStandsOutFromPlainRowsAndFromPicturesOfAnyShade)
{
    TestEnvironment env;
    struct Case {
        const char* what;
        // Nothing here means no background view at all: the plain row.
        std::optional<Color> picture;
    };
    const Case cases[] = {
        { "a plain white row", std::nullopt },
        { "a black picture", Color::blackColor() },
        { "a white picture", Color::whiteColor() },
        { "a dark blue picture", Color::fromBytes(77, 95, 136) },
        { "a mid-grey picture", Color::fromBytes(128, 128, 128) },
    };
    const Rect accessory { 290, 10, 20, 24 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cell = TableViewCell::create(TableViewCellStyle::Default, "Row");
        cell->setFrame({ 0, 0, 320, 44 });
        if (c.picture) {
            auto picture = std::make_shared<View>();
            picture->setBackgroundColor(*c.picture);
            cell->setBackgroundView(picture);
        }
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        cell->layoutIfNeeded();
        auto drawn = LayerRenderer::renderView(*cell);
        const auto& pixels = drawn->pixelBuffer();
        // The corner of the strip stands for the background. It has to stay clear of the chevron
        // and its halo, or every ratio below would be taken against the wrong colour.
        auto behind = pixels.rgbaAt(int(accessory.minX()), int(accessory.minY()));
        // The chevron's strokes: the pixels that differ from the picture at 3:1 or more.
        int standingOut = 0;
        for (int y = int(accessory.minY()); y < int(accessory.maxY()); ++y) {
            for (int x = int(accessory.minX()); x < int(accessory.maxX()); ++x)
                standingOut += contrastRatio(pixels.rgbaAt(x, y), behind) >= 3;
        }
        // At least 20 of the strip's 20 * 24 = 480 pixels. On the white picture the dark halo has
        // to supply them, on the black one the light stroke.
        EXPECT_GE(standingOut, 20);
    }
}
