/*
 * Checks the editable grid in memory: which cells refuse an edit, what an accepted edit stores,
 * and which changes the rows turn into. The tests use the fixture's three orders and never
 * connect. Edits are kept apart from the loaded rows and compared with them, so entering a loaded
 * value again leaves no change. The version counter and the undo history show whether an operation
 * was refused, accepted without effect or recorded as a step. Pasted text is first cut into rows
 * and cells, then goes through the same rules as typed text.
 */
#include "AppLogic/Results/PasteGrid.h"
#include "GridEditFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

TEST(GridEditModel, ReadOnlyReasonsComeBeforeValidation) {
    auto model = ordersModel();
    EXPECT_EQ(model->readOnlyReason(r0, 5), u"Computed by the query, not a column of dbo.Orders"_s);
    EXPECT_EQ(model->readOnlyReason(r0, 9), u"Computed by the query, not a column of dbo.Orders"_s);
    EXPECT_TRUE(model->readOnlyReason(r0, 0)) << "identity";
    EXPECT_FALSE(model->readOnlyReason(r0, 1));
    model->deleteRows({r1});
    // Column 0 is also an identity, but the deletion is reported first because it blocks the whole
    // row.
    EXPECT_EQ(model->readOnlyReason(r1, 0), u"The row is marked for deletion (Restore it to edit)"_s);

    const qint64 version = model->version();
    // The text is no valid money value either. The message shows that the row's state is checked
    // before the text is parsed.
    const auto edited = model->setText(u"not a number"_s, r1, 2);
    ASSERT_FALSE(edited);
    EXPECT_EQ(edited.error().message, u"The row is marked for deletion (Restore it to edit)"_s);
    const auto computed = model->setText(u"x"_s, r0, 5);
    ASSERT_FALSE(computed);
    EXPECT_EQ(model->version(), version) << "a refused edit changes nothing";
    // This cell is editable, so here it is the parsing that refuses, again without raising the
    // version or leaving a pending cell.
    const auto bad = model->setText(u"twelve"_s, r0, 2);
    ASSERT_FALSE(bad);
    EXPECT_EQ(model->version(), version);
    EXPECT_EQ(model->pending().cells().size(), 0u);
}

TEST(GridEditModel, CellEditsValuesStatesAndTexts) {
    auto model = ordersModel();
    QSignalSpy versions(model.get(), &GridEditModel::versionChanged);
    ASSERT_TRUE(model->setText(u"Ada"_s, r0, 1)) << "the loaded text";
    EXPECT_FALSE(model->hasChanges());
    EXPECT_EQ(versions.count(), 1) << "still bumps";
    ASSERT_TRUE(model->setText(u"Ann"_s, r0, 1));
    EXPECT_EQ(model->value(r0, 1), SQLValue::fromString(u"Ann"_s));
    EXPECT_TRUE(model->isEdited(r0, 1));
    EXPECT_EQ(model->state(r0), GridRowState::edited);
    EXPECT_EQ(model->state(r1), GridRowState::clean);

    // The row was loaded with 1, so "true" matches the loaded value; only the "0" below makes this
    // row an updated one.
    ASSERT_TRUE(model->setText(u"true"_s, r1, 3));
    EXPECT_EQ(model->value(r1, 3), SQLValue::fromInt(1)) << "bit: the literal 1";
    ASSERT_TRUE(model->setText(u"0"_s, r1, 3));
    EXPECT_EQ(model->value(r1, 3), SQLValue::fromInt(0));
    const auto notNull = model->setNull(r0, 1);
    ASSERT_FALSE(notNull);
    EXPECT_EQ(notNull.error().message, u"[Name] doesn't allow NULL"_s);
    ASSERT_TRUE(model->setNull(r2, 2));
    // NULL opens the editor with empty text, not with the word.
    EXPECT_EQ(model->editingText(r2, 2), QString());
    EXPECT_EQ(model->editingText(r2, 5), u"Cy!"_s);

    const GridRowID added = model->addRow();
    EXPECT_EQ(model->displayCount(), 4);
    // Added rows are displayed after the loaded ones, so with three loaded rows the first has
    // index 3.
    EXPECT_EQ(model->rowID(3), added);
    EXPECT_EQ(model->displayIndex(added), 3);
    EXPECT_EQ(model->state(added), GridRowState::inserted);
    EXPECT_EQ(model->value(added, 1), SQLValue::null());
    // An untouched cell of a new row reads as NULL as well. Setting it explicitly is still
    // recorded, so isEdited() can tell the two apart.
    ASSERT_TRUE(model->setNull(added, 2));
    EXPECT_TRUE(model->isEdited(added, 2));
    // An id the model doesn't know reads as NULL instead of failing.
    EXPECT_EQ(model->value(GridRowID::added(QUuid::createUuid()), 1), SQLValue::null());
    // The three updates are the name in r0, the bit in r1 and the NULL price in r2.
    EXPECT_EQ(model->summary(), u"3 updated \u00B7 1 inserted"_s);

    const qint64 before = model->version();
    model->deleteRows({});
    EXPECT_EQ(model->version(), before + 1) << "row operations bump even when nothing changed";
}

