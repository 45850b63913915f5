/*
 * Finds unterminated constructs and unbalanced blocks in T-SQL text, maps errors given by line
 * onto text ranges, and supplies the stepping and name matching used on such results. A local
 * check lexes the text once: the full token list serves the search for an open construct, a copy
 * without trivia serves the block check, and both go to the schema check when a snapshot is given.
 * The lexer's end state links the first two steps, because text left open also mutes the block
 * errors at its end. No state is kept between calls.
 */
#include "SQLKit/Diagnostics/SQLDiagnostics.h"

#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "TextKit/Unicode.h"

#include <algorithm>

namespace orvek {

namespace {

SQLDiagnostic errorAt(TextRange range, const QString& message) {
    return SQLDiagnostic{range,        SQLDiagnostic::Severity::error,
                         message,      SQLDiagnostic::Source::local,
                         std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt};
}

// Stable, so markers that start at the same place keep the order in which the checks added them.
void sortByStart(std::vector<SQLDiagnostic>& list) {
    std::stable_sort(list.begin(), list.end(), [](const SQLDiagnostic& a, const SQLDiagnostic& b) {
        return a.range.start < b.range.start;
    });
}

// An END closes whichever opener is on top, so the kind matters only for telling a CASE from the
// rest: a CASE may be given up early, at `)`, `;` or END TRY, while the others wait for an END or
// the end of the batch.
enum class Opener { begin, tryCatch, caseExpr };

struct OpenBlock {
    Opener kind;
    Token token;
    // How many parentheses were open when the block began; a CASE cannot outlive the one around
    // it.
    size_t depth;
};

} // namespace

std::vector<SQLDiagnostic> SQLDiagnostics::local(const QString& text,
                                                 const std::optional<SchemaSnapshot>& schema) {
    LexResult lexed = Lexer::tokenize(text, LexState::normal());
    std::vector<SQLDiagnostic> out;
    const bool open = !lexed.end.isNormal();
    if (open) {
        if (auto d = unterminated(lexed.tokens, lexed.end, text)) out.push_back(std::move(*d));
    }
    std::vector<Token> code;
    code.reserve(lexed.tokens.size() / 2);
    for (const Token& t : lexed.tokens)
        if (!t.isTrivia()) code.push_back(t);
    auto structural = structure(code, text, open);
    out.insert(out.end(), std::make_move_iterator(structural.begin()),
               std::make_move_iterator(structural.end()));
    if (schema) {
        auto checked = schemaCheck(*schema, lexed.tokens, code, text);
        out.insert(out.end(), std::make_move_iterator(checked.begin()),
                   std::make_move_iterator(checked.end()));
    }
    sortByStart(out);
    return out;
}

std::optional<SQLDiagnostic> SQLDiagnostics::unterminated(const std::vector<Token>& tokens, LexState end,
                                                          QStringView text) {
    TokenKind kind;
    QString message;
    switch (end.kind()) {
    case LexState::Kind::normal:
        return std::nullopt;
    case LexState::Kind::blockComment:
        kind = TokenKind::comment;
        message = QStringLiteral("Unterminated comment");
        break;
    case LexState::Kind::quotedIdentifier:
        kind = TokenKind::quotedIdentifier;
        message = QStringLiteral("Unterminated identifier");
        break;
    case LexState::Kind::string:
        kind = TokenKind::string;
        message = QStringLiteral("Unterminated string");
        break;
    default:
        return std::nullopt;
    }
    // Searched from the back, because the construct left open is the last of its kind; earlier
    // ones are closed.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->kind != kind) continue;
        const QStringView body = it->text(text);
        // The mark stops at the first line break, so an open string does not underline the rest of
        // the script: `'abc` followed by CR LF and more text has its break at index 4 and is
        // marked for 4 units.
        qsizetype length = body.size();
        for (qsizetype i = 0; i < body.size(); ++i)
            if (body[i] == u'\r' || body[i] == u'\n') {
                length = i;
                break;
            }
        length = std::max<qsizetype>(length, 1);
        return errorAt({it->range.start, it->range.start + length}, message);
    }
    return std::nullopt;
}

