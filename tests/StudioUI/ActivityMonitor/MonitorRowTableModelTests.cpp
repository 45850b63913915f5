/*
 * Publishes a series of lists into one table model and checks which Qt model signals each one
 * raises and what becomes of persistent indexes held across them. The steps form one sequence:
 * each list is compared with the one before it, and the spies keep counting until cleared, so
 * reordering the steps changes the expected numbers.
 */
#include "StudioUI/ActivityMonitor/MonitorRowTableModel.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<MonitorRowEntry>
rowTableEntries(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    std::vector<MonitorRowEntry> out;
    // The id serves both as the row's identity and as the text of its first cell, so {"57", "a"}
    // becomes id 57 with cells "57" and "a".
    for (const auto& [id, value] : rows)
        out.push_back({QString::fromUtf16(id), {{QString::fromUtf16(id)}, {QString::fromUtf16(value)}}});
    return out;
}

QStringList rowTableIDs(const MonitorRowTableModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.idAt(r);
    return out;
}

} // namespace

TEST(MonitorRowTableModel, ANewListMovesRowsByIdWithoutStartingOver) {
    MonitorRowTableModel model({{u"ID"_s, MonitorRowColumn::Kind::number, u"id"_s}, {u"Value"_s}});
    model.publish(rowTableEntries({{u"57", u"a"}, {u"58", u"b"}, {u"61", u"c"}, {u"70", u"d"}}));
    // Held at row 2, column 1; after 61 moves to the top, Qt must have carried this index to row 0
    // with its column unchanged.
    const QPersistentModelIndex held61(model.index(2, 1));
    const QPersistentModelIndex held58(model.index(1, 0));
    // Attached after the first publish, so filling the empty model is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // 58 ends, 64 starts, 61 runs on and moves to the top, 70's value changes.
    model.publish(rowTableEntries({{u"61", u"c"}, {u"64", u"e"}, {u"57", u"a"}, {u"70", u"D"}}));
    EXPECT_EQ(rowTableIDs(model), (QStringList{u"61"_s, u"64"_s, u"57"_s, u"70"_s}));
    EXPECT_EQ(model.cellText(3, 1), u"D"_s);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(held61.isValid());
    EXPECT_EQ(held61.row(), 0);
    EXPECT_EQ(held61.column(), 1);
    EXPECT_FALSE(held58.isValid());

    // The same list again: nothing at all.
    changed.clear();
    model.publish(rowTableEntries({{u"61", u"c"}, {u"64", u"e"}, {u"57", u"a"}, {u"70", u"D"}}));
    EXPECT_EQ(changed.count(), 0);

    // Only a value changed: that row alone.
    model.publish(rowTableEntries({{u"61", u"c"}, {u"64", u"E"}, {u"57", u"a"}, {u"70", u"D"}}));
    // An assertion, since the next lines read the first recorded signal. Its two arguments are the
    // top-left and bottom-right corners; both on row 1 means no other row was reported.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);

    // Ids that repeat can't be followed: the list starts over, whole.
    model.publish(rowTableEntries({{u"1", u"x"}, {u"1", u"y"}}));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(held61.isValid());

    model.publish({});
    EXPECT_EQ(model.rowCount(), 0);
    // Row 0 no longer exists, and asking for it must give an empty id instead of reading past the
    // end.
    EXPECT_EQ(model.idAt(0), QString());
    EXPECT_EQ(model.rowOf(u"1"_s), std::nullopt);
}
