/*
 * Checks the static helpers of ScopeAnalyzer one by one: table references, common table
 * expressions, select output names, select levels, names and matching parentheses. Each test turns
 * SQL text into code tokens and passes both on, since tokens hold ranges into the text. Expected
 * references are built with ref() and compared whole. One test instead generates long procedures
 * and compares the analyzer with plainRefs(), a simple second reading that borrows matchingParen()
 * and selectOutputNames() from the analyzer, so those two rest on their own tests.
 */
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Token indexes expected in the tests below count this list, from which whitespace and comments
// are gone.
std::vector<Token> codeTokens(const QString& text) {
    std::vector<Token> out;
    for (const Token& t : Lexer::tokenize(text))
        if (!t.isTrivia()) out.push_back(t);
    return out;
}

// Columns left unset and an empty column list are different values, and the tests tell them apart.
TableRef ref(const QString& name, std::optional<QString> alias = std::nullopt, bool cte = false,
             std::optional<QStringList> columns = std::nullopt) {
    return TableRef{name, std::move(alias), cte, std::move(columns)};
}

// With selectLevel true, tables inside nested parentheses are left out. The names in ctes are
// matched against unqualified table names.
std::vector<TableRef> refs(const QString& text, bool selectLevel = false,
                           const std::vector<TableRef>& ctes = {}) {
    return ScopeAnalyzer::tableRefs(codeTokens(text), text, ctes, selectLevel);
}

// The plain reading the analyzer's walk replaces, for a statement without common table
// expressions: every token in turn, its word by its upper-cased text, each parenthesis matched by a
// walk from it, and each name and alias made a string of its own.
std::vector<TableRef> plainRefs(const std::vector<Token>& tokens, const QString& text) {
    const qsizetype n = qsizetype(tokens.size());
    const auto word = [&](qsizetype i) {
        // An index outside the list gives an empty word, which equals no keyword or sign, so the
        // walk below can look ahead without checking the end.
        return i >= 0 && i < n ? tokens[size_t(i)].text(text).toString().toUpper() : QString();
    };
    const auto namePart = [&](qsizetype i) {
        // Keywords have a token kind of their own, so in "FROM t WHERE" the word WHERE is not
        // taken for an alias.
        return i >= 0 && i < n &&
               (tokens[size_t(i)].kind == TokenKind::identifier ||
                tokens[size_t(i)].kind == TokenKind::quotedIdentifier);
    };
    const auto match = [&](qsizetype open) {
        // Gives nothing both when the token is no opening parenthesis and when that parenthesis is
        // left unclosed.
        return word(open) == u"(" ? ScopeAnalyzer::matchingParen(tokens, text, open) : std::nullopt;
    };
    const QStringList introducers{u"FROM"_s, u"JOIN"_s, u"UPDATE"_s, u"INTO"_s, u"USING"_s, u"APPLY"_s};
    // After one of these words a comma no longer introduces a table: "FROM a, b WHERE x = 1, d"
    // names a and b but not d. ON is among them, so a comma after a join condition introduces
    // nothing either.
    const QStringList enders{u"WHERE"_s, u"GROUP"_s, u"ORDER"_s, u"HAVING"_s, u"SELECT"_s,
                             u"SET"_s,   u"ON"_s,    u"UNION"_s, u"VALUES"_s};
    std::vector<TableRef> out;
    bool fromList = false;
    for (qsizetype i = 0; i < n;) {
        const QString w = word(i);
        const bool introduces = introducers.contains(w) || (fromList && w == u",");
        if (w == u"FROM")
            fromList = true;
        else if (enders.contains(w))
            fromList = false;
        // An introducer that is the last token has nothing after it to name.
        if (!introduces || i + 1 >= n) {
            ++i;
            continue;
        }
        qsizetype pos = i + 1;
        TableRef r;
        bool derived = false;
        if (const auto close = match(pos)) {
            // Parentheses hold a derived table when they begin with SELECT or WITH. The span
            // passed on is what lies strictly between them: with the opening one at 3 and the
            // closing one at 6, it is the two tokens from 4.
            derived = pos + 1 < *close && (word(pos + 1) == u"SELECT" || word(pos + 1) == u"WITH");
            if (derived)
                r.derivedColumns = ScopeAnalyzer::selectOutputNames(
                    std::span(tokens).subspan(size_t(pos + 1), size_t(*close - pos - 1)), text);
            pos = *close + 1;
            if (!derived) {
                // Other parentheses are passed over as a whole, so tables named inside them are
                // not reported.
                i = std::max(pos, i + 1);
                continue;
            }
        } else {
            // An unclosed parenthesis ends up here too. The walk then goes on by one token and
            // reads what follows it.
            if (!namePart(pos)) {
                ++i;
                continue;
            }
            qsizetype last = pos;
            // Steps over a dot and the part after it together, so a trailing dot with no name
            // behind it is left out.
            while (word(last + 1) == u"." && namePart(last + 2))
                last += 2;
            // Joining the token texts drops blanks around the dots but keeps the quoting: "[s] .
            // [T1]" becomes "[s].[T1]".
            for (qsizetype k = pos; k <= last; ++k)
                r.name += tokens[size_t(k)].text(text);
            pos = last + 1;
            // Passes over a function's arguments, as in "dbo.f(a.id) AS r", so that the alias
            // behind them is found, and over the column list of an INSERT.
            if (const auto close = match(pos)) pos = *close + 1;
        }
        if (word(pos) == u"AS") ++pos;
        if (namePart(pos)) r.alias = SchemaSnapshot::unquote(tokens[size_t(pos++)].text(text));
        // A derived table goes by its alias. Without one its name stays empty and the next line
        // drops it.
        if (derived) r.name = r.alias.value_or(QString());
        if (!r.name.isEmpty()) out.push_back(r);
        // A hint list is stepped over, since in a FROM list a comma between two hints would
        // otherwise introduce the second as a table.
        if (word(pos) == u"WITH")
            if (const auto close = match(pos + 1)) pos = *close + 1;
        // Goes on at the first token not yet used, so a comma or JOIN right after this table is
        // seen next. The tokens of a derived table are behind it by then, so its inner tables are
        // not reported separately.
        i = std::max(pos, i + 1);
    }
    return out;
}

} // namespace