std::vector<SQLDiagnostic> SQLDiagnostics::structure(const std::vector<Token>& code, QStringView text,
                                                     bool unterminatedAtEnd) {
    std::vector<SQLDiagnostic> out;
    std::vector<Token> parens;
    std::vector<OpenBlock> blocks;
    const QString caseWithoutEnd = QStringLiteral("CASE without END");

    // Reports and drops the CASE blocks on top of the stack that `applies` accepts. It stops at
    // the first other block, so a BEGIN is never passed over.
    auto closeCases = [&](bool (*applies)(const OpenBlock&, size_t), size_t openParens) {
        while (!blocks.empty() && blocks.back().kind == Opener::caseExpr &&
               applies(blocks.back(), openParens)) {
            out.push_back(errorAt(blocks.back().token.range, caseWithoutEnd));
            blocks.pop_back();
        }
    };
    auto always = [](const OpenBlock&, size_t) { return true; };
    // In `(CASE WHEN 1 = 1 THEN 2)` the CASE has depth 1 and one parenthesis is open at `)`, so 1
    // >= 1 ends it. In `CASE WHEN (1 = 1)` the depth is 0, and 0 >= 1 fails and leaves it open.
    auto deepEnough = [](const OpenBlock& b, size_t openParens) { return b.depth >= openParens; };

    auto flush = [&](bool atEnd) {
        // An open string, comment or identifier may have swallowed the closers, as in `BEGIN
        // SELECT 'a END`, so at the end of such text nothing is reported. At a batch separator it
        // is, since a block cannot span batches.
        if (!(atEnd && unterminatedAtEnd)) {
            for (const Token& p : parens)
                out.push_back(errorAt(p.range, QStringLiteral("Missing ')'")));
            for (const OpenBlock& b : blocks)
                out.push_back(errorAt(b.token.range, b.kind == Opener::caseExpr
                                                         ? caseWithoutEnd
                                                         : QStringLiteral("BEGIN without END")));
        }
        parens.clear();
        blocks.clear();
    };

    for (size_t i = 0; i < code.size(); ++i) {
        const Token& t = code[i];
        if (t.kind == TokenKind::batchSeparator) {
            flush(false);
            continue;
        }
        if (t.kind == TokenKind::keyword) {
            QString next;
            if (i + 1 < code.size() &&
                (code[i + 1].kind == TokenKind::keyword || code[i + 1].kind == TokenKind::identifier))
                next = code[i + 1].upper(text);
            const QString word = t.upper(text);
            if (word == u"BEGIN") {
                // These begin a transaction or a conversation, which no END closes.
                if (next == u"TRAN" || next == u"TRANSACTION" || next == u"DISTRIBUTED" ||
                    next == u"DIALOG" || next == u"CONVERSATION")
                    continue;
                blocks.push_back({(next == u"TRY" || next == u"CATCH") ? Opener::tryCatch : Opener::begin, t,
                                  parens.size()});
            } else if (word == u"CASE") {
                blocks.push_back({Opener::caseExpr, t, parens.size()});
            } else if (word == u"END") {
                // END CONVERSATION is a statement of its own and closes no block.
                if (next == u"CONVERSATION") continue;
                // END TRY and END CATCH cannot close a CASE, so open ones on top are reported
                // first; the pop below then removes the block underneath and not a CASE.
                if (next == u"TRY" || next == u"CATCH") closeCases(always, 0);
                if (blocks.empty())
                    out.push_back(errorAt(t.range, QStringLiteral("END without BEGIN")));
                else
                    blocks.pop_back();
            }
            continue;
        }
        if (t.kind != TokenKind::punctuation) continue;
        const QStringView s = t.text(text);
        if (s == u"(") {
            parens.push_back(t);
        } else if (s == u")") {
            // Runs before the parenthesis is popped, because the depth test counts it as still
            // open.
            closeCases(deepEnough, parens.size());
            if (parens.empty())
                out.push_back(errorAt(t.range, QStringLiteral("Unmatched ')'")));
            else
                parens.pop_back();
        } else if (s == u";") {
            // A CASE cannot run past the end of its statement; BEGIN blocks hold whole statements
            // and stay open.
            closeCases(deepEnough, parens.size());
        }
    }
    flush(true);
    return out;
}

