/*
 * Defines the rules OV001 to OV010 and the detectors of OV001 to OV005. A rule function pairs an
 * id, texts, category and severity with a detector, and all() gathers the rules into one list that
 * continues with those of OrvekRules2. The detectors here work on the token stream of an
 * AnalysisContext, not on a syntax tree: they match words at token indexes, use parenthesis depth
 * to stay within one statement level, and return findings, some with a text fix. They look ahead
 * and behind without bounds checks of their own, so they depend on the context's accessors
 * accepting indexes just outside the token range.
 */
#include "SQLKit/Analysis/OrvekRules.h"

#include "SQLKit/Analysis/OrvekRules2.h"
#include "SQLKit/Analysis/RuleHelpers.h"
#include "SQLKit/Analysis/WordSet.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using namespace RuleHelpers;
using C = AnalysisCategory;
using S = AnalysisSeverity;

// The static local is built on the first call, which C++ makes thread-safe, and later calls return
// the same object, so callers may keep the reference. The other rule functions work the same way.
const BuiltInRule& OrvekRules::ov001() {
    static const BuiltInRule r(u"OV001"_s, u"Avoid NOLOCK"_s, C::correctness, S::warning,
                               u"NOLOCK (READUNCOMMITTED) reads data other sessions haven't committed: rows "
                               u"can be missed, read twice, or "
                               "come from a transaction that is later rolled back. If readers block writers, "
                               "use READ COMMITTED SNAPSHOT "
                               "or SNAPSHOT isolation instead."_s,
                               u"SqlServer.Rules"_s, false, detectOV001);
    return r;
}

const BuiltInRule& OrvekRules::ov002() {
    static const BuiltInRule r(u"OV002"_s, u"UPDATE or DELETE without WHERE"_s, C::correctness, S::warning,
                               u"An UPDATE or DELETE with no WHERE changes every row in the table, which is "
                               u"rarely what was meant when a "
                               "statement is run by accident or half-selected. Add the WHERE clause; if "
                               "every row really is meant, a TOP "
                               "or a comment-suppression makes the intent explicit."_s,
                               u"TSQLLint"_s, false, detectOV002);
    return r;
}

// This is the only one of the ten rules here with severity error.
const BuiltInRule& OrvekRules::ov003() {
    static const BuiltInRule r(u"OV003"_s, u"Use IS NULL instead of = NULL"_s, C::correctness, S::error,
                               u"Under the default ANSI_NULLS setting, comparing anything with NULL using =, "
                               u"<> or != is never true, so "
                               "the condition silently matches no rows. Write IS NULL or IS NOT NULL."_s,
                               u"TSQLLint"_s, false, detectOV003);
    return r;
}

const BuiltInRule& OrvekRules::ov004() {
    static const BuiltInRule r(
        u"OV004"_s, u"NOT IN with a subquery"_s, C::correctness, S::warning,
        u"If the subquery returns a single NULL, x NOT IN (SELECT …) is never true and the query returns no "
        u"rows. "
        "Use NOT EXISTS (SELECT 1 FROM … WHERE …), which handles NULLs as expected and is usually as fast or "
        "faster."_s,
        u"SqlServer.Rules"_s, false, detectOV004);
    return r;
}

const BuiltInRule& OrvekRules::ov005() {
    static const BuiltInRule r(u"OV005"_s, u"INSERT without a column list"_s, C::design, S::warning,
                               u"INSERT INTO t VALUES (…) or INSERT INTO t SELECT … depends on the table's "
                               u"column order, so it breaks or "
                               "puts values in the wrong columns when a column is added or reordered. List "
                               "the target columns: INSERT "
                               "INTO t (a, b) …."_s,
                               u"SqlServer.Rules"_s, false, detectOV005);
    return r;
}

const BuiltInRule& OrvekRules::ov006() {
    static const BuiltInRule r(u"OV006"_s, u"Procedure without SET NOCOUNT ON"_s, C::performance, S::info,
                               u"Without SET NOCOUNT ON a procedure sends a 'rows affected' message for "
                               u"every statement, which costs "
                               "network round trips and confuses some client libraries that read them as "
                               "result sets. Put SET NOCOUNT "
                               "ON; first in the body."_s,
                               u"TSQLLint"_s, false, detectOV006);
    return r;
}

