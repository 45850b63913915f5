/*
 * These tests run the object search from raw rows to ranked hits. An index is built from rows of
 * string fields, a term and its switches are turned into matchers, and matching names, columns and
 * definitions come back as hits whose ids the tests compare in order. The same index then returns
 * the preview text for a hit. Separate tests cover the quoting of database names in the generated
 * queries, the matchers and match ranges on their own, the ranking, and the JSON form of the
 * options.
 */
#include "SQLKit/Search/SQLSearch.h"
#include "SQLKit/Search/SQLSearchIndex.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using In = SQLSearchHit::MatchedIn;

namespace {

SQLSearchRow row(std::initializer_list<std::pair<const char*, const char*>> fields) {
    SQLSearchRow r;
    for (const auto& [k, v] : fields)
        r.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return r;
}

// The sample rows mix usable and unusable ones, and the counts and hit lists below depend on both.
// The type "U " with its trailing space is still a table, the SO row is left out, the column row
// without a column name adds nothing, and the definition with type D is never found although its
// text matches "ord".
SQLSearchIndex sales() {
    return SQLSearchIndex(QStringLiteral("Sales"),
                          {
                              row({{"k", "o"}, {"s", "dbo"}, {"n", "Orders"}, {"t", "U "}}),
                              row({{"k", "o"}, {"s", "dbo"}, {"n", "dbo_Ordinal"}, {"t", "V"}}),
                              row({{"k", "o"}, {"s", "dbo"}, {"n", "Seq"}, {"t", "SO"}}),
                              row({{"k", "o"}, {"s", "dbo"}, {"n", "GetOrders"}, {"t", "P"}}),
                              row({{"k", "o"}, {"s", "dbo"}, {"n", "fn"}, {"t", "IF"}}),
                              row({{"s", "dbo"}, {"n", "NoKind"}, {"t", "U"}}),
                              row({{"k", "c"},
                                   {"s", "dbo"},
                                   {"n", "Orders"},
                                   {"t", "U"},
                                   {"c", "OrderDate"},
                                   {"ct", "int NOT NULL"}}),
                              row({{"k", "c"}, {"s", "dbo"}, {"n", "Orders"}, {"t", "U"}, {"c", "B"}}),
                              row({{"k", "c"}, {"s", "dbo"}, {"n", "Orders"}, {"t", "U"}}),
                              row({{"k", "m"},
                                   {"s", "dbo"},
                                   {"n", "GetOrders"},
                                   {"t", "P"},
                                   {"d", "SELECT * FROM [Orders] -- xGetOrders"}}),
                              row({{"k", "m"},
                                   {"s", "dbo"},
                                   {"n", "dbo_Ordinal"},
                                   {"t", "V"},
                                   {"d", "SELECT 1 FROM dbo.Orders2, @Orders"}}),
                              row({{"k", "m"}, {"s", "dbo"}, {"n", "Def"}, {"t", "D"}, {"d", "ORD"}}),
                          });
}

// The order of the hits is kept, so comparing two id lists checks the sequence as well as the
// content.
std::vector<QString> ids(const std::vector<SQLSearchHit>& hits) {
    std::vector<QString> out;
    for (const auto& h : hits)
        out.push_back(h.id());
    return out;
}

// The order is match case, whole word, wildcards; the bare true and false arguments in the tests
// below read in that order.
SQLSearchOptions opts(bool matchCase, bool wholeWord, bool wildcards) {
    return {matchCase, wholeWord, wildcards};
}

} // namespace

TEST(SQLSearchQueries, DatabaseNamesAreBracketQuoted) {
    const QString q = SQLSearch::indexQuery(QStringLiteral("a]b"));
    // A closing bracket inside a bracketed identifier is doubled, so a]b becomes [a]]b], and this
    // must hold at all nine places where the name is put in.
    EXPECT_EQ(q.count(QStringLiteral("[a]]b].sys.")), 9);
    EXPECT_FALSE(q.contains(QStringLiteral("{db}")));
    EXPECT_TRUE(q.startsWith(QStringLiteral("SET NOCOUNT ON;\nSELECT N'o' AS k,")));
    EXPECT_TRUE(q.endsWith(QStringLiteral("WHERE o.is_ms_shipped = 0;")));
    const QString hostile = SQLSearch::stampQuery(QStringLiteral("x]; DROP TABLE t; --"));
    // The bracket in the name is doubled too, so the DROP text stays part of the identifier and
    // doesn't begin a statement of its own.
    EXPECT_TRUE(hostile.contains(QStringLiteral("FROM [x]]; DROP TABLE t; --].sys.objects WHERE")));
}

