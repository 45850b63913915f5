/*
 * Checks the values a parsed plan is made of: object names, row estimates, missing index
 * suggestions, documents and optional counts. Most tests fill in a value by hand and compare what
 * it derives, such as a script or the rows over all executions, with a literal. Documents share
 * their statements between copies until one is changed through mutate, so the sharing is checked
 * by address as well as by content.
 */
#include "SQLKit/Plans/IndexNaming.h"
#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/PlanNode.h"
#include <QSet>
#include <bit>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(PlanModel, SplitsBracketedNames) {
    struct Case {
        QString text;
        QStringList parts;
    };
    // Text is split only when all of it is bracketed parts joined by dots, with a doubled closing
    // bracket standing for one. So [a].[b]].c] has two parts, the second being b].c, since the dot
    // lies inside the brackets. Anything less regular, such as [dbo].Orders or an unclosed [dbo,
    // comes back whole as a single part.
    const Case cases[] = {
        {u"[dbo].[Orders]"_s, {u"dbo"_s, u"Orders"_s}},
        {u"[a]]b]"_s, {u"a]b"_s}},
        {u"[a].[b]].c]"_s, {u"a"_s, u"b].c"_s}},
        {u"[]"_s, {u""_s}},
        {u""_s, {u""_s}},
        {u"Orders"_s, {u"Orders"_s}},
        {u"dbo.Orders"_s, {u"dbo.Orders"_s}},
        {u"[dbo].Orders"_s, {u"[dbo].Orders"_s}},
        {u"[dbo]."_s, {u"[dbo]."_s}},
        {u"[dbo"_s, {u"[dbo"_s}},
        {u"[dbo]x"_s, {u"[dbo]x"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissingIndex::parts(c.text), c.parts) << c.text.toStdString();
    // Keeps the last part only, and leaves an unbracketed name as it is.
    EXPECT_EQ(PlanObjectRef::unbracket(u"[dbo].[Orders]"_s), u"Orders"_s);
    EXPECT_EQ(PlanObjectRef::unbracket(u"x"_s), u"x"_s);
}

TEST(PlanModel, ObjectNames) {
    PlanObjectRef ref;
    ref.schema = u"[dbo]"_s;
    // A schema alone names no table, so both forms stay empty until the table is set.
    EXPECT_FALSE(ref.qualifiedTable());
    EXPECT_FALSE(ref.plainTable());
    ref.table = u"[Orders]"_s;
    ref.index = u"[IX_a]]b]"_s;
    // The qualified form keeps the brackets as given; the plain forms drop them and undo the
    // doubled bracket.
    EXPECT_EQ(ref.qualifiedTable(), u"[dbo].[Orders]"_s);
    EXPECT_EQ(ref.plainTable(), u"Orders"_s);
    EXPECT_EQ(ref.plainIndex(), u"IX_a]b"_s);
    PlanColumn column;
    column.table = u"[T]"_s;
    EXPECT_EQ(column.qualifiedTable(), u"[T]"_s);

    // IS counts as an equality just as EQ does, while NE is neither an equality nor a range.
    PlanComparison eq{column, u"EQ"_s}, is{column, u"IS"_s}, ge{column, u"GE"_s}, ne{column, u"NE"_s};
    EXPECT_TRUE(eq.isEquality() && is.isEquality() && !ge.isEquality());
    EXPECT_TRUE(ge.isRange() && !ne.isRange() && !eq.isRange());
    // Equality and hash must both take in the operator: eq and is share a column and still make
    // two entries, and the repeated eq adds none.
    const QSet<PlanComparison> set{eq, is, eq};
    EXPECT_EQ(set.size(), 2);
}

TEST(PlanModel, RowEstimates) {
    struct Case {
        std::optional<qint64> actual;
        double rows, rebinds, rewinds;
        bool off;
    };
    // An estimate is off when it differs from the actual rows by more than ten times either way:
    // 100 against 10 is still fine, 101 is not. The estimate is first multiplied by the
    // executions, so 2 rows with 9 rebinds stand for 20 and are off against 1. Without actual rows
    // nothing is off, and 0 rows against 0.5 is not off either, though their ratio has no bound.
    const Case cases[] = {
        {std::nullopt, 1000, 0, 0, false},
        {0, 0.5, 0, 0, false},
        {100, 10, 0, 0, false},
        {101, 10, 0, 0, true},
        {1, 20, 0, 0, true},
        {1, 2, 9, 0, true},
        {1, 10, 0, 0, false},
    };
    for (const auto& c : cases) {
        PlanNode n(1, u"Scan"_s, u"Scan"_s);
        n.actualRows = c.actual;
        n.estimatedRows = c.rows;
        n.editExtras().estimatedRebinds = c.rebinds;
        n.editExtras().estimatedRewinds = c.rewinds;
        EXPECT_EQ(n.rowEstimateIsOff(), c.off) << c.rows;
    }
    PlanNode n;
    n.estimatedRows = 5;
    n.editExtras().estimatedRebinds = 3;
    n.editExtras().estimatedRewinds = 1;
    // The first execution plus 3 rebinds and 1 rewind makes 5, and 5 rows each time makes 25.
    EXPECT_DOUBLE_EQ(n.estimatedExecutions(), 5);
    EXPECT_DOUBLE_EQ(n.estimatedRowsAllExecutions(), 25);
}

TEST(PlanModel, MissingIndexScripts) {
    // The values are the impact, database, table, equality columns, inequality columns and
    // included columns, in that order. The index name is made from the table and the key columns;
    // the included Total stays out of it.
    MissingIndex full{87.26, u"[Shop]"_s, u"[dbo].[Orders]"_s, {u"[CustomerID]"_s}, {}, {u"[Total]"_s}};
    EXPECT_EQ(
        full.createScript(),
        u"USE [Shop];\nGO\n"
        u"-- Missing index suggested by the optimizer (estimated impact 87.3%). Review before running.\n"
        u"CREATE NONCLUSTERED INDEX [IX_Orders_CustomerID]\n"
        u"ON [dbo].[Orders] ([CustomerID])\n"
        u"INCLUDE ([Total]);"_s);
    // The one-line form leaves out the USE batch and the remark about the impact.
    EXPECT_EQ(
        full.createStatementLine(),
        u"CREATE NONCLUSTERED INDEX [IX_Orders_CustomerID] ON [dbo].[Orders] ([CustomerID]) INCLUDE ([Total]);"_s);

    // With no database there is no USE batch. A column given without brackets gets them, and the
    // bracket inside a]b is doubled again both in the index name and in the key list.
    MissingIndex bare{0, QString(), u"[dbo].[Orders]"_s, {u"CustomerID"_s}, {u"[a]]b]"_s}, {}};
    EXPECT_EQ(bare.createScript(),
              u"-- Missing index suggested by the optimizer (estimated impact 0.0%). Review before running.\n"
              u"CREATE NONCLUSTERED INDEX [IX_Orders_CustomerID_a]]b]\n"
              u"ON [dbo].[Orders] ([CustomerID], [a]]b]);"_s);
    // One decimal with printf's rounding of the binary value: 0.25 is exact and rounds to even.
    MissingIndex quarter{0.25, QString(), u"[T]"_s, {u"[c]"_s}, {}, {}};
    EXPECT_TRUE(quarter.createScript().contains(u"impact 0.2%)"_s));

    // Long column names: the name is cut to SQL Server's 128 characters with a hash of the whole.
    MissingIndex fits{50,
                      QString(),
                      u"[dbo].[Orders]"_s,
                      {u"["_s + QString(60, u'c') + u']', u"[B]"_s},
                      {u"["_s + QString(55, u'c') + u']'},
                      {}};
    const QString fitsName = u"IX_Orders_"_s + QString(60, u'c') + u"_B_"_s + QString(55, u'c');
    // Makes sure the test's own name lies exactly on the limit: 10 + 60 + 3 + 55 characters.
    ASSERT_EQ(fitsName.size(), 128);
    EXPECT_TRUE(fits.createScript().contains(u"CREATE NONCLUSTERED INDEX ["_s + fitsName + u"]\n"_s));
    MissingIndex over = fits;
    // One more character makes the name 129 long, the shortest that has to be cut.
    over.inequality = {u"["_s + QString(56, u'c') + u']'};
    const QString overName = fitsName + u'c';
    // 121 characters, an underscore and 6 of hash make 128 again. Hashing the whole name lets long
    // names with the same beginning still differ.
    const QString cut = overName.left(121) + u'_' + IndexNaming::hash6(overName);
    ASSERT_EQ(cut.size(), 128);
    EXPECT_TRUE(over.createScript().contains(u"CREATE NONCLUSTERED INDEX ["_s + cut + u"]\n"_s))
        << over.createScript().toStdString();
}

// The marker stands only in the statement's text, not as an element, and the document still counts
// as actual because the raw XML is searched.
TEST(PlanModel, DocumentIsActualByRawText) {
    const QString xml =
        u"<ShowPlanXML><StmtSimple StatementText=\"-- RunTimeCountersPerThread\"/></ShowPlanXML>"_s;
    const auto document = PlanDocument::parse(3, xml);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isActual);
    EXPECT_EQ(document->text(), xml);
    EXPECT_EQ(document->statements.size(), 1u);
    const PlanDocument built(4, u"<ShowPlanXML/>"_s, {});
    EXPECT_FALSE(built.isActual);
}

