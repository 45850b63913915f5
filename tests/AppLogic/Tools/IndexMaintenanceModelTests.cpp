#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Tools/ToolValues.h"
#include "ShopEndpoint.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList maintenanceColumns{u"schema"_s, u"table"_s, u"index"_s, u"kind"_s,     u"part"_s,
                                     u"parts"_s,  u"frag"_s,  u"pages"_s, u"disabled"_s, u"page_locks"_s};

SQLRow row(const char* table, const char* index, double frag, std::int64_t pages, std::int64_t disabled = 0,
           std::int64_t pageLocks = 1, const char* kind = "NONCLUSTERED", std::int64_t part = 1) {
    return SQLRow(maintenanceColumns,
                  {SQLValue::fromString(u"dbo"_s), SQLValue::fromString(QString::fromUtf8(table)),
                   SQLValue::fromString(QString::fromUtf8(index)),
                   SQLValue::fromString(QString::fromUtf8(kind)), SQLValue::fromInt(part),
                   SQLValue::fromInt(2), SQLValue::fromDouble(frag), SQLValue::fromInt(pages),
                   SQLValue::fromInt(disabled), SQLValue::fromInt(pageLocks)});
}

} // namespace

TEST(IndexMaintenanceModel, LoadsRecommendsPicksAndCounts) {
    std::vector<SQLRow> rows{row("Orders", "PK_Orders", 45.0, 5000),
                             row("Orders", "IX_Orders_Date", 12.0, 5000),
                             row("Lines", "IX_Lines_Product", 8.0, 2000, 0, 0),
                             row("Lines", "IX_Small", 80.0, 10),
                             row("Lines", "IX_Off", 80.0, 5000, 1),
                             row("Lines", "CCI", 80.0, 5000, 0, 1, "CLUSTERED COLUMNSTORE"),
                             row("Lines", "PK_Lines", 1.0, 5000)};
    QStringList sent;
    IndexMaintenanceModel model(shopEndpoint, [&](QString sql) -> QCoro::Task<RowsResult> {
        sent << sql;
        RowsResult result = rows;
        co_return result;
    });
    EXPECT_EQ(model.title(), u"Index Maintenance: Shop"_s);
    EXPECT_EQ(model.reuseKey(), u"index-maintenance:6F9619FF-8B86-D011-B42D-00CF4FC964FF/Shop"_s);
    QCoro::waitFor(model.load());
    EXPECT_EQ(model.phase(), ToolPhase::loaded());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(u"Shop"_s));
    EXPECT_EQ(model.summary(), u"3 of 7 indexes need maintenance (2 rebuild, 1 reorganize)"_s);
    EXPECT_EQ(model.picked().size(), 3);
    EXPECT_EQ(model.rows().size(), 3u);
    model.setShow(IndexMaintenanceModel::Show::all);
    EXPECT_EQ(model.rows().size(), 7u);
    model.setNameFilter(u"  ORDERS "_s);
    EXPECT_EQ(model.rows().size(), 2u);
    model.pickAllShown(false);
    EXPECT_EQ(model.picked().size(), 1);
    model.setNameFilter(u"   "_s);
    EXPECT_EQ(model.rows().size(), 7u);
    const IndexFragment small = model.fragments()[3];
    model.toggle(small);
    model.toggle(small);
    EXPECT_EQ(model.picked().size(), 1);

    // Raised thresholds: a picked fragment stays picked but needs no work.
    IndexMaintenanceThresholds high;
    high.reorganizeAt = 50;
    high.rebuildAt = 90;
    model.setThresholds(high);
    EXPECT_EQ(model.picked().size(), 1);
    EXPECT_TRUE(model.pickedNeedingWork().empty());
    const QDateTime at(QDate(2026, 12, 14), QTime(8, 0));
    EXPECT_EQ(model.script(at),
              IndexMaintenance::script({model.fragments()[2]}, high, {}, u"alpha", u"Shop", at));

    // A reload picks again whatever needs work.
    model.setThresholds({});
    QCoro::waitFor(model.load());
    EXPECT_EQ(model.picked().size(), 3);
}

TEST(IndexMaintenanceModel, AnOlderLoadEndingLastIsDropped) {
    QTimer slow;
    slow.setSingleShot(true);
    int calls = 0;
    IndexMaintenanceModel model(shopEndpoint, [&](QString) -> QCoro::Task<RowsResult> {
        const int call = ++calls;
        if (call == 1) {
            auto waiting = nextEmission(&slow, &QTimer::timeout);
            co_await std::move(waiting);
            RowsResult old = std::vector<SQLRow>{row("Old", "IX_Old", 50, 5000)};
            co_return old;
        }
        RowsResult fresh = std::vector<SQLRow>{row("New", "IX_New", 50, 5000), row("New", "IX_Two", 1, 5000)};
        co_return fresh;
    });
    auto first = model.load();
    QCoro::waitFor(model.load());
    slow.start(0);
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(model.fragments().size(), 2u);
    EXPECT_EQ(model.fragments()[0].table, u"New"_s);
    EXPECT_EQ(model.phase(), ToolPhase::loaded());
}

TEST(IndexMaintenanceModel, AFailedLoadKeepsWhatWasShown) {
    bool fail = false;
    IndexMaintenanceModel model(shopEndpoint, [&](QString) -> QCoro::Task<RowsResult> {
        if (fail)
            co_return std::unexpected(
                SQLError::server(297, 16, u"The user does not have permission to perform this action."_s));
        RowsResult none = std::vector<SQLRow>{};
        co_return none;
    });
    QCoro::waitFor(model.load());
    EXPECT_EQ(model.summary(), u"0 of 0 indexes need maintenance (0 rebuild, 0 reorganize)"_s);
    fail = true;
    QCoro::waitFor(model.load());
    EXPECT_EQ(model.phase().error(),
              u"SQL Server error 297: The user does not have permission to perform this action."_s);
}

TEST(ToolValues, DoubleValue) {
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromString(u" 12.5\t"_s)), 12.5);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromString(u"12,5"_s)), std::nullopt);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromString(QString())), std::nullopt);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromString(u"-1e3"_s)), -1000.0);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromInt(7)), 7.0);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::null()), std::nullopt);
    EXPECT_EQ(ToolValues::doubleValue(SQLValue::fromBytes("1")), std::nullopt);
}
