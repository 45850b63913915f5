// OV006 to OV010 and the table-reference scan.
#include "SQLKit/Analysis/OrvekRules.h"

#include "SQLKit/Analysis/RuleHelpers.h"
#include "SQLKit/Analysis/SSDTRules.h"
#include "SQLKit/Analysis/WordSet.h"
#include "SQLKit/Lexing/Keywords.h"
#include "TextKit/SQLQuote.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using namespace RuleHelpers;

namespace {

// The spaces and tabs that begin the line holding `offset`.
QString leadingBlanks(const AnalysisContext& c, qsizetype offset) {
    // The index is checked before it is used; a line number past the end of the table falls back
    // to offset 0, the start of the text.
    const auto& starts = c.lineStarts();
    const qsizetype line = c.line(offset);
    const qsizetype from = line < qsizetype(starts.size()) ? starts[size_t(line)] : 0;
    const QString& text = c.text();
    qsizetype to = from;
    // The run stops at the first other character, line breaks included, so a line holding
    // "\t\tBEGIN" gives two tabs and an empty line gives an empty string.
    while (to < text.size() && (text[to] == u' ' || text[to] == u'\t'))
        ++to;
    return text.mid(from, to - from);
}

// Decides whether detectOV007 may insert a schema name as it stands. The first character must be
// an ASCII letter, an underscore or #; later ones may also be digits, @ or $. So "dbo" passes,
// while "my schema" fails at the space and "2024x" at its first digit. Letters outside ASCII fail
// too, which just means the name gets quoted.
bool isPlainSchemaName(const QString& s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s[i].unicode();
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
        const bool digit = ch >= u'0' && ch <= u'9';
        if (i == 0 ? !(letter || ch == u'#') : !(letter || digit || ch == u'@' || ch == u'$' || ch == u'#'))
            return false;
    }
    // Keywords are compared in upper case, and contextual ones are refused along with reserved
    // ones, so a schema called "order" is written quoted.
    const QString upper = s.toUpper();
    return !Keywords::reserved().contains(upper) && !Keywords::contextual().contains(upper);
}

} // namespace

// Builds the one-edit fix for detectOV006. `a` is the index of the AS token and `bodyEnd` the
// index just past the batch's last token. The new statement goes right after AS, or after BEGIN
// when the body is wrapped in a block, and the layout depends on where the next token stands.
AnalysisFix OrvekRules::nocountFix(const AnalysisContext& c, qsizetype a, qsizetype bodyEnd) {
    // BEGIN followed by one of these words opens a transaction or a TRY, not a plain block. The
    // anchor then stays on AS, so the new statement comes before it.
    static const QSet<QString> notBlocks = wordSet({"TRAN", "TRANSACTION", "TRY", "DISTRIBUTED"});
    qsizetype anchor = a;
    if (c.isWord(a + 1, u"BEGIN") && !notBlocks.contains(c.upAt(a + 2))) anchor = a + 1;
    const TextRange anchorRange = c.rangeAt(anchor);
    QString indent = leadingBlanks(c, anchorRange.start);
    const qsizetype next = anchor + 1;
    const bool hasNext = next < bodyEnd && c.inCode(next);
    const QString statement = u"SET NOCOUNT ON;"_s;
    // When the body starts on a later line, the edit is a pure insertion at the anchor's end and
    // reuses the line break that is already there. "AS\n    SELECT 1" becomes "AS\n    SET NOCOUNT
    // ON;\n    SELECT 1", with the indent copied from the SELECT line.
    if (hasNext && c.line(c.rangeAt(next).start) > c.line(anchorRange.end)) {
        // A next token of END means the block is empty. END's own indent is that of the block, not
        // of its body, so four spaces are added to the anchor line's indent instead.
        const QString body =
            c.isWord(next, u"END") ? indent + u"    "_s : leadingBlanks(c, c.rangeAt(next).start);
        return fix(u"Insert SET NOCOUNT ON"_s, {anchorRange.end, anchorRange.end},
                   u"\n"_s + body + statement);
    }
    // Statements inside BEGIN sit one level deeper than the line BEGIN is on.
    if (anchor != a) indent += u"    "_s;
    // The next token shares the anchor's line, so the gap between them is replaced and that token
    // moves to a line of its own: "AS SELECT 1" becomes three lines, AS, the new statement and
    // SELECT 1.
    if (hasNext)
        return fix(u"Insert SET NOCOUNT ON"_s, {anchorRange.end, c.rangeAt(next).start},
                   u"\n"_s + indent + statement + u"\n"_s + indent);
    return fix(u"Insert SET NOCOUNT ON"_s, {anchorRange.end, anchorRange.end}, u"\n"_s + indent + statement);
}