TEST(GridEditModel, LoadRefusesWhilePendingUnlessForcedAndUndoClearsTheError) {
    auto model = ordersModel();
    ASSERT_TRUE(model->setText(u"Ann"_s, r0, 1));
    const qint64 version = model->version();
    // Refusing protects the pending edit: neither the rows nor the version move.
    EXPECT_FALSE(model->load(ordersColumns(), {}, false));
    EXPECT_EQ(model->version(), version);
    EXPECT_EQ(model->rows().size(), 3u);
    // Forcing replaces the rows and discards the edits along with their undo steps, which refer to
    // the rows that were there before.
    EXPECT_TRUE(model->load(ordersColumns(), {orderRow(9, u"Zed"_s, 1)}, true));
    EXPECT_FALSE(model->hasChanges());
    EXPECT_FALSE(model->canUndo());
    EXPECT_EQ(model->rows().size(), 1u);
}

TEST(GridEditModel, ChangesAndScript) {
    auto model = ordersModel();
    ASSERT_TRUE(model->setText(u"Ann"_s, r0, 1));
    ASSERT_TRUE(model->setText(u"5"_s, r1, 2));
    // This row already has a pending price, which the deletion overrides in the list of changes.
    model->deleteRows({r1});
    model->addRow();
    // Changes come as updates, deletes, then inserts. Server messages refer to this order by
    // number, and the row stored beside each change leads back to the grid.
    const auto list = model->changes();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].row, r0);
    EXPECT_EQ(list[0].change.kind, RowChange::Kind::update);
    EXPECT_EQ(list[0].change.values, (CellValues{{u"Name"_s, CellValue::ofText(u"Ann"_s)}}));
    EXPECT_EQ(list[0].change.original.size(), 5u) << "every mapped loaded value, not the query's own column";
    EXPECT_EQ(list[1].change.kind, RowChange::Kind::delete_) << "a deleted row's pending values are not sent";
    // The added row has no entered values, so its insert names no columns.
    EXPECT_EQ(list[2].change, RowChange::insert({}));
    ASSERT_TRUE(model->script());
}

