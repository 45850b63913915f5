// The cell keys of both result grids, driven over 100,000 rows as a user drives a spreadsheet:
// Ctrl+arrows to the edges, Home and End in a row, Ctrl+Home and Ctrl+End to the corners, Page Up and
// Page Down moving the active cell a page, Shift extending; the active cell always scrolled into view.

#include "QStringPrinting.h"

#include "AppLogic/Results/GridEditModel.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

constexpr std::int64_t manyKeyRows = 100000;
constexpr std::int64_t manyKeyColumns = 4;

std::vector<ResultColumn> manyKeyResultColumns() {
    return {
        {u"Id"_s, u"int"_s}, {u"Name"_s, u"nvarchar"_s}, {u"Qty"_s, u"int"_s}, {u"Note"_s, u"nvarchar"_s}};
}

std::vector<std::vector<SQLValue>> manyKeyValues() {
    std::vector<std::vector<SQLValue>> rows;
    rows.reserve(size_t(manyKeyRows));
    for (std::int64_t i = 0; i < manyKeyRows; ++i)
        rows.push_back({SQLValue::fromInt(i + 1), SQLValue::fromString(u"name %1"_s.arg(i)),
                        SQLValue::fromInt(i % 97), SQLValue::fromString(u"n"_s)});
    return rows;
}

struct GridKeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers mods = {};
};

// One case: from the clicked cell (2, 1), the keys in order; then the active cell (its row given as a
// row plus a number of pages) and the selection's one rectangle.
struct CellKeyCase {
    const char* name;
    std::vector<GridKeyPress> keys;
    std::int64_t row;
    int pages;
    std::int64_t column;
    // Extended: the columns of the one rectangle, whose rows run from the clicked row to the active
    // one; none: the active cell alone is selected.
    std::optional<IndexRange> extended;
};

const std::int64_t lastKeyRow = manyKeyRows - 1;
const std::int64_t lastKeyColumn = manyKeyColumns - 1;

const std::vector<CellKeyCase>& cellKeyCases() {
    static const std::vector<CellKeyCase> cases = {
        {"Ctrl+End goes to the last cell",
         {{Qt::Key_End, Qt::ControlModifier}},
         lastKeyRow,
         0,
         lastKeyColumn,
         {}},
        {"Ctrl+Home goes to the first cell",
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}},
         0,
         0,
         0,
         {}},
        {"Ctrl+Down goes to the last row", {{Qt::Key_Down, Qt::ControlModifier}}, lastKeyRow, 0, 1, {}},
        {"Ctrl+Up from the bottom goes to the first row",
         {{Qt::Key_Down, Qt::ControlModifier}, {Qt::Key_Up, Qt::ControlModifier}},
         0,
         0,
         1,
         {}},
        {"Ctrl+Right goes to the last column",
         {{Qt::Key_Right, Qt::ControlModifier}},
         2,
         0,
         lastKeyColumn,
         {}},
        {"Ctrl+Left goes to the first column", {{Qt::Key_Left, Qt::ControlModifier}}, 2, 0, 0, {}},
        {"End goes to the row's last cell", {{Qt::Key_End}}, 2, 0, lastKeyColumn, {}},
        {"Home goes to the row's first cell", {{Qt::Key_End}, {Qt::Key_Home}}, 2, 0, 0, {}},
        {"Page Down moves a page", {{Qt::Key_PageDown}}, 2, 1, 1, {}},
        {"Page Down twice then Page Up",
         {{Qt::Key_PageDown}, {Qt::Key_PageDown}, {Qt::Key_PageUp}},
         2,
         1,
         1,
         {}},
        {"Page Up near the top stops at the first row", {{Qt::Key_PageUp}}, 0, 0, 1, {}},
        {"Page Down at the bottom stays on the last row",
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_PageDown}},
         lastKeyRow,
         0,
         lastKeyColumn,
         {}},
        {"Shift+Ctrl+Down extends to the last row",
         {{Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier}},
         lastKeyRow,
         0,
         1,
         {{1, 1}}},
        {"Shift+End extends to the row's end",
         {{Qt::Key_End, Qt::ShiftModifier}},
         2,
         0,
         lastKeyColumn,
         {{1, lastKeyColumn}}},
        {"Shift+Ctrl+Home extends to the first cell",
         {{Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier}},
         0,
         0,
         0,
         {{0, 1}}},
        {"Shift+Page Down extends a page", {{Qt::Key_PageDown, Qt::ShiftModifier}}, 2, 1, 1, {{1, 1}}},
        {"Alt+Down is not the grid's", {{Qt::Key_Down, Qt::AltModifier}}, 2, 0, 1, {}},
        {"Ctrl+Page Down is the window's", {{Qt::Key_PageDown, Qt::ControlModifier}}, 2, 0, 1, {}},
    };
    return cases;
}