TEST(ScopeAnalyzer, TableRefsOfLongProceduresEqualThePlainReading) {
    // A procedure is one statement naming thousands of tables, a few hundred of them again and again
    // under a handful of aliases: the analyzer passes over the tokens that introduce nothing, makes
    // each way of writing a name or alias one string, and matches the few parentheses it asks about
    // by walking from them. Its references equal the plain reading's, names, aliases, derived
    // tables' columns and order alike, over procedures with comments, labels, dynamic SQL, hints,
    // applied functions, lists of tables, temporary tables and names quoted and qualified.
    const auto procedure = [](int steps) {
        QString s = u"CREATE OR ALTER PROCEDURE [sales].[Nightly Run]\n    @Id int\nAS\nBEGIN\n"_s;
        // The third to last forms differ in quoting: "[o]]k]" must come out as the alias o]k, with
        // the doubled bracket made single.
        const QString aliases[] = {u"x"_s, u"[x y]"_s, u"\"q\""_s, u"t"_s, u"Orders"_s, u"[o]]k]"_s};
        for (int step = 0; step < steps; ++step) {
            const QString k = QString::number(step), a = u"T%1"_s.arg(step % 7),
                          b = step % 3 ? u"dbo.T%1"_s.arg(step % 11) : u"[s] . [T%1]"_s.arg(step % 5),
                          alias = aliases[size_t(step % 6)];
            // The tables named in the comment and in the string must not be found: the comment is
            // not among the code tokens, and the string is a single token. The comma before
            // "#work" and its alias w follows an ON, so it introduces nothing.
            s += u"    /* step "_s + k + u": FROM nowhere JOIN nothing */\nretry"_s + k +
                 u":\n    SELECT x.Id, COUNT(*) AS n INTO #work"_s + k + u" FROM "_s + a + u" AS "_s + alias +
                 u" WITH (NOLOCK) JOIN "_s + b +
                 u" y ON y.a = 1 LEFT JOIN (SELECT TOP (3) Id, a AS b FROM "_s + a +
                 u") d ON d.Id = y.Id CROSS APPLY dbo.f"_s + k + u"(y.a) AS r, #work"_s + k +
                 u" w\n    WHERE x.a IN (SELECT z FROM T9 WHERE z > (1)) GROUP BY x.Id;\n"
                 u"    SET @Sql = N'SELECT * FROM Hidden"_s +
                 k +
                 u" h JOIN Other o ON 1 = 1'; EXEC sp_executesql @Sql;\n"
                 u"    UPDATE t SET t.a = 1 FROM "_s +
                 a + u" t, "_s + b + u" JOIN T2 ON 1 = 1 WHERE t.Id = @Id;\n    INSERT INTO #work"_s + k +
                 u" (Id, n) VALUES (1, 2);\n    MERGE INTO "_s + a + u" USING "_s + b +
                 u" AS src ON 1 = 1 WHEN MATCHED THEN DELETE;\n    IF @@ROWCOUNT = 0 GOTO retry"_s + k +
                 u";\n"_s;
        }
        return s + u"END"_s;
    };
    // Twelve steps go through the six aliases twice; 400 repeat the same few names many times
    // over.
    for (int steps : {1, 12, 400}) {
        SCOPED_TRACE(steps);
        const QString text = procedure(steps);
        const std::vector<Token> tokens = codeTokens(text);
        const std::vector<TableRef> plain = plainRefs(tokens, text);
        // Two equally short lists would compare equal, so the plain reading must first find at
        // least twelve references a step, 4800 for the longest text.
        ASSERT_GE(plain.size(), size_t(steps) * 12);
        EXPECT_EQ(ScopeAnalyzer::tableRefs(tokens, text, {}, false), plain);
    }
}