// This is the only one of the ten rules here that passes true for the flag before the detector.
const BuiltInRule& OrvekRules::ov007() {
    static const BuiltInRule r(u"OV007"_s, u"Object reference without a schema"_s, C::performance, S::info,
                               u"An unqualified name is resolved against the caller's default schema first, "
                               u"so the same query can reach "
                               "different tables for different users and its plan can't always be shared. "
                               "Qualify the name: dbo.Orders "
                               "rather than Orders."_s,
                               u"SqlServer.Rules"_s, true, detectOV007);
    return r;
}

const BuiltInRule& OrvekRules::ov008() {
    static const BuiltInRule r(
        u"OV008"_s, u"Character type without a length"_s, C::correctness, S::warning,
        u"varchar, nvarchar, char and varbinary without a length silently mean length 1 in a DECLARE or "
        "parameter, and length 30 in CAST and CONVERT, so longer values are cut off with no error. Always "
        "give "
        "the length, e.g. nvarchar(100) or varchar(max)."_s,
        u"SqlServer.Rules"_s, false, detectOV008);
    return r;
}

const BuiltInRule& OrvekRules::ov009() {
    static const BuiltInRule r(
        u"OV009"_s, u"TOP without ORDER BY"_s, C::correctness, S::info,
        u"Without ORDER BY, which rows TOP returns is up to the plan and can change between runs, after an "
        u"index "
        "change or with parallelism. Add an ORDER BY that makes the rows you want come first."_s,
        u"SqlServer.Rules"_s, false, detectOV009);
    return r;
}

const BuiltInRule& OrvekRules::ov010() {
    static const BuiltInRule r(u"OV010"_s, u"ORDER BY a column number"_s, C::style, S::info,
                               u"ORDER BY 2 sorts by the second select-list column, so adding or moving a "
                               u"column silently changes the "
                               "order. Sort by the column name or alias instead."_s,
                               u"SqlServer.Rules"_s, false, detectOV010);
    return r;
}

// A new rule takes effect in this list only once it is added to the initialiser below. The list
// holds copies, built once on first use. Nothing called while it is being built may call all()
// again, because re-entering the initialisation of a static local is undefined behaviour.
const std::vector<BuiltInRule>& OrvekRules::all() {
    static const std::vector<BuiltInRule> rules = [] {
        std::vector<BuiltInRule> out{ov001(), ov002(), ov003(), ov004(), ov005(),
                                     ov006(), ov007(), ov008(), ov009(), ov010()};
        for (const BuiltInRule& r : OrvekRules2::all())
            out.push_back(r);
        return out;
    }();
    return rules;
}

// SET and SELECT are left out because an "=" there can be an assignment, as in SET @a = NULL. The
// words are upper case, to match what clauseAt() is compared with.
const QSet<QString>& OrvekRules::predicateClauses() {
    static const QSet<QString> s = wordSet({"WHERE", "ON", "HAVING", "WHEN", "IF", "WHILE"});
    return s;
}

// --- OV001 to OV005

std::vector<AnalysisFinding> OrvekRules::detectOV001(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    const QString& text = c.text();
    for (qsizetype i = 0; i < c.count(); ++i) {
        if (!c.isWord(i, u"NOLOCK") && !c.isWord(i, u"READUNCOMMITTED")) continue;
        // A table hint stands inside parentheses, so the word outside any, for instance as a plain
        // column name, is passed over. The check on the partner below drops an opening parenthesis
        // that has no closing one after it.
        const auto h = c.enclosingOpen(i);
        if (!h) continue;
        const qsizetype p = c.partnerAt(*h);
        if (p <= *h) continue;
        TextRange remove;
        // The hint is alone in its parentheses, so the whole group goes, with a WITH in front of
        // it if there is one. "FROM t WITH (NOLOCK) WHERE" becomes "FROM t WHERE".
        if (*h == i - 1 && p == i + 1) {
            qsizetype start = c.isWord(*h - 1, u"WITH") ? c.rangeAt(*h - 1).start : c.rangeAt(*h).start;
            // Blanks before the group are taken too, so that just the one after it remains. Line
            // breaks are kept, which stops the fix from joining two lines.
            while (start > 0 && (text[start - 1] == u' ' || text[start - 1] == u'\t'))
                --start;
            remove = {start, c.rangeAt(p).end};
        } else if (c.isPunct(i + 1, u",") && c.inCode(i + 2)) {
            // Cutting up to the start of the next token takes the comma and the space after it
            // along: "(NOLOCK, ROWLOCK)" becomes "(ROWLOCK)". A hint in the middle of a list also
            // comes here, so one comma is left between its neighbours.
            remove = {c.rangeAt(i).start, c.rangeAt(i + 2).start};
        } else if (c.isPunct(i - 1, u",")) {
            // For the last hint the comma before it goes instead: "(ROWLOCK, NOLOCK)" becomes
            // "(ROWLOCK)".
            remove = {c.rangeAt(i - 1).start, c.rangeAt(i).end};
        } else {
            continue;
        }
        out.push_back(finding(c.rangeAt(i),
                              c.tokenText(i).toString() +
                                  u" reads uncommitted data: rows can be missed, duplicated or rolled back"_s,
                              fix(u"Remove the "_s + c.upAt(i) + u" hint"_s, remove, QString())));
    }
    return out;
}