// Runs every case over a shown grid: `table` takes the keys and clicks, `cells` is its selection.
void runCellKeyCases(QTableView& table, const std::function<const GridCellSelection&()>& cells) {
    const int rowHeight = table.rowHeight(0);
    ASSERT_GT(rowHeight, 0);
    const int page = table.viewport()->height() / rowHeight;
    ASSERT_GT(page, 3);
    for (const CellKeyCase& c : cellKeyCases()) {
        SCOPED_TRACE(c.name);
        table.scrollToTop();
        table.horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        const QPoint start = table.visualRect(table.model()->index(2, 1)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, start);
        ASSERT_EQ(cells().cursor(), (GridCell{2, 1}));
        for (const GridKeyPress& k : c.keys)
            QTest::keyClick(&table, k.key, k.mods);
        QApplication::processEvents();
        const GridCell expected{std::clamp<std::int64_t>(c.row + std::int64_t(c.pages) * page, 0, lastKeyRow),
                                c.column};
        EXPECT_EQ(cells().cursor(), expected);
        ASSERT_EQ(cells().rects().size(), 1u);
        if (c.extended) {
            const IndexRange rows{std::min<std::int64_t>(2, expected.row),
                                  std::max<std::int64_t>(2, expected.row)};
            EXPECT_EQ(cells().rects()[0], (GridCellSelection::Rect{rows, *c.extended}));
        } else {
            EXPECT_EQ(cells().rects()[0], (GridCellSelection::Rect{{expected.row, expected.row},
                                                                   {expected.column, expected.column}}));
        }
        // Scrolled into view: the whole active cell is inside the viewport.
        const QModelIndex index = table.model()->index(
            int(expected.row), table.horizontalHeader()->logicalIndex(int(expected.column)));
        EXPECT_TRUE(table.viewport()->rect().contains(table.visualRect(index)))
            << "row " << expected.row << " drawn at " << table.visualRect(index).top();
    }
}

// Page Down turns the view by the page it moves: the active cell keeps its place on screen.
void checkPageKeepsScreenRow(QTableView& table, const std::function<const GridCellSelection&()>& cells) {
    table.scrollToTop();
    QApplication::processEvents();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(3, 0)).center());
    const int before = table.visualRect(table.model()->index(3, 0)).top();
    QTest::keyClick(&table, Qt::Key_PageDown);
    QTest::keyClick(&table, Qt::Key_PageDown);
    QApplication::processEvents();
    const auto cursor = cells().cursor();
    ASSERT_TRUE(cursor.has_value());
    EXPECT_GT(cursor->row, 3);
    EXPECT_EQ(table.visualRect(table.model()->index(int(cursor->row), 0)).top(), before);
}

class ReadOnlyGridKeys : public ::testing::Test {
protected:
    void SetUp() override {
        result.id = 7;
        result.columns = manyKeyResultColumns();
        result.rows = manyKeyValues();
        result.totalRows = manyKeyRows;
        grid = std::make_unique<ResultGridView>();
        grid->setSource([this] { return &result; });
        grid->refresh(std::nullopt);
        grid->resize(700, 420);
        grid->show();
        grid->table()->setFocus();
        QApplication::processEvents();
    }
    ResultSetModel result;
    std::unique_ptr<ResultGridView> grid;
};

TEST_F(ReadOnlyGridKeys, CellKeysMoveLikeASpreadsheetAndKeepTheActiveCellInView) {
    runCellKeyCases(*grid->table(),
                    [this]() -> const GridCellSelection& { return grid->selector().cells(); });
}

TEST_F(ReadOnlyGridKeys, PageDownKeepsTheActiveCellsPlaceOnScreen) {
    checkPageKeepsScreenRow(*grid->table(),
                            [this]() -> const GridCellSelection& { return grid->selector().cells(); });
}

class EditableGridKeys : public ::testing::Test {
protected:
    void SetUp() override {
        EditTarget target;
        target.schema = u"dbo"_s;
        target.table = u"Many"_s;
        target.columns = {{u"Id"_s, u"int"_s, false, true},
                          {u"Name"_s, u"nvarchar(50)"_s, false},
                          {u"Qty"_s, u"int"_s, true},
                          {u"Note"_s, u"nvarchar(20)"_s, true}};
        target.key = {u"Id"_s};
        editor = std::make_unique<GridEditModel>(
            target, std::vector<std::optional<QString>>{u"Id"_s, u"Name"_s, u"Qty"_s, u"Note"_s}, u"Shop"_s,
            []() -> QCoro::Task<ConnectResult> {
                co_return std::unexpected(SQLError::driver(u"no server"_s));
            });
        editor->load(manyKeyResultColumns(), manyKeyValues(), true);
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        grid = new EditableGridView(host.get());
        layout->addWidget(grid);
        grid->setEditor(editor.get());
        host->resize(900, 420);
        host->show();
        grid->table()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { host.reset(); }
    std::unique_ptr<GridEditModel> editor;
    std::unique_ptr<QWidget> host;
    EditableGridView* grid = nullptr;
};

TEST_F(EditableGridKeys, CellKeysMoveLikeASpreadsheetAndKeepTheActiveCellInView) {
    runCellKeyCases(*grid->table(),
                    [this]() -> const GridCellSelection& { return grid->selector().cells(); });
}

TEST_F(EditableGridKeys, PageDownKeepsTheActiveCellsPlaceOnScreen) {
    checkPageKeepsScreenRow(*grid->table(),
                            [this]() -> const GridCellSelection& { return grid->selector().cells(); });
}

} // namespace
} // namespace orvek::testing
