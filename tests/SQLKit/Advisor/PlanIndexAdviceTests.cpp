/*
 * Checks how advice is computed for a whole plan document and how the result is queried
 * afterwards. A document and an index catalog go into compute, which keeps one list of suggestions
 * per statement, together with the catalog and the state of the check. The last two tests cover
 * the exact-name lookup of existing indexes and the grouping of a plan's tables by database.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;

namespace {

// The middle statement has no operators, so a test can tell whether suggestions keep their
// statement's position when one statement yields none.
PlanDocument threeStatements() {
    PlanStatement empty(u"SET NOCOUNT ON"_s, u"SET"_s, 0);
    return PlanDocument(1, QString(),
                        {statement(u"hint_scan.sqlplan"_s), empty, statement(u"join.sqlplan"_s)});
}

} // namespace

TEST(PlanIndexAdvice, ComputePerStatement) {
    IndexCatalogSnapshot catalog;
    // An entry with an empty list means the table was looked up and has no indexes. That gives
    // "Duplicates nothing existing" below, while a null catalog gives "Not checked against the
    // database".
    catalog.indexes.insert(u"[dbo].[Orders]"_s, {});
    const PlanIndexAdvice advice =
        PlanIndexAdvice::compute(threeStatements(), catalog, PlanIndexAdvice::Check::checked(), {});
    ASSERT_EQ(advice.statements.size(), 3);
    EXPECT_EQ(advice.suggestions(0).size(), 1u);
    EXPECT_TRUE(advice.suggestions(1).empty());
    EXPECT_EQ(advice.suggestions(2).size(), 1u);
    // Positions outside 0 to 2 give an empty list instead of failing.
    EXPECT_TRUE(advice.suggestions(3).empty());
    EXPECT_TRUE(advice.suggestions(-1).empty());
    EXPECT_EQ(advice.suggestions(0)[0].costs.constLast(), u"Duplicates nothing existing"_s);
    EXPECT_EQ(advice.check, PlanIndexAdvice::Check::checked());
    EXPECT_EQ(advice.catalog, catalog);

    const PlanIndexAdvice unchecked = PlanIndexAdvice::compute(
        threeStatements(), std::nullopt, PlanIndexAdvice::Check::notChecked(u"No connection."_s), {});
    EXPECT_EQ(unchecked.suggestions(0)[0].costs.constLast(), u"Not checked against the database"_s);
    EXPECT_EQ(unchecked.check, PlanIndexAdvice::Check::notChecked(u"No connection."_s));
    EXPECT_NE(unchecked.check, PlanIndexAdvice::Check::notChecked());
    EXPECT_NE(PlanIndexAdvice::Check::checking(), PlanIndexAdvice::Check::checked());
}

TEST(PlanIndexAdvice, Existing) {
    const ExistingIndex ix(u"IX"_s, ExistingIndex::Kind::nonclustered, false, false, false, {}, {}, {},
                           false);
    IndexCatalogSnapshot catalog;
    catalog.indexes.insert(u"[dbo].[Orders]"_s, {ix});
    const PlanIndexAdvice advice{{}, PlanIndexAdvice::Check::checked(), catalog};
    EXPECT_EQ(advice.existing(u"[dbo].[Orders]"_s), std::vector<ExistingIndex>{ix});
    // Lookup takes the bracketed key literally, so an unbracketed spelling of the same table finds
    // nothing.
    EXPECT_EQ(advice.existing(u"dbo.Orders"_s), std::nullopt);
    EXPECT_EQ(advice.existing(u"[dbo].[Lines]"_s), std::nullopt);
    const PlanIndexAdvice without{{}, PlanIndexAdvice::Check::notChecked(), std::nullopt};
    EXPECT_EQ(without.existing(u"[dbo].[Orders]"_s), std::nullopt);
}

TEST(PlanIndexAdvice, Tables) {
    PlanNode root = node(1, u"Concatenation"_s);
    PlanNode temp = scan(2, u"[#t]"_s, 1, 1);
    PlanNode variable = scan(3, u"[@v]"_s, 1, 1);
    PlanNode inTempdb = scan(4, u"[Work]"_s, 1, 1);
    inTempdb.objectRef->database = u"[tempdb]"_s;
    PlanNode noDatabase = scan(5, u"[Plain]"_s, 1, 1);
    noDatabase.objectRef->database.reset();
    PlanNode otherDatabase = scan(6, u"[Orders]"_s, 1, 1);
    otherDatabase.objectRef->database = u"[Sales]"_s;
    PlanNode again = scan(7, u"[Lines]"_s, 1, 1);
    PlanNode lines = scan(8, u"[Lines]"_s, 1, 1);
    root.children = {temp, variable, inTempdb, noDatabase, otherDatabase, again, lines};
    PlanStatement s = statementOf(root);
    s.missingIndexes = {MissingIndex{10, u"[Shop]"_s, u"[dbo].[Hinted]"_s, {}, {}, {}},
                        MissingIndex{10, QString(), u"dbo.Loose"_s, {}, {}, {}}};
    // Passing the statement twice and scanning [Lines] twice must still list each table once.
    // Database keys lose their brackets, so [Shop] becomes Shop.
    const QMap<QString, QStringList> tables = PlanIndexAdvice::tables(PlanDocument(1, QString(), {s, s}));
    // Later children are visited first.
    EXPECT_EQ(tables.value(u"Shop"_s), (QStringList{u"[dbo].[Hinted]"_s, u"[dbo].[Lines]"_s}));
    EXPECT_EQ(tables.value(u"Sales"_s), QStringList{u"[dbo].[Orders]"_s});
    // Tables without a database share the null key. The hint's unbracketed dbo.Loose is quoted as
    // a single part, not split at the dot.
    EXPECT_EQ(tables.value(QString()), (QStringList{u"[dbo.Loose]"_s, u"[dbo].[Plain]"_s}));
    // Shop, Sales and the null key make three: #t, @v and the tempdb table add no group.
    EXPECT_EQ(tables.size(), 3);
}
