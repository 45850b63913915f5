/*
 * Checks how IndexMaintenance turns a measured IndexFragment into an action, the action into an
 * ALTER INDEX statement, and a list of fragments into a commented script. The thresholds drive the
 * first step and the rebuild options the second, while script runs both and adds a header from
 * ToolSQL. The last test covers the query text and the JSON forms of thresholds and options. All
 * of it compares values and text, with no server involved.
 */
#include "SQLKit/Maintenance/IndexMaintenance.h"

#include "SQLKit/Tools/ToolSQL.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {
// Fields not set here keep the IndexFragment defaults, so the partition number is 1, as the id
// check below shows.
IndexFragment fragment(double frag, std::int64_t pages, bool pageLocks = true) {
    IndexFragment f;
    f.schema = u"dbo"_s;
    f.table = u"Orders"_s;
    f.index = u"IX_Orders_Date"_s;
    f.kind = u"NONCLUSTERED"_s;
    f.fragmentation = frag;
    f.pages = pages;
    f.allowPageLocks = pageLocks;
    return f;
}
} // namespace

TEST(IndexMaintenance, Recommendations) {
    // The default limits are inclusive: 5.0 percent reorganizes, 30.0 rebuilds, and 1000 pages is
    // large enough. Size is checked before fragmentation, so 90 percent on 999 pages still gives
    // no action.
    const IndexMaintenanceThresholds t;
    EXPECT_EQ(IndexMaintenance::recommend(fragment(90, 999), t), IndexAction::none(u"Small (999 pages)"_s));
    EXPECT_EQ(IndexMaintenance::recommend(fragment(5.0, 1000), t), IndexAction::reorganize());
    EXPECT_EQ(IndexMaintenance::recommend(fragment(29.99, 1000), t), IndexAction::reorganize());
    EXPECT_EQ(IndexMaintenance::recommend(fragment(30.0, 1000), t), IndexAction::rebuild());
    EXPECT_EQ(IndexMaintenance::recommend(fragment(4.99, 1000), t), IndexAction::none(u"Not fragmented"_s));
    // REORGANIZE needs page locks. At 10 percent it would be the choice, but with page locks off
    // the index is rebuilt instead.
    EXPECT_EQ(IndexMaintenance::recommend(fragment(10, 5000, false), t), IndexAction::rebuild());
    IndexFragment cs = fragment(50, 5000);
    cs.kind = u"nonclustered columnstore"_s;
    EXPECT_EQ(IndexMaintenance::recommend(cs, t).reason,
              u"Columnstore: fragmentation isn't measured this way");
    // This fragment is now both columnstore and disabled, and the disabled reason must win.
    cs.isDisabled = true;
    EXPECT_EQ(IndexMaintenance::recommend(cs, t), IndexAction::none(u"Disabled"_s));
    EXPECT_EQ(IndexAction::none({}).title(), u"\u2014");
    EXPECT_EQ(fragment(1, 1).id(), u"dbo.Orders.IX_Orders_Date#1");
}

TEST(IndexMaintenance, Statements) {
    IndexRebuildOptions o;
    EXPECT_EQ(IndexMaintenance::statement(fragment(10, 5000), IndexAction::reorganize(), o),
              u"ALTER INDEX [IX_Orders_Date] ON [dbo].[Orders] REORGANIZE;");
    IndexFragment big = fragment(50, 5000);
    big.index = u"IX_Big"_s;
    big.table = u"Big"_s;
    big.partition = 3;
    big.partitionCount = 4;
    o.online = true;
    o.maxdop = 4;
    o.sortInTempdb = true;
    // An index with several partitions gets a statement for its own partition only. SORT_IN_TEMPDB
    // is left out here although the option is set; the whole-index rebuild below, with the same
    // option, has it.
    EXPECT_EQ(IndexMaintenance::statement(big, IndexAction::rebuild(), o),
              u"ALTER INDEX [IX_Big] ON [dbo].[Big] REBUILD PARTITION = 3 WITH (ONLINE = ON, MAXDOP = 4);");
    // A negative maxdop writes no MAXDOP at all, so the server's own setting applies.
    o.maxdop = -1;
    EXPECT_EQ(
        IndexMaintenance::statement(fragment(50, 5000), IndexAction::rebuild(), o),
        u"ALTER INDEX [IX_Orders_Date] ON [dbo].[Orders] REBUILD WITH (ONLINE = ON, SORT_IN_TEMPDB = ON);");
    EXPECT_EQ(IndexMaintenance::statement(fragment(50, 5000), IndexAction::rebuild(), IndexRebuildOptions{}),
              u"ALTER INDEX [IX_Orders_Date] ON [dbo].[Orders] REBUILD;");
    EXPECT_EQ(IndexMaintenance::statement(fragment(50, 5000), IndexAction::none(u"x"_s), o), QString());
}