TEST(SQLSearchIndex, Building) {
    const SQLSearchIndex index = sales();
    EXPECT_EQ(index.objectCount(), 5); // SO skipped, a row without k is an object
    const auto all = SQLSearchObjectTypes::allSet();
    const auto hits = index.search(QStringLiteral("fn"), opts(false, true, false), all);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].type, SQLSearchObjectType::function);
    EXPECT_EQ(hits[0].typeCode, QStringLiteral("IF"));
    // Type codes are trimmed and matched without regard to case; empty and unsupported codes give
    // nullopt, not a default type.
    EXPECT_EQ(SQLSearchObjectTypes::from(u" pc "), SQLSearchObjectType::procedure);
    EXPECT_EQ(SQLSearchObjectTypes::from(u""), std::nullopt);
    EXPECT_EQ(SQLSearchObjectTypes::from(u"D"), std::nullopt);

    // A row with a job name but no step still counts and gets an empty step label; a row without a
    // job name is dropped. That leaves two of the three rows.
    const auto jobs = SQLSearchIndex::jobs({row({{"n", "Nightly"}, {"step", "one"}, {"d", "EXEC a"}}),
                                            row({{"n", "Nightly"}}), row({{"step", "x"}})});
    EXPECT_EQ(jobs.objectCount(), 2);
    EXPECT_EQ(jobs.database(), QStringLiteral("msdb"));
    const auto jh = jobs.search(QStringLiteral("night"), opts(false, false, false), all);
    // Jobs have no schema, so the second part of the id is empty. The term appears in the job name
    // alone, and each step of that job is reported.
    EXPECT_EQ(ids(jh), (std::vector<QString>{"msdb||Nightly|Step one", "msdb||Nightly|Step "}));
    EXPECT_EQ(jobs.text(jh[0]), QStringLiteral("EXEC a"));
}

TEST(SQLSearchIndex, PreviewText) {
    const SQLSearchIndex index = sales();
    // The hit is built by hand, without a search: the text is looked up from the fields that
    // identify the object, and where the match was found is left at its default.
    SQLSearchHit table{QStringLiteral("Sales"),    QStringLiteral("dbo"), QStringLiteral("Orders"),
                       SQLSearchObjectType::table, QStringLiteral("U"),   {}};
    // A table has no definition, so its preview is the qualified name followed by one line per
    // column. Column B has no type text, which leaves the two separating spaces at the end.
    EXPECT_EQ(index.text(table), QStringLiteral("dbo.Orders\n  OrderDate  int NOT NULL\n  B  "));
    SQLSearchHit proc = table;
    proc.name = QStringLiteral("GetOrders");
    proc.type = SQLSearchObjectType::procedure;
    EXPECT_EQ(index.text(proc), QStringLiteral("SELECT * FROM [Orders] -- xGetOrders"));
    proc.name = QStringLiteral("Missing");
    // An object the index doesn't hold gives nullopt, so callers can tell it from an empty text.
    EXPECT_EQ(index.text(proc), std::nullopt);
}