// Finds the UPDATE or DELETE that a unit performs, reads its target name, then searches the rest
// of the unit for something that limits the rows. It gives no fix, since the right condition can't
// be derived from the text.
std::vector<AnalysisFinding> OrvekRules::detectOV002(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const qsizetype lo = u.code.start;
        const qsizetype hi = u.code.end;
        qsizetype v = lo;
        if (c.isWord(lo, u"WITH")) {
            v = -1;
            // After WITH the real verb follows the last common table expression, so it is the
            // first UPDATE or DELETE at the outer depth that comes straight after a closing
            // parenthesis: WITH c AS (SELECT …) DELETE FROM c. If there is none, v stays -1 and
            // the unit is skipped.
            for (qsizetype k = lo; k < hi; ++k) {
                if (c.depthAt(k) == c.depthAt(lo) && c.isPunct(k - 1, u")") &&
                    (c.isWord(k, u"UPDATE") || c.isWord(k, u"DELETE"))) {
                    v = k;
                    break;
                }
            }
            if (v < 0) continue;
        }
        if (!c.isWord(v, u"UPDATE") && !c.isWord(v, u"DELETE")) continue;
        qsizetype n = v + 1;
        // UPDATE STATISTICS changes no rows, and TOP already states a limit, as the rule's
        // explanation offers.
        if (c.isWord(v + 1, u"STATISTICS") || c.isWord(v + 1, u"TOP")) continue;
        if (c.isWord(v + 1, u"FROM")) n = v + 2;
        const auto name = c.dottedName(n, hi);
        if (!name) continue;
        const QString& last = name->parts.back();
        // Temp tables and table variables are exempt, since emptying or updating them whole is
        // routine.
        if (last.startsWith(u'#') || last.startsWith(u'@')) continue;
        bool restricted = false;
        for (qsizetype k = v + 1; k < hi && !restricted; ++k) {
            // Tokens at another depth are ignored, so the WHERE of a subquery doesn't count:
            // UPDATE t SET a = (SELECT b FROM s WHERE s.id = 1) is still reported.
            if (c.word(k).isEmpty() || c.depthAt(k) != c.depthAt(v)) continue;
            if (c.word(k) == "WHERE"_L1) {
                restricted = true;
            } else if (c.word(k) == "JOIN"_L1) {
                // An inner join drops rows without a match and so counts as a restriction, whether
                // written JOIN or INNER JOIN. In LEFT OUTER JOIN the word before is OUTER, which
                // doesn't restrict; the loop then goes on and a later WHERE can still do so.
                const QString& before = c.upAt(k - 1);
                restricted = before != "LEFT"_L1 && before != "RIGHT"_L1 && before != "FULL"_L1 &&
                             before != "OUTER"_L1 && before != "CROSS"_L1;
            }
        }
        if (restricted) continue;
        out.push_back(finding(c.span(v, name->end - 1), c.upAt(v) +
                                                            u" without WHERE changes every row of '"_s +
                                                            name->parts.join(u'.') + u"'"_s));
    }
    return out;
}

