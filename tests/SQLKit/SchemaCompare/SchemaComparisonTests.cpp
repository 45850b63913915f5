/*
 * Covers how two lists of objects are paired into differences and how each pair gets its status.
 * Objects meet by key, the result is sorted by key, and the options decide which textual changes
 * count. Matching pairs stay in the list with the status same, so the number of differences and
 * the number of changes can differ.
 */
#include "SQLKit/SQLKitTestValues.h"
#include "SQLKit/SchemaCompare/SchemaComparison.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {
CompareObject proc(const QString& schema, const QString& name, const QString& script) {
    return CompareObject::make(CompareObjectType::procedure, schema, name, script);
}
// The column default has a fixed name unless the caller passes one, so two tables built without it
// don't differ through their constraint names.
CompareObject tableObject(const QString& schema, const QString& name,
                          const QString& defaultName = u"DF_T_A"_s) {
    TableDetail t{.schema = schema, .name = name};
    t.columns = {ColumnDetail{
        .name = u"A"_s, .type = u"int"_s, .defaultName = defaultName, .defaultDefinition = u"((1))"_s}};
    return CompareObject::fromTable(t);
}
} // namespace

TEST(SchemaComparison, EmptySides) {
    const SchemaComparison c({}, {}, {});
    EXPECT_TRUE(c.differences().empty());
    EXPECT_EQ(c.changedCount(), 0);
}

TEST(SchemaComparison, MatchesByCaseInsensitiveKeyAndSortsByKey) {
    const auto view = CompareObject::make(CompareObjectType::view, u"dbo"_s, u"Orders"_s,
                                          u"CREATE VIEW dbo.Orders AS SELECT 1"_s);
    // Both sides hold a duplicate on purpose: b and B share a key in the source, and a appears
    // twice in the target. Seven objects thus shrink to four differences: the matched table, the
    // view, a and b.
    const SchemaComparison c({tableObject(u"dbo"_s, u"Orders"_s),
                              proc(u"dbo"_s, u"b"_s, u"CREATE PROCEDURE b AS SELECT 1"_s),
                              proc(u"dbo"_s, u"B"_s, u"CREATE PROCEDURE B AS SELECT 2"_s)},
                             {view, tableObject(u"DBO"_s, u"ORDERS"_s),
                              proc(u"dbo"_s, u"a"_s, u"CREATE PROCEDURE a AS SELECT 1"_s),
                              proc(u"dbo"_s, u"a"_s, u"CREATE PROCEDURE a2 AS SELECT 1"_s)},
                             {});
    const auto& d = c.differences();
    // Fatal, because the lines below index the list up to 3.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].type(), CompareObjectType::table);
    EXPECT_EQ(d[0].status, CompareStatus::different); // matched; their scripts spell the names apart
    // A matched pair shows the source's spelling, while its target keeps its own, DBO.
    EXPECT_EQ(d[0].displayName(), u"dbo.Orders"_s);
    EXPECT_EQ(d[0].target->schema, u"DBO"_s);
    EXPECT_EQ(d[1].type(), CompareObjectType::view);
    EXPECT_EQ(d[1].status, CompareStatus::onlyInTarget);
    // The side on which an object is missing has empty text.
    EXPECT_TRUE(d[1].sourceText.isEmpty());
    EXPECT_FALSE(d[1].targetText.isEmpty());
    EXPECT_EQ(d[2].name(), u"a"_s);
    EXPECT_EQ(d[2].status, CompareStatus::onlyInTarget);
    EXPECT_EQ(d[2].target->script, u"CREATE PROCEDURE a AS SELECT 1"_s); // the first of two
    EXPECT_EQ(d[3].name(), u"b"_s);
    EXPECT_EQ(d[3].status, CompareStatus::onlyInSource);
    EXPECT_EQ(d[3].source->script, u"CREATE PROCEDURE b AS SELECT 1"_s);
    EXPECT_TRUE(d[3].targetText.isEmpty());
    EXPECT_EQ(c.changedCount(), 4);
}

TEST(SchemaComparison, StatusUnderTheOptions) {
    struct Case {
        QString source, target;
        SchemaCompareOptions options;
        CompareStatus status;
    };
    const auto exact = optionsWith(&SchemaCompareOptions::ignoreWhitespace, false);
    const auto cased = optionsWith(&SchemaCompareOptions::ignoreKeywordCase, false);
    // Line endings are evened out even when whitespace counts, so CRLF against LF stays the same
    // under exact. ALTER against CREATE is governed by the keyword case switch: the pair is equal
    // under the defaults and different once that switch is off.
    const Case cases[] = {
        {u"CREATE PROCEDURE p AS\n  SELECT a,  b"_s,
         u"CREATE PROCEDURE p AS SELECT\n a, b"_s,
         {},
         CompareStatus::same},
        {u"CREATE PROCEDURE p AS\n  SELECT a,  b"_s, u"CREATE PROCEDURE p AS SELECT\n a, b"_s, exact,
         CompareStatus::different},
        {u"CREATE PROCEDURE p AS\r\nSELECT 1"_s, u"CREATE PROCEDURE p AS\nSELECT 1"_s, exact,
         CompareStatus::same},
        {u"ALTER PROCEDURE p AS SELECT 1"_s, u"CREATE PROCEDURE p AS SELECT 1"_s, {}, CompareStatus::same},
        {u"ALTER PROCEDURE p AS SELECT 1"_s, u"CREATE PROCEDURE p AS SELECT 1"_s, cased,
         CompareStatus::different},
        {u"CREATE PROCEDURE p AS SELECT 1"_s,
         u"CREATE PROCEDURE p AS SELECT 2"_s,
         {},
         CompareStatus::different},
    };
    for (const auto& k : cases) {
        // One procedure with the same key on each side gives exactly one difference, so the status
        // depends on the scripts and options alone.
        const SchemaComparison c({proc(u"dbo"_s, u"p"_s, k.source)}, {proc(u"dbo"_s, u"p"_s, k.target)},
                                 k.options);
        ASSERT_EQ(c.differences().size(), 1u);
        EXPECT_EQ(c.differences()[0].status, k.status)
            << k.source.toStdString() << " | " << k.target.toStdString();
    }
}

TEST(SchemaComparison, TablesAndTheFieldsThatNeverDecide) {
    // The two default names differ just in their last eight hexadecimal digits, the form of a name
    // generated by the server. They count as equal until ignoreSystemNames is turned off.
    const auto a = tableObject(u"dbo"_s, u"T"_s, u"DF__T__A__5AEE82B9"_s);
    const auto b = tableObject(u"dbo"_s, u"T"_s, u"DF__T__A__0123ABCD"_s);
    EXPECT_EQ(SchemaComparison({a}, {b}, {}).differences()[0].status, CompareStatus::same);
    EXPECT_EQ(SchemaComparison({a}, {b}, optionsWith(&SchemaCompareOptions::ignoreSystemNames, false))
                  .differences()[0]
                  .status,
              CompareStatus::different);

    auto p = proc(u"dbo"_s, u"p"_s, u"CREATE PROCEDURE p AS SELECT 1"_s);
    auto q = p;
    // The script is left alone, so the pair shows that neither the detail map nor the references
    // influence the status.
    q.detail[u"type_code"_s] = u"P"_s;
    q.references = {u"dbo.t"_s};
    const SchemaComparison c({p}, {q}, {});
    EXPECT_EQ(c.differences()[0].status, CompareStatus::same);
    EXPECT_EQ(c.changedCount(), 0);
    // The unchanged pair is still listed, although changedCount leaves it out.
    EXPECT_EQ(c.differences().size(), 1u);
}