// Reports procedures whose body lacks SET NOCOUNT ON. The unit has to end with the AS token; the
// body is then taken as the tokens from the unit's end to the end of its batch, not as part of the
// unit itself.
std::vector<AnalysisFinding> OrvekRules::detectOV006(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const auto created = c.createdObject(u, true);
        if (!created || created->kind != "PROC"_L1) continue;
        const qsizetype a = u.code.end - 1;
        if (!c.isWord(a, u"AS")) continue;
        const qsizetype bodyEnd = c.batchCode()[size_t(u.batch)].end;
        // The three words must follow one another, but may stand at any depth of the body. SET
        // NOCOUNT OFF doesn't count.
        bool has = false;
        for (qsizetype k = u.code.end; k < bodyEnd && !has; ++k)
            has = c.isWord(k, u"SET") && c.isWord(k + 1, u"NOCOUNT") && c.isWord(k + 2, u"ON");
        if (has) continue;
        // `name.end` is exclusive, so the token before it is the last part of the name: for
        // dbo.GetOrders the mark covers GetOrders alone.
        out.push_back(finding(c.rangeAt(created->name.end - 1),
                              u"'"_s + created->name.parts.back() + u"' doesn't SET NOCOUNT ON"_s,
                              nocountFix(c, a, bodyEnd)));
    }
    return out;
}

// Collects the table names a unit refers to, with their aliases, in one pass over its tokens. At
// each token `follows` says whether a table may come next; the code below the branches then reads
// the name, an optional parenthesis and the alias. The loop goes on from the next token rather
// than past the name.
std::vector<OrvekRules::NamedRef> OrvekRules::tableRefs(const AnalysisContext& c, const AnalysisUnit& unit) {
    static const QSet<QString> triggerWords = wordSet({"FOR", "AFTER", "OF", "ON", "INSTEAD"});
    std::vector<NamedRef> out;
    const qsizetype lo = std::max<qsizetype>(unit.code.start, 0);
    const qsizetype hi = std::min(unit.code.end, c.count());
    bool fromOpen = false;
    qsizetype fromDepth = 0;
    for (qsizetype k = lo; k < hi; ++k) {
        const QString K = c.kind(k) == TokenKind::keyword ? c.upAt(k) : QString();
        // A comma introduces another table while a FROM list is open, and at that FROM's depth. In
        // "FROM a, f(1, 2)" the first comma qualifies; the second is one level deeper and doesn't.
        const bool commaContinues = c.isPunct(k, u",") && fromOpen && c.depthAt(k) == fromDepth;
        bool follows = false;
        if (K == "FROM"_L1) {
            // A FROM inside parentheses that don't begin with SELECT or WITH is part of a
            // function's syntax, as in TRIM('.' FROM name), and what follows it is no table. The
            // FROM of a FETCH is passed over as well, since it names a cursor.
            const auto open = c.enclosingOpen(k);
            if (c.isFetchFrom(k)) {
            } else if (open && !c.isWord(*open + 1, u"SELECT") && !c.isWord(*open + 1, u"WITH")) {
            } else {
                fromOpen = true;
                fromDepth = c.depthAt(k);
                follows = true;
            }
        } else if (K == "JOIN"_L1 || K == "APPLY"_L1 || K == "USING"_L1) {
            follows = true;
        } else if (K == "UPDATE"_L1 || K == "DELETE"_L1 || K == "MERGE"_L1) {
            // These words also appear where no table follows: in trigger events (AFTER UPDATE, or
            // a later one after a comma), in ON DELETE CASCADE, in UPDATE STATISTICS and in the
            // UPDATE(column) test of a trigger.
            follows = !triggerWords.contains(c.upAt(k - 1)) && !c.isPunct(k - 1, u",") &&
                      !c.isWord(k + 1, u"STATISTICS") && !c.isPunct(k + 1, u"(");
        } else if (K == "INTO"_L1) {
            // The INTO of SELECT … INTO is recognised by the clause of the token before it. The
            // INTO of a FETCH names variables and has to stay out.
            follows = c.upAt(k - 1) == "INSERT"_L1 || c.upAt(k - 1) == "MERGE"_L1 ||
                      c.clauseAt(k - 1) == "SELECT"_L1;
        } else {
            // `K` is empty for tokens that aren't keywords, so commas reach this branch. An ending
            // keyword closes the list at the FROM's own depth; a WHERE inside a nested subquery
            // leaves it open.
            if (fromOpen && c.depthAt(k) == fromDepth && SSDTRules::fromEnders().contains(K))
                fromOpen = false;
            follows = commaContinues;
        }
        if (!follows) continue;

        qsizetype n = k + 1;
        // Steps over a row limit between the verb and its target. In "UPDATE TOP (5) t" the
        // closing parenthesis is at k + 4, so `n` becomes k + 5, the table.
        if (c.isWord(n, u"TOP")) {
            if (c.isPunct(k + 2, u"(")) {
                const qsizetype p = c.partnerAt(k + 2);
                n = p > k + 1 ? p + 1 : k + 3;
            } else {
                n = k + 3;
            }
        }
        // MERGE INTO and DELETE FROM are left to the INTO or FROM token, which the loop reaches
        // next. Reading the name here as well would list the table twice.
        if (c.isWord(n, u"INTO")) continue;
        if (K == "DELETE"_L1 && c.isWord(n, u"FROM")) continue;
        const auto name = c.dottedName(n, hi);
        if (!name) continue;
        qsizetype e = name->end;
        bool isCall = false;
        // A name followed by a parenthesis is marked as a call, and the alias is looked for after
        // the closing one: in "f(1) AS x", `e` moves from the parenthesis to AS.
        if (c.isPunct(e, u"(")) {
            isCall = true;
            if (c.partnerAt(e) > e) e = c.partnerAt(e) + 1;
        }
        std::optional<QString> alias;
        const TokenKind after = c.kind(e + 1);
        // After AS a contextual keyword is accepted as an alias. Without AS just identifiers are,
        // so a keyword that begins the next clause isn't taken for one.
        if (c.isWord(e, u"AS") &&
            (after == TokenKind::identifier || after == TokenKind::quotedIdentifier ||
             (after == TokenKind::keyword && Keywords::contextual().contains(c.upAt(e + 1))))) {
            // Aliases are kept unquoted and in lower case, the form detectOV007 compares against.
            alias = SchemaSnapshot::unquote(c.tokenText(e + 1)).toLower();
        } else if (e < hi &&
                   (c.kind(e) == TokenKind::identifier || c.kind(e) == TokenKind::quotedIdentifier)) {
            alias = SchemaSnapshot::unquote(c.tokenText(e)).toLower();
        }
        out.push_back({name->parts, name->range, alias, isCall});
    }
    return out;
}

