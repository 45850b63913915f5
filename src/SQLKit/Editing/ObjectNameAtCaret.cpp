/*
 * Turns a caret offset into the dotted name around it and, on request, into the database object
 * that name means. A chain of names and dots is grown from the token at the caret and its parts
 * are unquoted. Chains of one or two parts are then checked against the tables in scope, so an
 * alias leads to its table and a qualified column to table plus column. What the scope does not
 * explain is read as an object name.
 */
#include "SQLKit/Editing/ObjectNameAtCaret.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "TextKit/SQLQuote.h"

#include <QStringList>

namespace orvek {

namespace {

// A part left out between two dots stays in the list as an empty string.
struct Chain {
    QStringList parts;
    qsizetype caretPart = 0;
    TextRange range;
};

std::optional<Chain> chain(const std::vector<Token>& tokens, QStringView text, qsizetype offset) {
    const qsizetype n = qsizetype(tokens.size());
    auto isDot = [&](qsizetype i) {
        return tokens[size_t(i)].kind == TokenKind::punctuation && tokens[size_t(i)].text(text) == u".";
    };
    auto isName = [&](qsizetype i) {
        const TokenKind k = tokens[size_t(i)].kind;
        return k == TokenKind::identifier || k == TokenKind::quotedIdentifier;
    };
    auto isKeyword = [&](qsizetype i) { return tokens[size_t(i)].kind == TokenKind::keyword; };
    // A keyword counts as a name only beside a dot, as User in dbo.User; a lone SELECT does not.
    auto isPart = [&](qsizetype i) {
        if (isName(i)) return true;
        if (!isKeyword(i)) return false;
        return (i > 0 && isDot(i - 1)) || (i + 1 < n && isDot(i + 1));
    };

    // `a` is the non-blank token over the offset, `e` the token ending at it. Between Orders and a
    // following comma, `a` is the comma and `e` is Orders, and the name is preferred.
    qsizetype a = -1, e = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const Token& t = tokens[size_t(i)];
        if (a < 0 && t.range.start <= offset && offset < t.range.end && t.kind != TokenKind::whitespace &&
            t.kind != TokenKind::newline)
            a = i;
        if (t.range.end == offset) e = i;
    }
    if (a < 0 && e < 0) return std::nullopt;
    qsizetype anchor;
    if (a >= 0 && (isName(a) || isKeyword(a) || isDot(a) || e < 0))
        anchor = a;
    else if (e >= 0 && (isName(e) || isKeyword(e)))
        anchor = e;
    else
        anchor = a >= 0 ? a : e;

    // On a dot the part before it is meant. In db..Orders that can be the other dot, which is
    // still accepted as a starting point.
    if (isDot(anchor)) {
        if (anchor == 0) return std::nullopt;
        anchor -= 1;
    }
    const bool anchorIsDot = isDot(anchor);
    if (!anchorIsDot && !isPart(anchor)) return std::nullopt;
    qsizetype first = anchor, last = anchor;
    // A name or keyword joins only across a dot, so a word separated by a blank stays out of the
    // chain.
    while (first > 0) {
        const qsizetype p = first - 1;
        if (isDot(p) || ((isName(p) || isKeyword(p)) && isDot(first)))
            first = p;
        else
            break;
    }
    while (last + 1 < n) {
        const qsizetype q = last + 1;
        if (isDot(q) || ((isName(q) || isKeyword(q)) && isDot(last)))
            last = q;
        else
            break;
    }
    // Dots at the ends are dropped, so an unfinished "dbo." gives dbo.
    while (first <= last && isDot(first))
        ++first;
    while (last >= first && isDot(last))
        --last;
    if (first > last) return std::nullopt;
    Chain c;
    c.parts << QString();
    for (qsizetype i = first; i <= last; ++i) {
        if (isDot(i)) {
            c.parts << QString();
        } else {
            c.parts.back() = SchemaSnapshot::unquote(tokens[size_t(i)].text(text));
            if (i == anchor) c.caretPart = c.parts.size() - 1;
        }
    }
    c.range = {tokens[size_t(first)].range.start, tokens[size_t(last)].range.end};
    return c;
}

// Reads the parts from the end: db, an empty part and Orders, with dbo as the default schema, give
// dbo.Orders in db. Parts before the last three are ignored.
std::optional<ObjectReference> reference(const QStringList& p, const QString& defaultSchema) {
    const qsizetype n = p.size();
    if (n == 0 || p.back().isEmpty()) return std::nullopt;
    ObjectReference r;
    r.name = p.back();
    r.schema = n >= 2 && !p[n - 2].isEmpty() ? p[n - 2] : defaultSchema;
    if (n >= 3 && !p[n - 3].isEmpty()) r.database = p[n - 3];
    return r;
}

} // namespace

QString ObjectReference::quotedName() const {
    return SQLQuote::identifier(schema) + u'.' + SQLQuote::identifier(name);
}

size_t qHash(const ObjectReference& r, size_t seed) {
    // Presence is hashed along with the value, so an absent column and an empty one feed in
    // different values.
    return qHashMulti(seed, r.database.has_value(), r.database.value_or(QString()), r.schema, r.name,
                      r.column.has_value(), r.column.value_or(QString()));
}

std::optional<QString> ObjectNameAtCaret::identifier(const QString& text, qsizetype offset) {
    const auto c = chain(Lexer::tokenize(text), text, offset);
    if (!c) return std::nullopt;
    return text.mid(c->range.start, c->range.length());
}

std::optional<ObjectReference> ObjectNameAtCaret::resolve(const QString& text, qsizetype offset,
                                                          const QString& defaultSchema) {
    const auto c = chain(Lexer::tokenize(text), text, offset);
    if (!c) return std::nullopt;
    // Three or more parts are read as a full object name, without looking at the scope.
    if (c->parts.size() >= 3) return reference(c->parts, defaultSchema);
    const AnalysisResult analysis = ScopeAnalyzer::analyze(text, c->range.start);
    for (const TableRef& t : analysis.scope) {
        if (t.handle().compare(c->parts[0], Qt::CaseInsensitive) != 0) continue;
        QStringList tableParts;
        for (const QString& p : SchemaSnapshot::splitName(t.name))
            tableParts << SchemaSnapshot::unquote(p);
        // A chain spelled like the table's own name is that name and not an alias or column, so it
        // is left to the plain reading below.
        bool same = tableParts.size() == c->parts.size();
        for (qsizetype i = 0; same && i < tableParts.size(); ++i)
            same = tableParts[i].compare(c->parts[i], Qt::CaseInsensitive) == 0;
        if (same) break;
        // A CTE or derived table has no database object behind it.
        if (t.isCTE || t.derivedColumns) return std::nullopt;
        auto r = reference(tableParts, defaultSchema);
        // The column is set only with the caret on it: in o.Id, a caret on o gives just the table.
        if (r && c->parts.size() == 2 && c->caretPart == 1) r->column = c->parts[1];
        return r;
    }
    // A CTE referred to by its own name leaves the loop above through `same`, so it has to be
    // ruled out here.
    if (c->parts.size() == 1)
        for (const TableRef& cte : analysis.ctes)
            if (cte.name.compare(c->parts[0], Qt::CaseInsensitive) == 0) return std::nullopt;
    return reference(c->parts, defaultSchema);
}

} // namespace orvek
