/*
 * Finds the uses of a table alias or variable within one batch and rebuilds the text with a new
 * name. The search goes by token, so strings and comments are left alone. Variables match on name
 * alone; an alias must first be seen as a definition in a table reference, and then each token of
 * that name is judged by its neighbours and the roles collected for it. Renaming runs this search
 * first and relies on its ranges being in text order.
 */
#include "SQLKit/Editing/LocalRename.h"

#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Editing/Occurrences.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/Regex.h"
#include "TextKit/Unicode.h"

#include <QSet>

namespace orvek {

namespace {

// Quotes are taken off a quoted identifier and case is folded, so [Ord] and ord compare equal.
QString comparison(const Token& t, QStringView text) {
    return (t.kind == TokenKind::quotedIdentifier ? SchemaSnapshot::unquote(t.text(text))
                                                  : t.text(text).toString())
        .toLower();
}

} // namespace

std::optional<LocalRename::Target> LocalRename::target(const QString& text, qsizetype caret) {
    const std::vector<Token> tokens = Lexer::tokenize(text);
    const auto name = Occurrences::nameToken(caret, tokens, text);
    if (!name) return std::nullopt;
    std::optional<BatchSpan> batch;
    // The last batch that starts at or before the name wins, so the spans must come in text order.
    for (const BatchSpan& b : StatementSplitter::batchSpans(tokens, text))
        if (b.batch.range.start <= name->range.start) batch = b;
    if (!batch) return std::nullopt;
    // The batch's own tokens are its span: no walk over the whole list per batch or statement.
    std::vector<Token> code;
    for (qsizetype i = batch->tokens.start; i < batch->tokens.end; ++i)
        if (!tokens[size_t(i)].isTrivia()) code.push_back(tokens[size_t(i)]);
    const QString key = comparison(*name, text);

    // A variable needs no definition: every variable token of the batch with the same name, in
    // whatever case, is an occurrence.
    if (name->kind == TokenKind::variable) {
        Target target{name->text(text).toString(), Kind::variable, {}};
        for (const Token& t : code)
            if (t.kind == TokenKind::variable && t.text(text).toString().toLower() == key)
                target.ranges.push_back(t.range);
        return target;
    }

    // Start offsets by role, gathered over all statements of the batch: tokens that define the
    // alias, parts of table names, and one-part names standing where a table would. An alias
    // defined in two statements is therefore renamed in both.
    QSet<qsizetype> definitions, nameParts, bareTables;
    auto matches = [&](const Token& t) {
        return (t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier) &&
               comparison(t, text) == key;
    };
    // Statements and code tokens are both in text order: one walk hands each statement its tokens.
    size_t next = 0;
    for (const Statement& s : StatementSplitter::statements(tokens, text, batch->batch)) {
        while (next < code.size() && code[next].range.start < s.range.start)
            ++next;
        std::vector<Token> st;
        for (; next < code.size() && s.range.contains(code[next].range.start); ++next)
            st.push_back(code[next]);
        const auto ctes = ScopeAnalyzer::parseCTEs(st, text);
        // The indexes handed to the callback count within `st`, not within `code` or `tokens`.
        ScopeAnalyzer::tableRefs(
            st, text, ctes, false,
            [&](std::optional<TokenIndexRange> nameRange, std::optional<qsizetype> alias) {
                if (alias && matches(st[size_t(*alias)])) definitions.insert(st[size_t(*alias)].range.start);
                if (!nameRange) return;
                for (qsizetype i = nameRange->first; i <= nameRange->last; ++i)
                    nameParts.insert(st[size_t(i)].range.start);
                // A one-part name with no alias of its own may be the alias itself, used as a
                // table.
                if (!alias && nameRange->first == nameRange->last && matches(st[size_t(nameRange->first)]))
                    bareTables.insert(st[size_t(nameRange->first)].range.start);
            });
        // In DELETE o FROM Orders o the first o is a use of the alias; in DELETE o.Items the dot
        // shows that it is part of a longer name.
        for (size_t i = 1; i < st.size(); ++i) {
            if (st[i - 1].upper(text) != u"DELETE") continue;
            const Token& t = st[i];
            QString n;
            if (t.kind == TokenKind::identifier)
                n = t.text(text).toString();
            else if (t.kind == TokenKind::quotedIdentifier)
                n = SchemaSnapshot::unquote(t.text(text));
            else if (t.kind == TokenKind::variable && !t.text(text).startsWith(u"@@"))
                n = t.text(text).toString();
            else
                continue;
            const bool qualified = i + 1 < st.size() && st[i + 1].text(text) == u".";
            if (n.toLower() == key && !qualified) bareTables.insert(t.range.start);
        }
    }
    // A name that no table reference defines as an alias is not renamed.
    if (definitions.isEmpty()) return std::nullopt;
    Target target{SchemaSnapshot::unquote(name->text(text)), Kind::alias, {}};
    for (size_t i = 0; i < code.size(); ++i) {
        const Token& t = code[i];
        if (!matches(t)) continue;
        // After a dot the name belongs to what stands before it, as the second o in o.o.
        if (i > 0 && code[i - 1].text(text) == u".") continue;
        // Before a dot it is the alias, as in o.Id, unless it is part of a table name, as the
        // schema in JOIN o.Items i.
        const bool qualifies = i + 1 < code.size() && code[i + 1].text(text) == u".";
        if (definitions.contains(t.range.start) || (qualifies && !nameParts.contains(t.range.start)) ||
            bareTables.contains(t.range.start))
            target.ranges.push_back(t.range);
    }
    // The token at the caret must itself be an occurrence: a column that merely shares the alias's
    // name gives no target.
    if (std::find(target.ranges.begin(), target.ranges.end(), name->range) == target.ranges.end())
        return std::nullopt;
    return target;
}

std::optional<QString> LocalRename::rename(const QString& text, qsizetype caret, QStringView newName) {
    QString name = Unicode::trimmedWhitespace(newName).toString();
    const auto found = target(text, caret);
    if (!found || name.isEmpty() || name == u"@") return std::nullopt;
    if (found->kind == Kind::variable) {
        // The whole name must match: no line break or second statement may ride along.
        static const Regex pattern =
            *Regex::compile(uR"(@[\p{L}\p{Nd}_#$][\p{L}\p{Nd}_@#$]*)", {.multiline = false});
        // The @ may be left out, so total becomes @total. The pattern wants a letter, digit, _, #
        // or $ next, so @@total is refused.
        if (!name.startsWith(u'@')) name.prepend(u'@');
        if (!pattern.matchesWhole(name)) return std::nullopt;
    } else {
        // The ranges cover whole tokens, so an old alias's quotes go with it and the new name
        // brings its own.
        name = CompletionEngine::quoteIfNeeded(name);
    }
    // One pass in text order: replacing in place would move the rest of the text once per occurrence.
    QString out;
    // An upper bound, as the old names are not subtracted: 100 units with 3 uses and a 5-unit name
    // reserve 115.
    out.reserve(text.size() + qsizetype(found->ranges.size()) * name.size());
    qsizetype at = 0;
    // `at` marks how much of the old text is used up; ranges out of order would break the slice.
    for (const TextRange& r : found->ranges) {
        out += QStringView(text).sliced(at, r.start - at);
        out += name;
        at = r.end;
    }
    out += QStringView(text).sliced(at);
    return out;
}

} // namespace orvek