// A document is copied into a tab, a pane, its views and the work they hand to the pool: the copies
// share one set of statements, and a copy changed gets its own, leaving the others as they were.
TEST(PlanModel, DocumentCopiesShareTheirStatementsUntilOneIsChanged) {
    std::vector<PlanStatement> statements;
    for (int i = 0; i < 3; ++i) {
        PlanStatement s(u"SELECT "_s + QString::number(i), u"SELECT"_s, 1.0 + i);
        s.nodes = PlanNode(0, u"Index Seek"_s, u"Index Seek"_s);
        s.warnings << u"warning "_s + QString::number(i);
        statements.push_back(std::move(s));
    }
    // Copied before the statements are moved away below, to compare against after the changes.
    const std::vector<PlanStatement> expected = statements;
    const PlanDocument original(1, u"<ShowPlanXML/>"_s, std::move(statements));
    PlanDocument copy = original;
    EXPECT_TRUE(copy.statements.sharesWith(original.statements));
    // The same address proves that no statement was copied; equal content alone would not.
    EXPECT_EQ(&copy.statements[1], &original.statements[1]);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(original.statements, expected);

    // The first mutate gives the copy its own statements, and the second goes on working on that
    // same set, so both changes add up.
    copy.statements.mutate()[1].setText(u"SELECT changed"_s);
    copy.statements.mutate().pop_back();
    EXPECT_FALSE(copy.statements.sharesWith(original.statements));
    EXPECT_EQ(original.statements, expected);
    ASSERT_EQ(copy.statements.size(), 2u);
    EXPECT_EQ(copy.statements[1].text(), u"SELECT changed"_s);
    EXPECT_EQ(copy.statements[0], expected[0]);
    EXPECT_NE(copy, original);

    // Empty statements read as an empty vector, and changing them gives a copy its own.
    PlanStatements none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.all(), std::vector<PlanStatement>());
    const PlanStatements alsoNone = none;
    // The other empty value was copied before this change and must stay empty.
    none.mutate().push_back(expected[2]);
    EXPECT_EQ(none.size(), 1u);
    EXPECT_TRUE(alsoNone.empty());
    // Read as a vector by callers that want one.
    const std::vector<PlanStatement>& asVector = original.statements;
    EXPECT_EQ(asVector.size(), 3u);
}

