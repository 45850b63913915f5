#include "AppLogic/Results/PendingEdits.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

PendingEdits::CellChange cell(int row, int column, SQLValue value, std::optional<SQLValue> original) {
    return {GridRowID::existing(row), column, std::move(value), std::move(original)};
}

} // namespace

TEST(PendingEdits, ChangesThatKeepTheLoadedValueAreNoStep) {
    struct Case {
        const char* what;
        SQLValue value;
        std::optional<SQLValue> original;
        bool recorded;
    };
    const Case cases[] = {
        {"same value", SQLValue::fromInt(5), SQLValue::fromInt(5), false},
        {"same text of an integer", SQLValue::fromString(u"5"_s), SQLValue::fromInt(5), false},
        {"double 1.0 as the text 1", SQLValue::fromString(u"1"_s), SQLValue::fromDouble(1.0), false},
        {"loaded NULL to the text NULL", SQLValue::fromString(u"NULL"_s), SQLValue::null(), true},
        {"loaded empty text to NULL", SQLValue::null(), SQLValue::fromString(QString()), true},
        {"no original", SQLValue::fromInt(5), std::nullopt, true},
        {"another text", SQLValue::fromString(u"b"_s), SQLValue::fromString(u"a"_s), true},
    };
    for (const Case& c : cases) {
        PendingEdits edits;
        edits.set({cell(0, 1, c.value, c.original)});
        EXPECT_EQ(!edits.isEmpty(), c.recorded) << c.what;
        EXPECT_EQ(edits.canUndo(), c.recorded) << c.what;
    }
    PendingEdits empty;
    empty.set({});
    EXPECT_FALSE(empty.canUndo());
}

TEST(PendingEdits, EditingBackWithdrawsTheEditAndUndoKeepsWholeStates) {
    const SQLValue a = SQLValue::fromString(u"A"_s), b = SQLValue::fromString(u"B"_s);
    PendingEdits edits;
    edits.set({cell(2, 0, b, a)});
    EXPECT_EQ(edits.cells().at(2).at(0), b);
    edits.set({cell(2, 0, a, a)});
    EXPECT_TRUE(edits.cells().empty()) << "no empty inner map is left";
    EXPECT_TRUE(edits.isEmpty());
    edits.undo();
    EXPECT_EQ(edits.cells().at(2).at(0), b);
    EXPECT_TRUE(edits.canRedo());
    // A step changing nothing keeps the redo history.
    edits.set({cell(2, 0, b, a)});
    EXPECT_TRUE(edits.canRedo());
    edits.set({cell(3, 0, b, a)});
    EXPECT_FALSE(edits.canRedo());
    edits.redo(); // nothing to redo
    EXPECT_EQ(edits.cells().size(), 2u);
}

TEST(PendingEdits, NewRowsDeletionsCountsAndSummary) {
    PendingEdits edits;
    EXPECT_EQ(edits.summary(), u"No changes"_s);
    const QUuid id = edits.addRow();
    EXPECT_EQ(edits.summary(), u"1 inserted"_s) << "a new row without values counts";
    edits.set({{GridRowID::added(id), 1, SQLValue::null(), std::nullopt},
               {GridRowID::added(QUuid::createUuid()), 1, SQLValue::fromInt(1), std::nullopt}});
    ASSERT_EQ(edits.inserted().size(), 1u);
    EXPECT_EQ(edits.inserted()[0].values, (std::map<int, SQLValue>{{1, SQLValue::null()}}));

    edits.set({cell(0, 0, SQLValue::fromInt(1), SQLValue::fromInt(2)),
               cell(1, 0, SQLValue::fromInt(1), SQLValue::fromInt(2)),
               cell(4, 0, SQLValue::fromInt(1), SQLValue::fromInt(2))});
    edits.deleteRows({GridRowID::existing(4), GridRowID::existing(7)});
    EXPECT_EQ(edits.counts(), (PendingEdits::Counts{2, 1, 2}));
    EXPECT_EQ(edits.summary(), u"2 updated \u00B7 1 inserted \u00B7 2 deleted"_s);

    const PendingEdits before = edits;
    edits.deleteRows({GridRowID::existing(4)});
    EXPECT_EQ(edits, before) << "deleting a deleted row is no step";

    edits.deleteRows({GridRowID::added(id)});
    EXPECT_TRUE(edits.inserted().empty());
    edits.undo();
    ASSERT_EQ(edits.inserted().size(), 1u);
    EXPECT_EQ(edits.inserted()[0].values.size(), 1u) << "comes back with its values";

    edits.restore({GridRowID::existing(4), GridRowID::added(id)});
    EXPECT_EQ(edits.counts(), (PendingEdits::Counts{3, 1, 1})) << "pending values return with the restore";

    edits.discard();
    EXPECT_TRUE(edits.isEmpty());
    edits.undo();
    EXPECT_EQ(edits.counts(), (PendingEdits::Counts{3, 1, 1})) << "a discard is undoable";
    PendingEdits none;
    none.discard();
    EXPECT_FALSE(none.canUndo());
}