TEST(PasteGrid, CutsRowsAndQuotedCells) {
    struct Case {
        QString text;
        std::vector<QStringList> rows;
    };
    // Empty text is one empty cell, and a final line break ends the last row without starting
    // another. Quotes count only at the start of a cell: there they may enclose tabs and line
    // breaks, a doubled quote gives one, and a missing end quote runs to the end of the text. A
    // carriage return alone also ends a row.
    const Case cases[] = {
        {QString(), {{QString()}}},
        {u"a\tb\r\nc\td\r\n"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {u"a\n\n"_s, {{u"a"_s}, {QString()}}},
        {u"\"a\"\"b\"\tx"_s, {{u"a\"b"_s, u"x"_s}}},
        {u"\"tab\there\nline\"\t2"_s, {{u"tab\there\nline"_s, u"2"_s}}},
        {u"mid\"quote\t\"open"_s, {{u"mid\"quote"_s, u"open"_s}}},
        {u"\"q\"tail\tz\rnext"_s, {{u"qtail"_s, u"z"_s}, {u"next"_s}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteGrid::parse(c.text), c.rows) << c.text.toStdString();
}

TEST(GridEditModel, PasteSkipsReadOnlyCellsAndNeverAddsRows) {
    auto model = ordersModel();
    model->deleteRows({r1});
    // From row 0, column 0: Id (identity) and Tax (computed) are skipped, the deleted row untouched,
    // the third line dropped, the cells beyond the last column dropped.
    ASSERT_TRUE(
        model->paste(u"99\tAnn\tNULL\t1\t7\tL\textra\n98\tBo\t1\t1\n97\tCyd\t3\t0\n4\tDee\n"_s, 0, 0));
    EXPECT_EQ(model->value(r0, 0), SQLValue::fromInt(1));
    EXPECT_EQ(model->value(r0, 1), SQLValue::fromString(u"Ann"_s));
    EXPECT_EQ(model->value(r0, 2), SQLValue::null()) << "NULL in a nullable column";
    EXPECT_FALSE(model->isEdited(r0, 3)) << "1 over the loaded 1";
    // The pasted 7 falls on the computed column, so Tax keeps its loaded 10 / 5 = 2.
    EXPECT_EQ(model->value(r0, 4), SQLValue::fromDouble(2));
    EXPECT_FALSE(model->isEdited(r1, 1));
    EXPECT_EQ(model->value(r2, 1), SQLValue::fromString(u"Cyd"_s));
    EXPECT_EQ(model->value(r2, 3), SQLValue::fromInt(0));
    // Three displayed rows take three lines. The fourth, with "Dee", has no row to go to and adds
    // none.
    EXPECT_EQ(model->displayCount(), 3);
    model->undo();
    EXPECT_EQ(model->pending().cells().size(), 0u) << "one undo takes the whole block";

    ASSERT_TRUE(model->paste(u"NULL"_s, 0, 1));
    EXPECT_EQ(model->value(r0, 1), SQLValue::fromString(u"NULL"_s)) << "not nullable: the four letters";
    EXPECT_FALSE(model->paste(u"null"_s, 0, 2)) << "lower case is text, no money";
    ASSERT_TRUE(model->paste(u"null"_s, 0, 1));
    EXPECT_EQ(model->value(r0, 1), SQLValue::fromString(u"null"_s));
}

TEST(GridEditModel, PasteIntoListedRowsFollowsTheirOrder) {
    auto model = ordersModel();
    // Rows as a grid sorted on its own shows them: 2, 0, 1.
    ASSERT_TRUE(model->paste(u"Cy2\nAda2\nBob2"_s, std::vector<int>{2, 0, 1}, 1, 1));
    // Line i goes to the row listed at place i, not to the i-th loaded row, so the first line
    // lands in r2.
    EXPECT_EQ(model->value(r2, 1), SQLValue::fromString(u"Cy2"_s));
    EXPECT_EQ(model->value(r0, 1), SQLValue::fromString(u"Ada2"_s));
    EXPECT_EQ(model->value(r1, 1), SQLValue::fromString(u"Bob2"_s));
    model->undo();
    EXPECT_FALSE(model->hasChanges()) << "one step";

    // Lines beyond the listed rows are dropped; a refusal names the row as numbered.
    ASSERT_TRUE(model->paste(u"1\n2\n3"_s, std::vector<int>{1}, 2, 1));
    // One row is listed, so "1" is used and the other two lines have no target.
    EXPECT_EQ(model->pending().cells().size(), 1u);
    // The last argument is the number shown for the first line. With 7 the second line is row 8,
    // although "lots" was meant for loaded row 0.
    const auto bad = model->paste(u"5\nlots"_s, std::vector<int>{2, 0}, 2, 7);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().message.startsWith(u"Row 8, [Price]: "_s)) << bad.error().message.toStdString();
}

TEST(GridEditModel, OneBadValueAbandonsThePaste) {
    auto model = ordersModel();
    const qint64 version = model->version();
    // The first two lines are valid, including the NULL price. The third fails, and nothing of the
    // block is kept, so a paste is applied whole or not at all.
    const auto pasted = model->paste(u"Ann\t1\nBo\tNULL\nCy\tlots"_s, 0, 1);
    ASSERT_FALSE(pasted);
    EXPECT_TRUE(pasted.error().message.startsWith(u"Row 3, [Price]: "_s))
        << pasted.error().message.toStdString();
    EXPECT_FALSE(model->hasChanges());
    EXPECT_FALSE(model->canUndo());
    EXPECT_EQ(model->version(), version);

    const qint64 before = model->version();
    // An accepted paste raises the version even when it matches the loaded value, but an undo step
    // that would change nothing is not recorded.
    ASSERT_TRUE(model->paste(u"Ada"_s, 0, 1));
    EXPECT_FALSE(model->canUndo()) << "the loaded values again: no step";
    EXPECT_EQ(model->version(), before + 1);
}