TEST(PlanModel, AnOperatorsOptionalCountsReadAsOptionalsDo) {
    // The counts and measures an operator may lack hold none in their own eight bytes; every
    // value a plan can carry, zero and negatives and the extremes among them, reads back as given.
    PlanNode node(1, u"Index Seek"_s, u"Index Seek"_s);
    EXPECT_FALSE(node.actualRows.has_value());
    EXPECT_EQ(node.actualRows, std::nullopt);
    EXPECT_EQ(node.extras().tableCardinality.value_or(-1), -1);
    EXPECT_EQ(std::optional<qint64>(node.actualRows), std::nullopt);
    // The lowest value tested is one above the minimum. A count that keeps "none" within its own
    // 64 bits has to give up one pattern for it.
    const qint64 counts[] = {0, 1, -1, std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min() + 1};
    for (const qint64 count : counts) {
        node.actualRows = count;
        ASSERT_TRUE(node.actualRows.has_value()) << count;
        EXPECT_EQ(*node.actualRows, count);
        EXPECT_EQ(node.actualRows, std::optional<qint64>(count));
        EXPECT_EQ(std::optional<qint64>(node.actualRows), count);
    }
    // An ordinary NaN is among the values, so "none" can't be recognised by asking whether the
    // measure is a NaN.
    const double measures[] = {0.0,
                               -0.0,
                               1.5e-300,
                               1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const double measure : measures) {
        node.editExtras().tableCardinality = measure;
        ASSERT_TRUE(node.extras().tableCardinality.has_value()) << measure;
        // Compared by bits, because == takes -0.0 for 0.0 and finds a NaN unequal even to itself.
        EXPECT_EQ(std::bit_cast<quint64>(*node.extras().tableCardinality), std::bit_cast<quint64>(measure));
    }
    // Assigning an empty optional clears a measure that was set before.
    node.editExtras().tableCardinality = std::optional<double>();
    EXPECT_FALSE(node.extras().tableCardinality);
    PlanNode copy = node;
    // The node still holds the last count from the loop, so a cleared copy differs until it is
    // given that count back.
    copy.actualRows.reset();
    EXPECT_FALSE(copy == node);
    copy.actualRows = node.actualRows;
    EXPECT_TRUE(copy == node);
}