TEST(IndexMaintenance, Script) {
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // Line breaks in names would end a "--" comment and let the rest run as SQL. In the comment
    // each CR or LF becomes a space, hence the two spaces in "I  X", while the bracketed names
    // keep them exactly.
    IndexFragment odd = fragment(12.345, 2000);
    odd.table = u"Or]ders\nDROP"_s;
    odd.index = u"I\r\nX"_s;
    // The middle fragment, at 1 percent, needs no action: it counts towards the 3 in the header
    // but adds no lines.
    const std::vector<IndexFragment> fragments{odd, fragment(1, 5000), fragment(40, 3000, false)};
    const QString script = IndexMaintenance::script(fragments, {}, {}, u"srv", u"Sales", when);
    const QString header = ToolSQL::header(u"Index maintenance (3 indexes chosen)", u"srv", u"Sales", when);
    // REORGANIZE leaves statistics as they were, so an UPDATE STATISTICS follows it; REBUILD
    // refreshes the index's statistics itself and gets none. Page counts carry no thousands
    // separator, which the replace call puts into the expected text.
    EXPECT_EQ(script, header +
                          u"-- dbo.Or]ders DROP.I  X: 12.3% fragmented, 2,000 pages\n"_s.replace(u"2,000"_s,
                                                                                                 u"2000"_s) +
                          u"ALTER INDEX [I\r\nX] ON [dbo].[Or]]ders\nDROP] REORGANIZE;\n"
                          u"UPDATE STATISTICS [dbo].[Or]]ders\nDROP] [I\r\nX];\n\n"
                          u"-- dbo.Orders.IX_Orders_Date: 40.0% fragmented, 3000 pages\n"
                          u"ALTER INDEX [IX_Orders_Date] ON [dbo].[Orders] REBUILD;\n\n"_s);
    EXPECT_EQ(IndexMaintenance::script({}, {}, {}, u"srv", u"Sales", when),
              ToolSQL::header(u"Index maintenance (0 indexes chosen)", u"srv", u"Sales", when) +
                  u"-- None of the chosen indexes needs maintenance at these thresholds.\n"_s);
    EXPECT_TRUE(IndexMaintenance::script({fragment(1, 1)}, {}, {}, u"s", u"d", when)
                    .startsWith(u"-- Index maintenance (1 index chosen)\n"_s));
}

TEST(IndexMaintenance, QueryAndJson) {
    const QString q = IndexMaintenance::query();
    EXPECT_EQ(q.count(u'\n'), 10);
    EXPECT_TRUE(q.startsWith(
        u"SELECT s.name AS [schema], o.name AS [table], i.name AS [index], i.type_desc AS kind,\n"
        u"       ps.partition_number AS part,\n"_s));
    EXPECT_TRUE(q.endsWith(u"\nORDER BY ps.avg_fragmentation_in_percent DESC, ps.page_count DESC"_s));

    // These values differ from the default limits, so a field lost on the way through JSON can't
    // pass by falling back to its default.
    IndexMaintenanceThresholds t{7.5, 40, 2000};
    EXPECT_EQ(IndexMaintenance::thresholdsFromJson(IndexMaintenance::toJson(t)), t);
    IndexRebuildOptions o{true, false, 8, false};
    EXPECT_EQ(IndexMaintenance::optionsFromJson(IndexMaintenance::toJson(o)), o);
    // A missing key fails the whole read rather than taking a default, and below a number stored
    // as a string is refused, not converted.
    QJsonObject partial = IndexMaintenance::toJson(o);
    partial.remove(u"maxdop"_s);
    EXPECT_FALSE(IndexMaintenance::optionsFromJson(partial));
    QJsonObject wrong = IndexMaintenance::toJson(t);
    wrong[u"rebuildAt"_s] = u"40"_s;
    EXPECT_FALSE(IndexMaintenance::thresholdsFromJson(wrong));
}
