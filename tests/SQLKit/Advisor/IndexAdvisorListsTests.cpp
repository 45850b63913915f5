/*
 * Checks the small list helpers behind the index advisor's suggestions: column name lists, key
 * prefixes, the filters for key and INCLUDE columns, and the phrase for rows read. Helpers that
 * depend on column types read them from a Context built around a catalog with a single table,
 * [dbo].[Orders]. Asking the same helper about [dbo].[Other] shows the fallback when the catalog
 * has no answer, which is to keep the column. The tests share no state, so each can run alone.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisorLists.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;

namespace {

// The index catalog stays nullopt and the one-row scan is only there to give Context a statement,
// so the columns passed in are what decides the results.
Context catalogContext(std::vector<CatalogColumn> columns) {
    CatalogTableMap tables;
    tables.insert(u"[dbo].[Orders]"_s, CatalogTable{1000, std::move(columns), false});
    return Context(statementOf(scan(1, u"[Orders]"_s, 1, 1)), std::nullopt, tables);
}

} // namespace

TEST(AdvisorLists, NameLists) {
    // Names are compared without case and the first spelling wins, so OrderID stays and orderid
    // goes.
    EXPECT_EQ(IndexAdvisor::unique({u"OrderID"_s, u"orderid"_s, u"Total"_s}),
              (QStringList{u"OrderID"_s, u"Total"_s}));
    EXPECT_EQ(IndexAdvisor::minus({u"A"_s, u"a"_s, u"B"_s}, {u"a"_s}), QStringList{u"B"_s});
    // This is no set difference: a repeated name survives when nothing removes it. Callers that
    // want each name once need unique as well.
    EXPECT_EQ(IndexAdvisor::minus({u"A"_s, u"A"_s}, {}), (QStringList{u"A"_s, u"A"_s}));
    EXPECT_EQ(IndexAdvisor::uniqueIDs({3, 1, 3, 2, 1}), (std::vector<qint64>{3, 1, 2}));
    EXPECT_EQ(IndexAdvisor::list({u"a"_s, u"b]c"_s}), u"[a], [b]]c]"_s);
    EXPECT_EQ(IndexAdvisor::keyList({{u"a"_s, true}, {u"b"_s, false}}), u"[a] DESC, [b]"_s);
    // Case folding is not the locale's: the dotless i stays apart from i.
    EXPECT_FALSE(IndexAdvisor::sameColumn(u"\u0131d"_s, u"ID"_s));
    EXPECT_TRUE(IndexAdvisor::sameColumn(u"Stra\u00DFe"_s, u"STRA\u00DFE"_s));
}

TEST(AdvisorLists, Prefixes) {
    struct Case {
        std::vector<IndexKey> prefix, keys;
        bool directions, result;
    };
    // With directions on, a key must match in name and in ASC or DESC; with it off only the names
    // count, so a DESC is a prefix of a ASC. Position matters too: b is no prefix of (a, b),
    // though it occurs there.
    const Case cases[] = {
        {{}, {}, true, true},
        {{}, {{u"a"_s, false}}, true, true},
        {{{u"a"_s, false}}, {{u"A"_s, false}, {u"b"_s, false}}, true, true},
        {{{u"a"_s, true}}, {{u"a"_s, false}}, false, true},
        {{{u"a"_s, true}}, {{u"a"_s, false}}, true, false},
        {{{u"a"_s, false}, {u"b"_s, false}}, {{u"a"_s, false}}, false, false},
        {{{u"b"_s, false}}, {{u"a"_s, false}, {u"b"_s, false}}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexAdvisor::isPrefix(c.prefix, c.keys, c.directions), c.result)
            << IndexAdvisor::keyList(c.prefix).toStdString() << " / "
            << IndexAdvisor::keyList(c.keys).toStdString();
}

TEST(AdvisorLists, Keyable) {
    const QStringList names{u"Notes"_s, u"Blob"_s, u"ID"_s, u"Unknown"_s};
    const Context known =
        catalogContext({textColumn(u"notes"_s, -1), CatalogColumn{u"Blob"_s, u"varbinary"_s, 2000, false},
                        intColumn(u"ID"_s)});
    // Notes is dropped because its maximum length is -1, and it is found although the catalog
    // spells it notes. Blob stays at 2000 bytes, so this filter is looser than the width rule for
    // includes.
    EXPECT_EQ(IndexAdvisor::keyable(names, u"[dbo].[Orders]"_s, known),
              (QStringList{u"Blob"_s, u"ID"_s, u"Unknown"_s}));
    EXPECT_EQ(IndexAdvisor::keyable(names, u"[dbo].[Other]"_s, known), names);
}

TEST(AdvisorLists, ReadPhrase) {
    struct Case {
        std::optional<double> cardinality;
        double executions, read;
        QString phrase;
    };
    // The table size is multiplied by the executions: 3 runs over 1,000 rows make 3,000 "all". The
    // tolerance is absolute, not a percentage: 9.6 of 10 counts as all, being 0.4 short, while 999
    // of 1,000 is one row short and does not.
    const Case cases[] = {
        {1000, 1, 1000, u"reads all 1,000 rows"_s},
        {1000, 1, 999.6, u"reads all 1,000 rows"_s},
        {10, 1, 9.6, u"reads all 9.6 rows"_s},
        {1000, 1, 999, u"reads 999 rows"_s},
        {1000, 3, 3000, u"reads all 3,000 rows"_s},
        {std::nullopt, 1, 1000, u"reads 1,000 rows"_s},
        {1, 1, 1, u"reads all 1 row"_s},
        {std::nullopt, 1, 0, u"reads 0 rows"_s},
    };
    for (const Case& c : cases) {
        PlanNode n = node(1, u"Table Scan"_s);
        n.editExtras().tableCardinality = c.cardinality;
        n.actualExecutions = qint64(c.executions);
        EXPECT_EQ(IndexAdvisor::readPhrase(n, c.read), c.phrase);
    }
}

TEST(AdvisorLists, TrimIncludes) {
    std::vector<CatalogColumn> columns{textColumn(u"Notes"_s, -1), textColumn(u"Memo"_s, 2000),
                                       textColumn(u"Short"_s, 900)};
    for (int i = 1; i <= 9; ++i)
        columns.push_back(intColumn(u"c"_s + QString::number(i)));
    const Context ctx = catalogContext(columns);
    const QString table = u"[dbo].[Orders]"_s;

    const auto one = IndexAdvisor::trimIncludes({u"notes"_s, u"Short"_s}, table, ctx, 2);
    // Short has exactly 900 bytes and stays, as the limit is inclusive. The reason quotes the
    // caller's spelling, notes, not the catalog's.
    EXPECT_EQ(one.kept, QStringList{u"Short"_s});
    EXPECT_EQ(one.reasons,
              QStringList{u"[notes] is too wide to include (LOB or over 900 bytes), so it is still "
                          "looked up."_s});

    const auto two = IndexAdvisor::trimIncludes({u"Notes"_s, u"c1"_s, u"Memo"_s}, table, ctx, 2);
    EXPECT_EQ(two.kept, QStringList{u"c1"_s});
    EXPECT_EQ(two.reasons, QStringList{u"[Notes], [Memo] are too wide to include (LOB or over 900 bytes), so "
                                       "they are still looked up."_s});

    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(u"c"_s + QString::number(i));
    const auto many = IndexAdvisor::trimIncludes(nine, table, ctx, 4);
    EXPECT_EQ(many.kept, nine.mid(0, 6));
    EXPECT_EQ(many.reasons,
              QStringList{u"Step 4 needs 9 columns besides the keys; only the first 6 are included "
                          "(INCLUDE), so the rest still need a lookup."_s});

    // The wide column is removed before the six-column limit is applied. Of the 8 names passed, 7
    // are left to count, which is why the second reason says 7 and c1 to c6 are kept.
    const auto both = IndexAdvisor::trimIncludes(QStringList{u"Notes"_s} + nine.mid(0, 7), table, ctx, 5);
    EXPECT_EQ(both.kept, nine.mid(0, 6));
    ASSERT_EQ(both.reasons.size(), 2);
    EXPECT_TRUE(both.reasons[0].startsWith(u"[Notes] is too wide"_s));
    EXPECT_TRUE(both.reasons[1].startsWith(u"Step 5 needs 7 columns"_s));

    // Columns of a table the catalog does not know are never dropped as wide.
    const auto unknown = IndexAdvisor::trimIncludes({u"Notes"_s}, u"[dbo].[Other]"_s, ctx, 1);
    EXPECT_EQ(unknown.kept, QStringList{u"Notes"_s});
    EXPECT_TRUE(unknown.reasons.isEmpty());
}