// Without a column list the names come from the select, x and y for a. With one, the list wins and
// its names are unquoted, so "[q]]r]" becomes q]r.
TEST(ScopeAnalyzer, ParseCTEs) {
    const QString text =
        u"WITH a AS (SELECT 1 AS x, y FROM t), b (p, [q]]r]) AS (SELECT 1, 2) SELECT * FROM a"_s;
    const auto ctes = ScopeAnalyzer::parseCTEs(codeTokens(text), text);
    ASSERT_EQ(ctes.size(), 2u);
    EXPECT_EQ(ctes[0], ref(u"a"_s, std::nullopt, true, QStringList{u"x"_s, u"y"_s}));
    EXPECT_EQ(ctes[1], ref(u"b"_s, std::nullopt, true, QStringList{u"p"_s, u"q]r"_s}));

    // Text without WITH, without AS or without the parenthesized select gives an empty list.
    for (const QString& bad : {u"WITH a SELECT 1"_s, u"SELECT 1"_s, u"WITH"_s, u"WITH a AS SELECT"_s}) {
        EXPECT_TRUE(ScopeAnalyzer::parseCTEs(codeTokens(bad), bad).empty()) << bad.toStdString();
    }
    // An empty explicit list stays an empty list rather than the select's names.
    const QString empty = u"WITH [c] () AS (SELECT 1 AS z) SELECT 1"_s;
    const auto e = ScopeAnalyzer::parseCTEs(codeTokens(empty), empty);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], ref(u"c"_s, std::nullopt, true, QStringList{}));
}

