/*
 * Builds the text replacements offered at the caret. The text is tokenized once, the statement at
 * the caret is reduced to its code tokens, and a row of builders looks for patterns in them; a
 * builder returns a fix, a disabled fix with a reason, or nothing. Missing END is judged over the
 * whole batch instead, and suggestions carried by diagnostics come last. Results are gathered in
 * call order and the first of two equal titles wins, so the order of calls decides both the list
 * order and which duplicate survives.
 */
#include "SQLKit/Diagnostics/QuickFixes.h"

#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Editing/DeclareVariableFix.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "TextKit/Unicode.h"

#include <algorithm>

namespace orvek {

namespace {

using CompletionEngine::quoteIfNeeded;

// A dotted name found at the caret. start and end are token indices into the statement's code,
// both inclusive, while range holds text offsets. In SELECT * FROM dbo.Orders the name covers
// tokens 3 to 5, and parts holds dbo and Orders without their quotes.
struct TableName {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringList parts;
    TextRange range;
    bool aliasable = false;
};

// Duplicates are judged by title alone, so a spelling fix found through the schema hides a later
// diagnostic suggestion with the same title.
class Fixes {
public:
    void offer(std::optional<QuickFix> fix) {
        if (!fix) return;
        for (const QuickFix& f : list)
            if (f.title == fix->title) return;
        list.push_back(std::move(*fix));
    }
    std::vector<QuickFix> list;
};

// A token belongs to the range by its start offset. With trivia and batch separators gone, the
// callers can treat index i - 1 and i + 1 as the neighbouring word or sign, whatever spacing stood
// between them.
std::vector<Token> codeIn(const std::vector<Token>& tokens, TextRange range) {
    std::vector<Token> out;
    for (const Token& t : tokens)
        if (t.range.start >= range.start && t.range.start < range.end && !t.isTrivia() &&
            t.kind != TokenKind::batchSeparator)
            out.push_back(t);
    return out;
}

QString unquotePart(QStringView part) {
    return SchemaSnapshot::unquote(Unicode::trimmedWhitespaceAndLineBreaks(part));
}

QStringList graphemes(const QString& s) {
    QStringList out;
    // Boundaries are offsets, so n of them give n - 1 pieces: 0, 1, 2 for "ab" gives "a" and "b".
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(s);
    for (size_t i = 1; i < boundaries.size(); ++i)
        out << s.mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
    return out;
}

// Levenshtein over user-perceived characters of the lower-cased names.
qsizetype distance(const QString& a, const QString& b) {
    const QStringList x = graphemes(a.toLower());
    const QStringList y = graphemes(b.toLower());
    // Two rows replace the full table: prev[j] is the cost of turning the characters of a handled
    // so far into the first j of b, and cur is the row being filled. "ordrs" to "orders" costs 1;
    // two swapped neighbours cost 2, as there is no step for a swap. The last swap leaves the
    // result in prev.
    std::vector<qsizetype> prev(size_t(y.size()) + 1), cur(size_t(y.size()) + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        prev[size_t(j)] = j;
    for (qsizetype i = 1; i <= x.size(); ++i) {
        cur[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j)
            cur[size_t(j)] = std::min({prev[size_t(j)] + 1, cur[size_t(j) - 1] + 1,
                                       prev[size_t(j) - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[size_t(y.size())];
}

class StatementCode {
public:
    StatementCode(const QString& text, std::vector<Token> code)
        : text(text)
        , code(std::move(code)) {}

    // Held by reference, so the text must outlive this object; the token ranges are offsets into
    // it.
    const QString& text;
    std::vector<Token> code;

    qsizetype size() const { return qsizetype(code.size()); }
    QStringView at(qsizetype i) const { return code[size_t(i)].text(text); }
    QString upper(qsizetype i) const { return code[size_t(i)].upper(text); }
    // Accepts an index outside the code, unlike at and upper, whose callers must check first.
    // Names with one @ count as parts, those with @@ do not.
    bool isNamePart(qsizetype i) const {
        if (i < 0 || i >= size()) return false;
        const Token& t = code[size_t(i)];
        return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
               (t.kind == TokenKind::variable && !at(i).startsWith(u"@@"));
    }
    std::vector<TableRef> ctes() const { return ScopeAnalyzer::parseCTEs(code, text); }

    // Finds the name token touching the caret, widens it over its dotted parts, then lets the word
    // before it decide whether it stands where a table is expected. With the caret in Orders of
    // FROM dbo.Orders, found is Orders and first moves back two tokens to dbo.
    std::optional<TableName> tableName(qsizetype caret) const {
        qsizetype found = -1;
        for (qsizetype i = 0; i < size(); ++i) {
            const Token& t = code[size_t(i)];
            // Both ends of a token count as touching, so a caret right after the last letter still
            // finds the name. A dot that touches the caret is passed over in favour of the name
            // beside it.
            if (t.range.start > caret || caret > t.range.end) continue;
            if (t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier) {
                found = i;
                break;
            }
            if (t.kind == TokenKind::variable && !at(i).startsWith(u"@@")) return std::nullopt;
        }
        if (found < 0) return std::nullopt;
        qsizetype first = found, last = found;
        while (first >= 2 && at(first - 1) == u"." && isNamePart(first - 2))
            first -= 2;
        while (last + 2 < size() && at(last + 1) == u"." && isNamePart(last + 2))
            last += 2;
        if (first == 0) return std::nullopt;
        const QString before = upper(first - 1);
        bool afterComma = false;
        // A comma proves nothing by itself: in SELECT a, b it separates columns. The clause
        // reached by the tokens before the name must be FROM for the comma to continue a table
        // list.
        if (before == u",") {
            const auto clause =
                ScopeAnalyzer::currentClause(std::span<const Token>(code).first(size_t(first)), text);
            if (clause != QStringLiteral("FROM")) return std::nullopt;
            afterComma = true;
        } else if (before != u"FROM" && before != u"JOIN" && before != u"UPDATE" && before != u"INTO" &&
                   before != u"APPLY") {
            return std::nullopt;
        }
        // A parenthesis after the name drops it, which covers function calls in FROM or APPLY as
        // well as INSERT INTO t (a, b).
        if (last + 1 < size() && at(last + 1) == u"(") return std::nullopt;
        TableName n;
        n.start = first;
        n.end = last;
        for (qsizetype i = first; i <= last; i += 2)
            n.parts << unquotePart(at(i));
        n.range = {code[size_t(first)].range.start, code[size_t(last)].range.end};
        // Targets of UPDATE and INTO and names after APPLY are recognised as tables but get no
        // alias offer.
        n.aliasable = afterComma || before == u"FROM" || before == u"JOIN";
        return n;
    }

    // Temp tables and common table expressions are absent from the schema by nature, so a spelling
    // check against it would propose a wrong replacement. CTE names are compared with the last
    // part, ignoring case.
    bool isLocal(const TableName& n) const {
        if (n.parts.isEmpty() || n.parts.back().startsWith(u'#')) return true;
        for (const TableRef& c : ctes())
            if (c.name.compare(n.parts.back(), Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    // Tells a select-list star from a multiplication by what precedes it. SELECT *, a, *, TOP 10 *
    // and TOP (10) * pass, while a * b and COUNT(*) do not.
    bool isSelectListStar(qsizetype i) const {
        if (i < 1) return false;
        const QString before = upper(i - 1);
        if (before == u"SELECT" || before == u"DISTINCT" || before == u"ALL" || before == u",") return true;
        if (code[size_t(i) - 1].kind == TokenKind::number) return i >= 2 && upper(i - 2) == u"TOP";
        if (before == u")") {
            // Walks back to the parenthesis matching the one before the star. In TOP (5 + (2)) *
            // the depth goes 1, 2, 1, 0, and the word before the last one reached is TOP.
            qsizetype depth = 0;
            for (qsizetype k = i - 1; k >= 0; --k) {
                if (at(k) == u")")
                    ++depth;
                else if (at(k) == u"(" && --depth == 0)
                    return k > 0 && upper(k - 1) == u"TOP";
            }
        }
        return false;
    }

    // Columns known from the query itself take precedence over the schema. An empty result means
    // the columns are unknown, and expandStar then disables the fix.
    std::vector<QString> columnsOf(const TableRef& t, const std::optional<SchemaSnapshot>& schema) const {
        std::vector<QString> out;
        if (t.derivedColumns) {
            for (const QString& c : *t.derivedColumns)
                out.push_back(c);
        } else if (schema) {
            if (const auto o = schema->object(t.name))
                for (const SchemaColumn& c : o->columns)
                    out.push_back(c.name);
        }
        return out;
    }

    std::optional<QuickFix> expandStar(qsizetype caret, const std::optional<SchemaSnapshot>& schema) const {
        const QString title = QStringLiteral("Expand * into columns");
        qsizetype star = -1;
        qsizetype bestGap = 0;
        // A star touching the caret wins at once; otherwise the nearest one is taken, measured
        // from its start. With stars at 7 and 40 and the caret at 30, the gaps are 23 and 10, so
        // the second is chosen. On a tie the earlier star stays.
        for (qsizetype i = 1; i < size(); ++i) {
            if (at(i) != u"*" || !(at(i - 1) == u"." || isSelectListStar(i))) continue;
            const TextRange r = code[size_t(i)].range;
            if (r.start <= caret && caret <= r.end) {
                star = i;
                break;
            }
            const qsizetype gap = std::abs(r.start - caret);
            if (star < 0 || gap < bestGap) {
                star = i;
                bestGap = gap;
            }
        }
        if (star < 0) return std::nullopt;
        if (!schema)
            return QuickFix::disabled(
                title, QStringLiteral(
                           "The schema isn\u2019t loaded yet \u2014 connect, or press \u21BB to load it"));
        const std::vector<TableRef> ctes = this->ctes();
        const std::vector<TableRef> tables = ScopeAnalyzer::selectLevelRefs(code, text, star, ctes);
        auto unknownColumns = [&](const TableRef& t) {
            return QuickFix::disabled(title, QStringLiteral("The columns of ") + t.name +
                                                 QStringLiteral(" aren\u2019t known"));
        };
        const bool qualified = at(star - 1) == u"." && star >= 2;
        if (!qualified) {
            if (!isSelectListStar(star) || tables.empty()) return std::nullopt;
            QStringList entries;
            // One table with unknown columns disables the whole fix, because a partial list would
            // silently return fewer columns than the star. The handle is put in front only when
            // there are several tables: id for one, o.id, c.id for two.
            for (const TableRef& t : tables) {
                const auto cols = columnsOf(t, schema);
                if (cols.empty()) return unknownColumns(t);
                for (const QString& c : cols)
                    entries << (tables.size() > 1 ? quoteIfNeeded(t.handle()) + u'.' : QString()) +
                                   quoteIfNeeded(c);
            }
            return QuickFix{title,
                            {code[size_t(star)].range, entries.join(QStringLiteral(", "))},
                            std::nullopt,
                            false,
                            std::nullopt};
        }
        // For o.* this is the token o. It is unquoted for the comparison but repeated as written
        // in the output, so [o].* becomes [o].id, [o].name, and the replaced range starts at the
        // qualifier.
        const qsizetype q = star - 2;
        const QString qualifier = SchemaSnapshot::unquote(at(q));
        const TableRef* table = nullptr;
        for (const TableRef& t : tables)
            if (t.handle().compare(qualifier, Qt::CaseInsensitive) == 0) {
                table = &t;
                break;
            }
        // Declared outside the if because table may point into it and is still used below. The
        // wider search over the statement runs when no table at the star's own level bears the
        // qualifier.
        std::vector<TableRef> all;
        if (!table) {
            all = ScopeAnalyzer::tableRefs(code, text, ctes, false);
            for (const TableRef& t : all)
                if (t.handle().compare(qualifier, Qt::CaseInsensitive) == 0) {
                    table = &t;
                    break;
                }
        }
        if (!table) return std::nullopt;
        const auto cols = columnsOf(*table, schema);
        if (cols.empty()) return unknownColumns(*table);
        QStringList entries;
        for (const QString& c : cols)
            entries << at(q).toString() + u'.' + quoteIfNeeded(c);
        return QuickFix{
            title,
            {{code[size_t(q)].range.start, code[size_t(star)].range.end}, entries.join(QStringLiteral(", "))},
            std::nullopt,
            false,
            std::nullopt};
    }

    // Looks for the closest table or view when the name does not resolve. A two-part name is
    // compared only with objects of the schema it gives, and names with three or more parts are
    // left alone.
    static std::optional<QuickFix> misspelled(const TableName& n, const std::optional<SchemaSnapshot>& schema,
                                              bool lightsBulb) {
        if (!schema || n.parts.size() < 1 || n.parts.size() > 2 || n.parts.back().startsWith(u'#'))
            return std::nullopt;
        if (schema->object(n.parts.join(u'.'))) return std::nullopt;
        const SchemaObject* best = nullptr;
        // The comparison below is strict, so starting at 3 accepts at most 2 edits: Ordrs matches
        // Orders at distance 1. Among equally close names the first in the snapshot's order is
        // kept.
        qsizetype bestDistance = 3;
        for (const SchemaObject& o : schema->objects) {
            if (o.kind != SchemaObjectKind::table && o.kind != SchemaObjectKind::view) continue;
            if (n.parts.size() == 2 && o.schema.compare(n.parts[0], Qt::CaseInsensitive) != 0) continue;
            const qsizetype d = distance(n.parts.back(), o.name);
            if (d < bestDistance) {
                best = &o;
                bestDistance = d;
            }
        }
        if (!best) return std::nullopt;
        if (n.parts.size() == 2)
            return QuickFix{QStringLiteral("Change to ") + best->schema + u'.' + best->name,
                            {n.range, quoteIfNeeded(best->schema) + u'.' + quoteIfNeeded(best->name)},
                            std::nullopt,
                            lightsBulb,
                            std::nullopt};
        return QuickFix{QStringLiteral("Change to ") + best->name,
                        {n.range, quoteIfNeeded(best->name)},
                        std::nullopt,
                        lightsBulb,
                        std::nullopt};
    }

    // Inserts the owner before a one-part name, using an empty range so that the name itself stays
    // as typed. A loaded schema supplies the owner and an unresolved name gets no fix; without a
    // schema, dbo is assumed.
    static std::optional<QuickFix> qualify(const TableName& n, const std::optional<SchemaSnapshot>& schema) {
        if (n.parts.size() != 1 || n.parts[0].startsWith(u'#')) return std::nullopt;
        QString owner = QStringLiteral("dbo");
        if (schema) {
            const auto o = schema->object(n.parts[0]);
            if (!o) return std::nullopt;
            owner = o->schema;
        }
        return QuickFix{QStringLiteral("Qualify with schema (") + owner + u'.' + n.parts[0] + u')',
                        {{n.range.start, n.range.start}, quoteIfNeeded(owner) + u'.'},
                        std::nullopt,
                        false,
                        std::nullopt};
    }

    std::optional<QuickFix> alias(const TableName& n, const AliasConfig& config) const {
        if (!n.aliasable || n.parts.isEmpty()) return std::nullopt;
        // AS, or another name directly after the table, means an alias is already there.
        if (n.end + 1 < size()) {
            const qsizetype k = n.end + 1;
            const TokenKind kind = code[size_t(k)].kind;
            if (upper(k) == u"AS" || kind == TokenKind::identifier || kind == TokenKind::quotedIdentifier ||
                (kind == TokenKind::variable && !at(k).startsWith(u"@@")))
                return std::nullopt;
        }
        // The handles in use are passed lower-cased, so the set needs no case rules of its own.
        QSet<QString> used;
        for (const TableRef& t : ScopeAnalyzer::tableRefs(code, text, {}, false))
            used.insert(t.handle().toLower());
        QString base = n.parts.back();
        base.remove(u'#');
        const QString alias = TableAliasing::alias(base, config, used);
        return QuickFix{QStringLiteral("Add alias \u2018") + alias + u'\u2019',
                        {{n.range.end, n.range.end}, u' ' + alias},
                        std::nullopt,
                        false,
                        std::nullopt};
    }

    // Compares totals, not nesting: two opening and one closing parenthesis give one to insert.
    // Whole tokens are compared, so a parenthesis inside a string literal does not count.
    std::optional<QuickFix> missingParen(bool lightsBulb) const {
        qsizetype open = 0, close = 0;
        for (qsizetype i = 0; i < size(); ++i) {
            if (at(i) == u"(")
                ++open;
            else if (at(i) == u")")
                ++close;
        }
        if (open <= close) return std::nullopt;
        for (qsizetype i = size() - 1; i >= 0; --i) {
            // Steps over trailing semicolons so that SELECT (1; becomes SELECT (1); with the
            // parenthesis inside the statement.
            if (at(i) == u";") continue;
            const qsizetype end = code[size_t(i)].range.end;
            return QuickFix{QStringLiteral("Insert missing \u2018)\u2019"),
                            {{end, end}, QString(open - close, u')')},
                            std::nullopt,
                            lightsBulb,
                            std::nullopt};
        }
        return std::nullopt;
    }

    // SELECT to UPDATE or DELETE over the same FROM clause. Parts of a SELECT that limit or combine
    // its rows cannot be carried over, so such a statement gets the fix disabled with the reason.
    std::optional<QuickFix> convert(TextRange statement, bool toUpdate) const {
        if (code.empty() || upper(0) != u"SELECT") return std::nullopt;
        const QString title =
            toUpdate ? QStringLiteral("Convert to UPDATE") : QStringLiteral("Convert to DELETE");
        qsizetype depth = 0;
        qsizetype from = -1, clauseEnd = -1;
        QString lost;
        bool ordered = false;
        for (qsizetype i = 0; i < size(); ++i) {
            if (at(i) == u"(")
                ++depth;
            else if (at(i) == u")")
                --depth;
            // Words inside parentheses belong to subqueries or calls. Without this test, the FROM
            // of a subquery in the select list would be taken for the statement's own.
            if (depth != 0) continue;
            const QString w = upper(i);
            if (lost.isEmpty()) {
                if ((w == u"TOP" || w == u"DISTINCT") && from < 0)
                    lost = w;
                else if (w == u"UNION" || w == u"EXCEPT" || w == u"INTERSECT")
                    lost = w;
                else if (w == u"OFFSET" && ordered)
                    lost = QStringLiteral("ORDER BY \u2026 OFFSET");
            }
            if (w == u"ORDER") ordered = true;
            if (from < 0) {
                if (w == u"FROM")
                    from = i;
                else if (w == u"INTO")
                    return std::nullopt;
            } else if (clauseEnd < 0 &&
                       (w == u"ORDER" || w == u"GROUP" || w == u"HAVING" || w == u"UNION" || w == u"EXCEPT" ||
                        w == u"INTERSECT" || w == u"OPTION" || w == u"FOR")) {
                // The first trailing clause ends the part that is carried over. SELECT a FROM t
                // WHERE x = 1 ORDER BY a keeps FROM t WHERE x = 1.
                clauseEnd = i;
            }
        }
        if (from < 0) return std::nullopt;
        const auto tables =
            ScopeAnalyzer::tableRefs(std::span<const Token>(code).subspan(size_t(from)), text, {}, false);
        if (tables.empty()) return std::nullopt;
        // Checked after the FROM and table tests, so a SELECT that has nothing to convert gets no
        // entry at all instead of a disabled one.
        if (!lost.isEmpty())
            return QuickFix::disabled(
                title, QStringLiteral("The SELECT uses ") + lost +
                           QStringLiteral(", which the converted statement can\u2019t keep, so it "
                                          "would change other rows than the SELECT returns"));
        const QString target = quoteIfNeeded(tables.front().handle());
        const qsizetype fromStart = code[size_t(from)].range.start;
        const qsizetype fromEnd = clauseEnd >= 0 ? code[size_t(clauseEnd)].range.start : statement.end;
        QString fromText = text.mid(fromStart, fromEnd - fromStart);
        while (!fromText.isEmpty() && (fromText.back() == u';' || fromText.back().isSpace()))
            fromText.chop(1);
        // The semicolon is trimmed from the FROM text, or lies beyond a clause that was cut off,
        // so it is added back once here.
        const QString terminator = at(size() - 1) == u";" ? QStringLiteral(";") : QString();
        const QString replacement = toUpdate
                                        ? QStringLiteral("UPDATE ") + target +
                                              QStringLiteral("\nSET column = value\n") + fromText + terminator
                                        : QStringLiteral("DELETE ") + target + u'\n' + fromText + terminator;
        return QuickFix{title, {statement, replacement}, std::nullopt, false, std::nullopt};
    }
};

// Keeps a stack of the endings still owed in the batch around the caret. BEGIN TRY BEGIN SELECT 1
// leaves END TRY and END on it, and both are inserted after the last code token.
std::optional<QuickFix> missingEnd(const std::vector<Token>& tokens, const QString& text, qsizetype caret,
                                   bool lightsBulb) {
    const std::vector<Batch> batches = StatementSplitter::batches(tokens, text);
    const auto batch = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) {
        return b.range.start <= caret && caret <= b.range.end;
    });
    if (batch == batches.end()) return std::nullopt;
    const std::vector<Token> code = codeIn(tokens, batch->range);
    QStringList stack;
    for (size_t i = 0; i < code.size(); ++i) {
        const QString word = code[i].upper(text);
        const QString next = i + 1 < code.size() ? code[i + 1].upper(text) : QString();
        if (word == u"BEGIN") {
            // These forms of BEGIN open no block and have no END of their own.
            if (next == u"TRAN" || next == u"TRANSACTION" || next == u"DISTRIBUTED" || next == u"DIALOG" ||
                next == u"CONVERSATION")
                continue;
            stack << (next == u"TRY"     ? QStringLiteral("END TRY")
                      : next == u"CATCH" ? QStringLiteral("END CATCH")
                                         : QStringLiteral("END"));
        } else if (word == u"CASE") {
            // CASE also closes with END; if it were not pushed, that END would remove the entry of
            // the surrounding BEGIN.
            stack << QStringLiteral("END");
        } else if (word == u"END" && next != u"CONVERSATION") {
            // An END takes off the top entry whatever its kind, and a surplus one is ignored.
            if (!stack.isEmpty()) stack.removeLast();
        }
    }
    if (stack.isEmpty() || code.empty()) return std::nullopt;
    QString insert;
    // Innermost first, so the inserted lines read END and then END TRY.
    for (qsizetype i = stack.size() - 1; i >= 0; --i)
        insert += u'\n' + stack[i];
    const qsizetype end = code.back().range.end;
    return QuickFix{
        QStringLiteral("Insert missing END"), {{end, end}, insert}, std::nullopt, lightsBulb, std::nullopt};
}

std::optional<QuickFix> wrap(const QString& text, TextRange range) {
    if (range.start < 0 || range.end > text.size() || range.isEmpty()) return std::nullopt;
    QString body = text.mid(range.start, range.length());
    while (!body.isEmpty() && Unicode::isWhitespaceOrLineBreak(body.back().unicode()))
        body.chop(1);
    if (body.isEmpty()) return std::nullopt;
    // Measured before a semicolon is added, because the replaced range must match the original
    // text. Trailing blanks stay outside it and survive the edit.
    const qsizetype bodyLength = body.size();
    qsizetype lineStart = range.start;
    while (lineStart > 0 && text[lineStart - 1] != u'\n')
        --lineStart;
    // The text before the range on its line is reused as indentation when it is only spaces and
    // tabs; after other code on the same line, no indentation is used.
    QString indent = text.mid(lineStart, range.start - lineStart);
    if (std::any_of(indent.begin(), indent.end(), [](QChar c) { return c != u' ' && c != u'\t'; }))
        indent.clear();
    if (!body.endsWith(u';')) body += u';';
    const QString four = QStringLiteral("    ");
    QStringList lines = body.split(u'\n');
    // The first line's indentation lies outside the range, so it must be added here; later lines
    // bring their own and need just four more. At an indent of 4, both a first line and a second
    // line already at 4 end up at 8. Empty lines stay empty.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) lines[i] = (i == 0 ? indent + four : four) + lines[i];
    QStringList out{QStringLiteral("BEGIN TRY"), indent + four + QStringLiteral("BEGIN TRANSACTION;")};
    out << lines;
    // The count is tested because the body may have ended the transaction already, and a rollback
    // with none open raises its own error. THROW passes the caught error on and needs the
    // statement before it to end in a semicolon.
    out << indent + four + QStringLiteral("COMMIT TRANSACTION;") << indent + QStringLiteral("END TRY")
        << indent + QStringLiteral("BEGIN CATCH")
        << indent + four + QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;")
        << indent + four + QStringLiteral("THROW;") << indent + QStringLiteral("END CATCH");
    return QuickFix{QuickFixes::wrapTitle(),
                    {{range.start, range.start + bodyLength}, out.join(u'\n')},
                    std::nullopt,
                    false,
                    std::nullopt};
}

} // namespace

QString QuickFixes::wrapTitle() {
    return QStringLiteral("Wrap in TRY/CATCH with a transaction");
}

std::vector<QuickFix> QuickFixes::available(const QString& text, qsizetype caret,
                                            std::optional<TextRange> selection,
                                            const std::optional<SchemaSnapshot>& schema,
                                            const std::vector<SQLDiagnostic>& diagnostics,
                                            const AliasConfig& aliases) {
    const std::vector<Token> tokens = Lexer::tokenize(text);
    std::vector<const SQLDiagnostic*> atCaret;
    for (const SQLDiagnostic& d : diagnostics)
        if (d.range.start <= caret && caret <= d.range.end) atCaret.push_back(&d);
    // Passed to the spelling, parenthesis and END fixes, which therefore light the bulb only when
    // a diagnostic touches the caret.
    const bool bulb = !atCaret.empty();
    Fixes fixes;
    if (const auto found = StatementSplitter::statement(caret, text, tokens)) {
        const StatementCode s(text, codeIn(tokens, found->range));
        fixes.offer(s.expandStar(caret, schema));
        if (const auto name = s.tableName(caret)) {
            if (!s.isLocal(*name)) fixes.offer(StatementCode::misspelled(*name, schema, bulb));
            fixes.offer(StatementCode::qualify(*name, schema));
            fixes.offer(s.alias(*name, aliases));
        }
        fixes.offer(s.missingParen(bulb));
        // A non-empty selection is wrapped in place of the statement.
        fixes.offer(wrap(text, selection && !selection->isEmpty() ? *selection : found->range));
        fixes.offer(s.convert(found->range, true));
        fixes.offer(s.convert(found->range, false));
    }
    // Outside the block above because it works on the batch and needs no statement at the caret.
    fixes.offer(missingEnd(tokens, text, caret, bulb));
    for (QuickFix& f : DeclareVariableFix::fixes(text, caret, tokens, schema))
        fixes.offer(std::move(f));
    for (const SQLDiagnostic* d : atCaret) {
        if (!d->suggestion) continue;
        QStringList parts;
        // Ready-made parts are used as they are, since a dot inside a name would be ambiguous in
        // the joined text. Otherwise the suggestion is split and unquoted, then each part is
        // quoted again only where needed.
        if (d->suggestionParts) {
            parts = *d->suggestionParts;
        } else {
            for (const QString& p : SchemaSnapshot::splitName(*d->suggestion))
                parts << unquotePart(p);
        }
        QStringList quoted;
        for (const QString& p : parts)
            quoted << quoteIfNeeded(p);
        fixes.offer(QuickFix{QStringLiteral("Change to ") + *d->suggestion,
                             {d->range, quoted.join(u'.')},
                             std::nullopt,
                             true,
                             std::nullopt});
    }
    // The move is explicit because returning a member of a local object would otherwise copy the
    // list.
    return std::move(fixes.list);
}

} // namespace orvek