// Reports one-part table names and offers to put the schema in front.
std::vector<AnalysisFinding> OrvekRules::detectOV007(const AnalysisContext& c) {
    // RESTORE and BACKUP name devices after FROM and TO (FROM DISK = ...), never tables.
    static const QSet<QString> skipped =
        wordSet({"GRANT", "REVOKE", "DENY", "CREATE", "ALTER", "DROP", "RESTORE", "BACKUP"});
    std::vector<AnalysisFinding> out;
    const auto& schema = c.schema();
    for (const AnalysisUnit& u : c.units()) {
        if (skipped.contains(c.upAt(u.code.start))) continue;
        const auto refs = tableRefs(c, u);
        // Aliases are gathered from the whole unit before any name is judged, because a use can
        // precede its definition: in "UPDATE o SET … FROM Orders o" the first o is the alias.
        QSet<QString> aliases;
        for (const NamedRef& r : refs)
            if (r.alias) aliases.insert(*r.alias);
        for (const NamedRef& r : refs) {
            if (r.parts.size() != 1) continue;
            const QString& name = r.parts.front();
            const QString lower = name.toLower();
            // Names that take no schema: temporary tables, table variables, common table
            // expressions of the same batch, aliases, calls and a trigger's inserted and deleted
            // tables.
            if (name.startsWith(u'#') || name.startsWith(u'@') ||
                c.cteNames()[size_t(u.batch)].contains(lower) || aliases.contains(lower) || r.isCall ||
                lower == "inserted"_L1 || lower == "deleted"_L1)
                continue;
            QString owner = u"dbo"_s;
            // With a schema snapshot the suggested owner is that of the object found, or the
            // default schema if the name is unknown. Without one it stays dbo.
            if (schema) {
                const auto object = schema->object(name);
                owner = object ? object->schema : schema->defaultSchema;
            }
            // The inserted text is quoted when needed, while the message and the fix title show
            // the bare owner. The edit range is empty, so the table name keeps its own spelling
            // and quotes.
            const QString written = isPlainSchemaName(owner) ? owner : SQLQuote::identifier(owner);
            out.push_back(finding(r.range,
                                  u"'"_s + name + u"' has no schema; write "_s + owner + u"."_s + name,
                                  fix(u"Qualify with schema ("_s + owner + u"."_s + name + u")"_s,
                                      {r.range.start, r.range.start}, written + u"."_s)));
        }
    }
    return out;
}