TEST(ScopeAnalyzer, SelectOutputNames) {
    struct Case {
        QString text;
        QStringList names;
    };
    // Items with no name of their own are left out, so the list can be shorter than the select's:
    // the first row has six items and five names, "1 + 2" giving none. A qualified column gives
    // its last part, and in the last row the closing parenthesis ends the list before b.
    const Case cases[] = {
        {u"SELECT DISTINCT TOP (5) a, t.b, c AS x, y = 1, COUNT(*) n, 1 + 2 FROM t"_s,
         {u"a"_s, u"b"_s, u"x"_s, u"y"_s, u"n"_s}},
        {u"SELECT a + b, CASE WHEN x THEN 1 END FROM t"_s, {}},
        // An AS inside parentheses counts too.
        {u"SELECT TOP 3 [q r], 'lit' s, CAST(a AS int) FROM t"_s, {u"q r"_s, u"s"_s, u"int"_s}},
        {u"SELECT x AS"_s, {}},
        {u"UPDATE t"_s, {}},
        {u"(SELECT a) , b"_s, {u"a"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScopeAnalyzer::selectOutputNames(codeTokens(c.text), c.text), c.names)
            << c.text.toStdString();
}

TEST(ScopeAnalyzer, TableRefs) {
    EXPECT_EQ(refs(u"SELECT * FROM dbo.Orders o JOIN [Sales].[Lines] AS l ON o.id = l.id"_s),
              (std::vector<TableRef>{ref(u"dbo.Orders"_s, u"o"_s), ref(u"[Sales].[Lines]"_s, u"l"_s)}));
    EXPECT_EQ(refs(u"SELECT * FROM a, b, c WHERE x = 1, d"_s),
              (std::vector<TableRef>{ref(u"a"_s), ref(u"b"_s), ref(u"c"_s)}));
    EXPECT_EQ(refs(u"SELECT * FROM (SELECT id, name AS n FROM t) AS d"_s),
              (std::vector<TableRef>{ref(u"d"_s, u"d"_s, false, QStringList{u"id"_s, u"n"_s})}));
    // With no alias there is no name to refer to the derived table by, so it is left out.
    EXPECT_TRUE(refs(u"SELECT * FROM (SELECT 1)"_s).empty());
    EXPECT_EQ(refs(u"SELECT * FROM t x WITH (NOLOCK) JOIN u ON 1 = 1"_s),
              (std::vector<TableRef>{ref(u"t"_s, u"x"_s), ref(u"u"_s)}));
    EXPECT_EQ(refs(u"SELECT * FROM t WITH (NOLOCK)"_s), (std::vector<TableRef>{ref(u"t"_s)}));
    EXPECT_EQ(refs(u"SELECT * FROM a CROSS APPLY dbo.f(a.id) AS r"_s),
              (std::vector<TableRef>{ref(u"a"_s), ref(u"dbo.f"_s, u"r"_s)}));
    // The target of UPDATE and the same table in FROM are both listed; duplicates are not merged.
    EXPECT_EQ(refs(u"UPDATE t SET a = 1 FROM t JOIN u ON 1 = 1"_s),
              (std::vector<TableRef>{ref(u"t"_s), ref(u"t"_s), ref(u"u"_s)}));
    EXPECT_EQ(refs(u"INSERT INTO [x].[y] (a) VALUES (1)"_s), (std::vector<TableRef>{ref(u"[x].[y]"_s)}));
    EXPECT_EQ(refs(u"MERGE INTO t USING s AS src ON 1 = 1"_s),
              (std::vector<TableRef>{ref(u"t"_s), ref(u"s"_s, u"src"_s)}));

    const std::vector<TableRef> ctes{ref(u"c"_s, std::nullopt, true, QStringList{u"x"_s})};
    // The match ignores case and the result is the expression's own reference, hence c and not C.
    // A qualified name, as in the next check, is an ordinary table.
    EXPECT_EQ(refs(u"SELECT * FROM C"_s, false, ctes),
              (std::vector<TableRef>{ref(u"c"_s, std::nullopt, true, QStringList{u"x"_s})}));
    EXPECT_EQ(refs(u"SELECT * FROM dbo.c"_s, false, ctes), (std::vector<TableRef>{ref(u"dbo.c"_s)}));

    const QString nested = u"SELECT * FROM a WHERE x IN (SELECT y FROM b)"_s;
    EXPECT_EQ(refs(nested, true), (std::vector<TableRef>{ref(u"a"_s)}));
    EXPECT_EQ(refs(nested, false), (std::vector<TableRef>{ref(u"a"_s), ref(u"b"_s)}));
    // Unbalanced text and an introducer at the very end.
    EXPECT_TRUE(refs(u"SELECT * FROM"_s).empty());
    // The parenthesis is never closed, so there is no derived table to report.
    EXPECT_TRUE(refs(u"SELECT * FROM (SELECT"_s).empty());
}

TEST(ScopeAnalyzer, TableRefPositions) {
    const QString text = u"SELECT * FROM dbo.t AS x JOIN (SELECT 1 AS a) d ON 1 = 1 JOIN u"_s;
    const auto tokens = codeTokens(text);
    std::vector<std::pair<std::optional<TokenIndexRange>, std::optional<qsizetype>>> seen;
    // The callback runs once for each reference, in the order of the returned list, with the token
    // indexes of the name and the alias.
    ScopeAnalyzer::tableRefs(tokens, text, {}, false,
                             [&](std::optional<TokenIndexRange> name, std::optional<qsizetype> alias) {
                                 seen.emplace_back(name, alias);
                             });
    ASSERT_EQ(seen.size(), 3u);
    // Both ends are inclusive: SELECT, the star and FROM are tokens 0 to 2, so dbo, the dot and t
    // are 3 to 5.
    EXPECT_EQ(seen[0].first, (TokenIndexRange{3, 5})); // dbo . t
    EXPECT_EQ(seen[0].second, 7);                      // x, after AS
    EXPECT_FALSE(seen[1].first);                       // a derived table has no written name
    EXPECT_EQ(tokens[size_t(*seen[1].second)].text(text), u"d");
    EXPECT_FALSE(seen[2].second);
}

TEST(ScopeAnalyzer, SelectLevelRefs) {
    const QString u = u"SELECT * FROM a UNION SELECT * FROM b"_s;
    const auto ut = codeTokens(u);
    // UNION is token 4 and parts the two selects: index 1 lies in the first and index 6 in the
    // second, and each sees its own table alone.
    EXPECT_EQ(ScopeAnalyzer::selectLevelRefs(ut, u, 1, {}), (std::vector<TableRef>{ref(u"a"_s)}));
    EXPECT_EQ(ScopeAnalyzer::selectLevelRefs(ut, u, 6, {}), (std::vector<TableRef>{ref(u"b"_s)}));
    const QString n = u"SELECT * FROM a WHERE EXISTS (SELECT * FROM c)"_s;
    const auto nt = codeTokens(n);
    // Token 9 is the inner FROM, inside the parenthesis opened at 6, so c is given without the
    // outer a.
    EXPECT_EQ(ScopeAnalyzer::selectLevelRefs(nt, n, 9, {}), (std::vector<TableRef>{ref(u"c"_s)}));
    EXPECT_EQ(ScopeAnalyzer::selectLevelRefs(nt, n, 1, {}), (std::vector<TableRef>{ref(u"a"_s)}));
    // Indices outside the list are clamped.
    EXPECT_NO_FATAL_FAILURE(ScopeAnalyzer::selectLevelRefs(nt, n, 999, {}));
    // These two calls are only required to return; what they give is not compared.
    EXPECT_NO_FATAL_FAILURE(ScopeAnalyzer::selectLevelRefs(nt, n, -4, {}));
}

TEST(ScopeAnalyzer, NameHelpersAndHandle) {
    const QString text = u"FROM dbo . [Orders] x"_s;
    const auto t = codeTokens(text);
    // Walks forward from dbo at 1 over the dot to [Orders] at 3. The alias x has no dot before it
    // and is no part of the name.
    EXPECT_EQ(ScopeAnalyzer::lastNamePart(t, text, 1), 3);
    EXPECT_EQ(ScopeAnalyzer::lastNamePart(t, text, 0), -1); // FROM is no name part
    EXPECT_EQ(ScopeAnalyzer::lastNamePart(t, text, 40), -1);
    // The same name read backwards from its last part: the text without blanks, and the index of
    // its first token. Starting on the dot, as in the next check, gives nothing.
    EXPECT_EQ(ScopeAnalyzer::nameEnding(t, text, 3), (ScopeAnalyzer::NameEnding{u"dbo.[Orders]"_s, 1}));
    EXPECT_FALSE(ScopeAnalyzer::nameEnding(t, text, 2));
    EXPECT_FALSE(ScopeAnalyzer::nameEnding(t, text, -1));
    EXPECT_EQ(ScopeAnalyzer::matchingParen(codeTokens(u"(a (b) c)"_s), u"(a (b) c)"_s, 0), 6);
    // The one closing parenthesis belongs to the inner pair, so the outer one has no match.
    EXPECT_FALSE(ScopeAnalyzer::matchingParen(codeTokens(u"(a (b c)"_s), u"(a (b c)"_s, 0));

    // The handle is the alias if there is one, else the last part of the name without its quoting.
    EXPECT_EQ(ref(u"[dbo].[Order Details]"_s).handle(), u"Order Details"_s);
    EXPECT_EQ(ref(u"dbo.Orders"_s, u"o"_s).handle(), u"o"_s);
    EXPECT_EQ(ref(u"Lines"_s).handle(), u"Lines"_s);
}