std::vector<AnalysisFinding> OrvekRules::detectOV003(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        if (c.kind(i) != TokenKind::operatorSymbol) continue;
        const QString& op = c.upAt(i);
        if (op != "="_L1 && op != "<>"_L1 && op != "!="_L1) continue;
        const bool eq = op == "="_L1;
        // "=" may also assign, so it is judged only in a predicate clause. "<>" and "!=" can only
        // compare and are judged everywhere.
        if (eq && !predicateClauses().contains(c.clauseAt(i))) continue;
        if (c.isKeyword(i + 1, u"NULL") && !c.isPunct(i + 2, u".")) {
            // The range covers the operator and NULL but not the left operand, so "a <> NULL"
            // becomes "a IS NOT NULL". As this branch comes first, "NULL = NULL" gives one
            // finding, not two.
            const QString replacement = eq ? u"IS NULL"_s : u"IS NOT NULL"_s;
            const TextRange range = c.span(i, i + 1);
            out.push_back(finding(range, u"'"_s + op + u" NULL' is never true; use "_s + replacement,
                                  fix(u"Change to "_s + replacement, range, replacement)));
        } else if (i > 0 && c.isKeyword(i - 1, u"NULL")) {
            // If the clause changes between the NULL and the "=", the NULL ends the earlier clause
            // and is not an operand of this comparison.
            if (eq && c.clauseAt(i - 1) != c.clauseAt(i)) continue;
            // There is no fix for this order, because the right operand, which may be a long
            // expression, would have to move in front of IS NULL.
            out.push_back(finding(c.span(i - 1, i), u"'NULL "_s + op + u"' is never true; use IS "_s +
                                                        (eq ? QString() : u"NOT "_s) + u"NULL"_s));
        }
    }
    return out;
}

// Needs NOT, IN, an opening parenthesis and SELECT or WITH in direct succession, so a value list
// such as NOT IN (1, 2) is left alone. Whether the subquery's column can be NULL isn't checked;
// the finding warns of the possibility.
std::vector<AnalysisFinding> OrvekRules::detectOV004(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype j = 0; j < c.count(); ++j) {
        if (c.isWord(j, u"NOT") && c.isWord(j + 1, u"IN") && c.isPunct(j + 2, u"(") &&
            (c.isWord(j + 3, u"SELECT") || c.isWord(j + 3, u"WITH")))
            out.push_back(finding(
                c.span(j, j + 1),
                u"NOT IN (SELECT …) matches nothing if the subquery returns a NULL; use NOT EXISTS"_s));
    }
    return out;
}

// Steps n over the optional parts between INSERT and the table name, then looks at what follows
// the name. Unlike OV002 it doesn't exempt names that start with # or @.
std::vector<AnalysisFinding> OrvekRules::detectOV005(const AnalysisContext& c) {
    static const QSet<QString> notTargets =
        wordSet({"GRANT", "DENY", "REVOKE", "FOR", "AFTER", "OF", "INSTEAD", "BULK"});
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        if (!c.isKeyword(i, u"INSERT")) continue;
        // Here INSERT is a permission, a trigger event or part of BULK INSERT, not a statement:
        // GRANT INSERT, INSTEAD OF INSERT. The comma covers lists such as AFTER UPDATE, INSERT.
        if (i > 0 && (notTargets.contains(c.upAt(i - 1)) || c.isPunct(i - 1, u","))) continue;
        qsizetype n = i + 1;
        if (c.isWord(i + 1, u"TOP")) {
            if (c.isPunct(i + 2, u"(")) {
                const qsizetype p = c.partnerAt(i + 2);
                // In INSERT TOP (5) INTO t with INSERT at 0, the parentheses are at 2 and 4, so n
                // becomes 5 and, past INTO, 6, where the name starts. Without a matching
                // parenthesis n just moves past the opening one.
                n = p > i + 1 ? p + 1 : i + 3;
            } else {
                n = i + 3;
            }
            if (c.isWord(n, u"PERCENT")) ++n;
        }
        if (c.isWord(n, u"INTO")) ++n;
        // The name is read no further than the end of its batch; with no batches the end of the
        // tokens is the limit.
        const qsizetype limit =
            c.batchCode().empty() ? c.count() : c.batchCode()[size_t(c.batchOfCode(i))].end;
        const auto name = c.dottedName(n, limit);
        if (!name) continue;
        const qsizetype e = name->end;
        qsizetype tested = e;
        // A hint may stand between the name and the column list, as in INSERT INTO t WITH
        // (TABLOCK) (a, b), so the test below must look behind its closing parenthesis.
        if (c.isWord(e, u"WITH") && c.isPunct(e + 1, u"(")) {
            const qsizetype p = c.partnerAt(e + 1);
            tested = p > e ? p + 1 : e;
        }
        // DEFAULT VALUES supplies no values of its own, so column order can't matter.
        if (c.isPunct(tested, u"(") || c.isWord(tested, u"DEFAULT")) continue;
        out.push_back(finding(c.span(i, e - 1), u"INSERT into '"_s + name->parts.join(u'.') +
                                                    u"' without a column list depends on column order"_s));
    }
    return out;
}

} // namespace orvek