std::vector<AnalysisFinding> OrvekRules::detectOV008(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        if (c.kind(i) != TokenKind::identifier) continue;
        const QString& w = c.upAt(i);
        if (w != "VARCHAR"_L1 && w != "NVARCHAR"_L1 && w != "CHAR"_L1 && w != "VARBINARY"_L1) continue;
        if (c.isPunct(i + 1, u"(")) continue;
        // No type position means the word isn't used as a type here. Column definitions are left
        // out of this rule.
        const auto p = c.typePosition(i);
        if (!p || *p == TypePosition::column) continue;
        const QString t = c.tokenText(i).toString();
        // SQL Server's default length depends on the place: 1 in a declaration or parameter, 30 in
        // CAST and CONVERT.
        if (*p == TypePosition::declaration || *p == TypePosition::parameter)
            out.push_back(finding(c.rangeAt(i), t + u" with no length is "_s + t +
                                                    u"(1): longer values are silently cut to 1 character"_s));
        else
            out.push_back(
                finding(c.rangeAt(i), t + u" with no length is "_s + t +
                                          u"(30) here: longer values are silently cut to 30 characters"_s));
    }
    return out;
}

// Reports a SELECT with TOP that has no ORDER BY at its own level, by scanning on from the TOP
// expression.
std::vector<AnalysisFinding> OrvekRules::detectOV009(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        if (!c.isKeyword(i, u"SELECT")) continue;
        const qsizetype t0 = c.isWord(i + 1, u"DISTINCT") || c.isWord(i + 1, u"ALL") ? i + 2 : i + 1;
        if (!c.isWord(t0, u"TOP")) continue;
        // EXISTS just tests whether a row comes back, so the choice of row doesn't matter.
        if (c.isPunct(i - 1, u"(") && c.isWord(i - 2, u"EXISTS")) continue;
        // `end` is the last token of the limit: the number in "TOP 10", the closing parenthesis in
        // "TOP (10)". The std::min below keeps the span inside the tokens when TOP is the last
        // one.
        qsizetype end = t0 + 1;
        if (c.isPunct(t0 + 1, u"(") && c.partnerAt(t0 + 1) > t0 + 1) end = c.partnerAt(t0 + 1);
        const qsizetype d = c.depthAt(i);
        const auto unit = c.unitOfCode(i);
        const qsizetype stop = unit ? unit->code.end : c.count();
        bool ordered = false;
        for (qsizetype j = end + 1; j < stop && !ordered; ++j) {
            // A smaller depth means the subquery holding this SELECT has closed, so an ORDER BY
            // further on belongs to an outer query.
            if (c.depthAt(j) < d) break;
            // The depth must be equal, so the ORDER BY in "ROW_NUMBER() OVER (ORDER BY b)" doesn't
            // count as ordering the query.
            ordered = c.depthAt(j) == d && c.isWord(j, u"ORDER") && c.isWord(j + 1, u"BY");
        }
        if (ordered) continue;
        out.push_back(finding(c.span(t0, std::min(end, c.count() - 1)),
                              u"TOP without ORDER BY returns arbitrary rows"_s));
    }
    return out;
}

// Reports numbers used as sort items. It walks the list after ORDER BY and looks at the first
// token of an item.
std::vector<AnalysisFinding> OrvekRules::detectOV010(const AnalysisContext& c) {
    static const QSet<QString> enders = wordSet({"OFFSET", "OPTION", "FOR", "UNION", "EXCEPT", "INTERSECT"});
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i + 2 < c.count(); ++i) {
        if (!c.isWord(i, u"ORDER") || !c.isWord(i + 1, u"BY")) continue;
        const qsizetype d = c.depthAt(i);
        const auto unit = c.unitOfCode(i);
        const qsizetype end = unit ? unit->code.end : c.count();
        // The list ends where the enclosing parenthesis closes, or at its own depth on a semicolon
        // or one of the ending keywords. Deeper tokens, such as a subquery's UNION, don't end it.
        auto endsList = [&](qsizetype j) {
            return c.depthAt(j) < d ||
                   (c.depthAt(j) == d &&
                    ((c.kind(j) == TokenKind::keyword && enders.contains(c.upAt(j))) || c.isPunct(j, u";")));
        };
        qsizetype j = i + 2;
        bool itemStart = true;
        while (j < end) {
            if (endsList(j)) break;
            // Commas inside function arguments are deeper and don't start a new item. Several
            // commas in a row count as one separator, and `j` stays on the next token for the
            // following turn.
            if (c.depthAt(j) == d && c.isPunct(j, u",")) {
                ++j;
                while (j < end && c.isPunct(j, u","))
                    ++j;
                if (j >= end || endsList(j)) break;
                itemStart = true;
                continue;
            }
            // A number followed by an operator begins an expression, not a position. In "ORDER BY
            // a, 2 DESC" the 2 is reported; in "ORDER BY a + 1" the 1 isn't, as it doesn't begin
            // the item.
            if (itemStart && c.kind(j) == TokenKind::number && c.kind(j + 1) != TokenKind::operatorSymbol &&
                !c.isPunct(j + 1, u"("))
                out.push_back(finding(c.rangeAt(j), u"ORDER BY "_s + c.tokenText(j).toString() +
                                                        u" sorts by column position; use the column name"_s));
            itemStart = false;
            ++j;
        }
    }
    return out;
}

} // namespace orvek