TEST(SQLSearchIndex, Switches) {
    const SQLSearchIndex index = sales();
    const auto all = SQLSearchObjectTypes::allSet();
    struct Case {
        const char* term;
        SQLSearchOptions options;
        std::vector<QString> ids;
    };
    // Names come first, then columns, then definitions. Whole-word "Orders" finds [Orders] in the
    // definition of GetOrders, but neither Orders2 nor @Orders in that of dbo_Ordinal. "Get*"
    // finds xGetOrders in a definition until whole word is switched on, which asks for a word
    // start before the G. A term of white space finds nothing, where an empty pattern would match
    // everything.
    const Case cases[] = {
        {"ord",
         opts(false, false, false),
         {"Sales|dbo|Orders|Name", "Sales|dbo|dbo_Ordinal|Name", "Sales|dbo|GetOrders|Name",
          "Sales|dbo|Orders|Column OrderDate", "Sales|dbo|GetOrders|Definition",
          "Sales|dbo|dbo_Ordinal|Definition"}},
        {" \n ", opts(false, false, false), {}},
        {"Orders", opts(false, true, false), {"Sales|dbo|Orders|Name", "Sales|dbo|GetOrders|Definition"}},
        {"Get*", opts(false, false, true), {"Sales|dbo|GetOrders|Name", "Sales|dbo|GetOrders|Definition"}},
        {"get*", opts(false, true, true), {"Sales|dbo|GetOrders|Name"}},
        {"GETORDERS", opts(true, false, false), {}},
        {"a.b", opts(false, false, true), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(ids(index.search(QString::fromUtf8(c.term), c.options, all)), c.ids);
    }
    // An empty set of types means no types; it is not read as "no filter".
    EXPECT_TRUE(index.search(QStringLiteral("ord"), opts(false, false, false), {}).empty());
}

TEST(SQLSearchMatching, Matchers) {
    // With wildcards on, the question mark stands for exactly one character, so the empty name
    // fails; with them off it is an ordinary character.
    const auto names = SQLSearch::nameMatcher(QStringLiteral("?"), opts(false, false, true));
    EXPECT_TRUE(names(u"x"));
    EXPECT_FALSE(names(u""));
    EXPECT_FALSE(SQLSearch::nameMatcher(QStringLiteral("?"), opts(false, false, false))(u"x"));
    // Only the wildcard characters are special. The dot stays literal, so a.b matches A.B but not
    // axb.
    EXPECT_TRUE(SQLSearch::nameMatcher(QStringLiteral("a.b"), opts(false, true, true))(u"A.B"));
    EXPECT_FALSE(SQLSearch::nameMatcher(QStringLiteral("a.b"), opts(false, true, true))(u"axb"));
    const auto code = SQLSearch::textMatcher(QStringLiteral("Get*"), opts(false, true, true));
    EXPECT_TRUE(code(u"EXEC GetOrders;"));
    EXPECT_FALSE(code(u"EXEC xGetOrders;"));
    // A dot ends a word, while a digit or an @ belongs to it, in line with how T-SQL identifiers
    // are written.
    const auto word = SQLSearch::textMatcher(QStringLiteral("Orders"), opts(false, true, false));
    EXPECT_TRUE(word(u"FROM dbo.Orders"));
    EXPECT_FALSE(word(u"FROM dbo.Orders2"));
    EXPECT_FALSE(word(u"@Orders"));
    EXPECT_FALSE(SQLSearch::regex(QString(), opts(false, false, false), false, QStringLiteral(".*")));
}

TEST(SQLSearchMatching, Ranges) {
    using R = std::vector<SQLSearch::MatchRange>;
    // A range is a start and a length, not a start and an end: AB begins at 1 and ab at 4, both
    // two long.
    EXPECT_EQ(SQLSearch::matchRanges(QStringLiteral("ab"), u"xAByab", opts(false, false, false)),
              (R{{1, 2}, {4, 2}}));
    EXPECT_EQ(SQLSearch::matchRanges(QStringLiteral("ab"), u"xAByab", opts(true, false, false)), (R{{4, 2}}));
    // Offsets count UTF-16 units. The emoji takes two and the space one, so get starts at 3; the
    // star stops at the end of the word, and go follows at 7.
    EXPECT_EQ(SQLSearch::matchRanges(QStringLiteral("g*"), u"\U0001F600 get go", opts(false, true, true)),
              (R{{3, 3}, {7, 2}}));
    EXPECT_TRUE(SQLSearch::matchRanges(QString(), u"abc", opts(false, false, false)).empty());
}

TEST(SQLSearchRanking, Order) {
    // Schema and type are fixed so that only database, name and kind of match can affect the
    // order.
    auto hit = [](const char* db, const char* name, In in) {
        return SQLSearchHit{QString::fromUtf8(db),      QStringLiteral("dbo"), QString::fromUtf8(name),
                            SQLSearchObjectType::table, QStringLiteral("U"),   in};
    };
    const std::vector<SQLSearchHit> hits{
        hit("S", "P", In{In::Kind::definition, {}}),
        hit("S", "T", In{In::Kind::column, QStringLiteral("ord")}),
        hit("S", "Orders", In{In::Kind::name, {}}),
        hit("S", "ORD", In{In::Kind::name, {}}),
        hit("B", "Orders", In{In::Kind::name, {}}),
        hit("a", "Orders", In{In::Kind::name, {}}),
    };
    // The term is trimmed and compared without case, so ORD is an exact match and leads. The other
    // name hits follow by database, again without case (a, B, S), then the column hit, then the
    // definition hit.
    EXPECT_EQ(ids(SQLSearch::rank(hits, QStringLiteral(" Ord\n"))),
              (std::vector<QString>{"S|dbo|ORD|Name", "a|dbo|Orders|Name", "B|dbo|Orders|Name",
                                    "S|dbo|Orders|Name", "S|dbo|T|Column ord", "S|dbo|P|Definition"}));
}

TEST(SQLSearchOptions, Json) {
    const SQLSearchOptions o{true, false, true};
    EXPECT_EQ(SQLSearchOptions::fromJson(o.toJson()), o);
    // All three switches are required: a missing one fails the whole decoding and isn't taken as
    // false.
    const auto missing = SQLSearchOptions::fromJson(
        QJsonDocument::fromJson(R"({"matchCase":true,"wholeWord":false})").object());
    EXPECT_FALSE(missing.has_value());
    // The number 1 is not accepted in place of true.
    const auto wrong = SQLSearchOptions::fromJson(
        QJsonDocument::fromJson(R"({"matchCase":1,"wholeWord":false,"wildcards":false})").object());
    EXPECT_FALSE(wrong.has_value());
}