std::vector<SQLDiagnostic> SQLDiagnostics::lineErrors(QStringView text,
                                                      const std::vector<LineErrorMark>& errors,
                                                      SQLDiagnostic::Source source) {
    std::vector<SQLDiagnostic> out;
    if (errors.empty()) return out;
    // The server numbers lines as the editor does: a CR LF, a lone CR or an LF ends one.
    std::vector<qsizetype> starts{0};
    // Entry 0 exists even for empty text, so `starts` is never empty and the clamp below has a
    // valid upper bound. Each break adds the position just after it: `a`, CR LF, `b` gives 0 and
    // 3.
    for (qsizetype i = EditorText::nextBreak(text, 0); i < text.size(); i = EditorText::nextBreak(text, i)) {
        i = EditorText::breakEnd(text, i);
        starts.push_back(i);
    }
    const qsizetype length = text.size();
    auto isBlank = [](QChar q) {
        const char16_t c = q.unicode();
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    // The span up to the next line's start still holds the line break; trimming removes it along
    // with spaces and tabs. A blank line gives an empty range.
    auto trimmed = [&](qsizetype line) {
        qsizetype a = starts[size_t(line)];
        qsizetype b = line + 1 < qsizetype(starts.size()) ? starts[size_t(line) + 1] : length;
        while (a < b && isBlank(text[a]))
            ++a;
        while (b > a && isBlank(text[b - 1]))
            --b;
        return TextRange{a, b};
    };

    for (const LineErrorMark& mark : errors) {
        // A line number outside the text is pulled to the first or last line before it is used as
        // an index.
        qsizetype line = std::clamp<qsizetype>(mark.line, 0, qsizetype(starts.size()) - 1);
        while (line > 0 && trimmed(line).isEmpty())
            --line;
        TextRange range = trimmed(line);
        if (range.isEmpty()) {
            const qsizetype at = starts[size_t(line)];
            range = at < length ? TextRange{at, at + 1} : TextRange{at, at};
        }
        // The line the server named, also inside a statement of several lines: its gutter icon and
        // fill say where the server stopped, as the message's "Line n" does.
        out.push_back(SQLDiagnostic{range, SQLDiagnostic::Severity::error, mark.message, source, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt});
    }
    return out;
}

std::optional<SQLDiagnostic>
SQLDiagnostics::next(qsizetype after, const std::vector<SQLDiagnostic>& diagnostics, bool forward) {
    // Sorts a copy, so the markers may come in any order.
    std::vector<SQLDiagnostic> sorted = diagnostics;
    sortByStart(sorted);
    if (sorted.empty()) return std::nullopt;
    if (forward) {
        // Strictly after the caret, so a step from the start of one marker moves on and does not
        // find it again. Of several markers with the same start, forward finds the first and
        // backward the last.
        for (const SQLDiagnostic& d : sorted)
            if (d.range.start > after) return d;
        return sorted.front();
    }
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (it->range.start < after) return *it;
    return sorted.back();
}

qsizetype SQLDiagnostics::distance(QStringView a, QStringView b) {
    const QString x = a.toString().toLower();
    const QString y = b.toString().toLower();
    if (x.isEmpty()) return y.size();
    if (y.isEmpty()) return x.size();
    // Two rows replace the full table: `prev` holds the distances for the first i - 1 units of x,
    // `cur` those for i. The swap puts the finished row in `prev`, which is why the result is read
    // from there. `Ordres` against `Orders` costs 2, as swapped letters count as two replacements.
    std::vector<qsizetype> prev(size_t(y.size()) + 1), cur(size_t(y.size()) + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        prev[size_t(j)] = j;
    for (qsizetype i = 1; i <= x.size(); ++i) {
        cur[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const qsizetype cost = x[i - 1] == y[j - 1] ? 0 : 1;
            cur[size_t(j)] =
                std::min({prev[size_t(j)] + 1, cur[size_t(j) - 1] + 1, prev[size_t(j) - 1] + cost});
        }
        std::swap(prev, cur);
    }
    return prev[size_t(y.size())];
}

std::optional<QString> SQLDiagnostics::nearest(QStringView name, const QStringList& candidates) {
    // The threshold counts what the user sees as characters; the distance counts UTF-16 units.
    const qsizetype characters = Unicode::graphemeCount(name);
    // Up to 5 characters allow 2 edits, longer names a third of their length, rounded down: 8
    // still allow 2, 9 allow 3 and 12 allow 4.
    const qsizetype threshold = characters <= 5 ? 2 : characters / 3;
    std::optional<QString> best;
    qsizetype bestDistance = 0;
    for (const QString& candidate : candidates) {
        const qsizetype d = distance(name, candidate);
        if (d > threshold) continue;
        // Only a smaller distance replaces the best, so the earlier candidate wins a tie.
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace orvek
