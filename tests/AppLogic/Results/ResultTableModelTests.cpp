/*
 * Checks that the table model shows a query result in place and reports changes to it with the
 * right Qt signals. Each test builds a small fixture, edits the result directly and then calls
 * sourceChanged or rowsReplaced, which is how the model learns of the edit. Signal spies count
 * resets and insertions, so a test can tell rows added at the end from a full reload.
 */
#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultTableModel.h"
#include "ResultTestValues.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {
struct ResultTableFixture {
    ResultSetModel result;
    ResultTableModel model;
    ResultTableFixture() {
        result.columns = {{QStringLiteral("id"), QStringLiteral("int")},
                          {QStringLiteral("name"), QStringLiteral("nvarchar")}};
        result.rows = {{I(3), S("c")}, {I(1), S("a<b")}, {I(2)}};
        // The lambda keeps this fixture's address, so a fixture must not be copied or moved once
        // built. The result is declared before the model and so outlives it.
        model.setSource([this] { return &result; });
    }
    QString text(int row, int column) { return model.data(model.index(row, column)).toString(); }
};
} // namespace

TEST(ResultTableModel, ServesCellTextsInPlace) {
    ResultTableFixture f;
    EXPECT_EQ(f.model.rowCount(), 3);
    EXPECT_EQ(f.model.columnCount(), 2);
    EXPECT_EQ(f.text(0, 0), QStringLiteral("3"));
    EXPECT_EQ(f.text(1, 1), QStringLiteral("a<b"));
    EXPECT_EQ(f.text(2, 1), QStringLiteral("NULL")) << "a short row shows NULL";
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    EXPECT_EQ(f.model.value(1, 1), &f.result.rows[1][1]) << "no copy of the cell";
    // The string is shared with the result, not copied.
    EXPECT_TRUE(f.model.data(f.model.index(0, 1)).toString().isSharedWith(f.result.rows[0][1].toString()));
}

TEST(ResultTableModel, SortIsAPermutationAndStreamedRowsAreInsertions) {
    ResultTableFixture f;
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&f.model, &QAbstractItemModel::rowsInserted);
    f.model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(f.text(0, 0), QStringLiteral("3"));
    EXPECT_EQ(f.text(1, 0), QStringLiteral("2"));
    EXPECT_EQ(f.text(2, 1), QStringLiteral("a<b"));
    EXPECT_EQ(f.result.rows[0][0], I(3)) << "the result itself is not reordered";

    f.result.rows.push_back({I(0), S("z")});
    f.result.rows.push_back({I(9), S("y")});
    // Both new rows arrive as one insertion of rows 3 to 4. They stay at the end unsorted: 9 is
    // shown in row 4, although the descending sort would put it first.
    f.model.sourceChanged();
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 3);
    EXPECT_EQ(inserts[0][2].toInt(), 4);
    EXPECT_EQ(f.model.rowCount(), 5);
    EXPECT_EQ(f.text(4, 0), QStringLiteral("9"));
    f.model.sourceChanged(); // nothing new
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(resets.count(), 1);

    f.result.rows[0] = {I(100), S("replaced")};
    // The ids are now 100, 1, 2, 0 and 9, so sorting them again puts 100 on top.
    f.model.rowsReplaced();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(f.text(0, 0), QStringLiteral("100")) << "the sort is applied again";
    f.model.clearSort();
    EXPECT_EQ(f.text(0, 1), QStringLiteral("replaced"));
}

TEST(ResultTableModel, NewColumnsOrFewerRowsReset) {
    ResultTableFixture f;
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    // Removing a row cannot be told as an insertion, so the model resets. A column added below
    // does the same with the row count unchanged.
    f.result.rows.pop_back();
    f.model.sourceChanged();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(f.model.rowCount(), 2);
    f.result.columns.push_back({QStringLiteral("x"), {}});
    f.model.sourceChanged();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(f.model.columnCount(), 3);
}

TEST(ResultTableModel, CopyOffersTabSeparatedTextAndAnEscapedTable) {
    ResultTableFixture f;
    f.model.sort(0, Qt::AscendingOrder);
    GridCellSelection s(f.model.rowCount(), f.model.columnCount());
    s.click({0, 0}, false, false);
    // The first flag extends the selection from the earlier click, giving the block from (0, 0) to
    // (1, 1). Positions are those of the sorted view, so the row with id 3, now last, is not
    // copied.
    s.click({1, 1}, true, false);
    const auto mime = f.model.copy(s, true);
    EXPECT_EQ(mime->text(), QStringLiteral("id\tname\n1\ta<b\n2\tNULL"));
    EXPECT_EQ(mime->html(),
              QStringLiteral("<table><tr><th>id</th><th>name</th></tr><tr><td>1</td><td>a&lt;b</td>"
                             "</tr><tr><td>2</td><td>NULL</td></tr></table>"));
}
