// The half of the scope analyzer that answers what is typed and visible at the caret.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/BatchWindow.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/TokenWalk.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>

namespace orvek {

using enum SqlWord;
using Kind = CompletionContext::Kind;

namespace {

std::optional<qsizetype> unclosed(const TokenWalk& w) {
    qint64 count = 0;
    for (qsizetype i = w.size() - 1; i >= 0; --i) {
        if (w.is(i, closeParen)) {
            ++count;
        } else if (w.is(i, openParen)) {
            if (count == 0) return i;
            --count;
        }
    }
    return std::nullopt;
}

// The index of the clause word governing the end of the list.
std::optional<qsizetype> clauseIndex(const TokenWalk& w) {
    static constexpr SqlWordSet clauses{SELECT, FROM, WHERE, GROUP, ORDER, HAVING, SET, ON, JOIN};
    qint64 depth = 0;
    for (qsizetype i = w.size() - 1; i >= 0; --i) {
        const SqlWord word = w.word(i);
        if (word == closeParen)
            ++depth;
        else if (word == openParen)
            --depth;
        else if (depth == 0 && clauses.contains(word))
            return i;
    }
    return std::nullopt;
}

std::optional<ScopeAnalyzer::NameEnding> nameEndingFor(const TokenWalk& w, qsizetype end) {
    return ScopeAnalyzer::nameEnding(w.tokens(), w.source(), end);
}

CompletionContext contextFrom(const TokenWalk& pre, bool hasPrefix, TokenKind prefixKind, qsizetype caret) {
    if (hasPrefix && prefixKind == TokenKind::variable) return CompletionContext::of(Kind::variable);
    const qsizetype n = pre.size();
    if (n == 0) return CompletionContext::of(Kind::keywordOrAny);
    const qsizetype last = n - 1;
    const SqlWord lastWord = pre.word(last);
    if (lastWord == dot && n >= 2)
        return CompletionContext::columnOf(SchemaSnapshot::unquote(pre.text(last - 1)));
    if (lastWord == star && pre.at(last).range.end == caret && n >= 2) {
        const SqlWord before = pre.word(last - 1);
        if (before == SELECT || before == DISTINCT || before == comma || before == closeParen)
            return CompletionContext::afterStar(pre.at(last).range);
    }
    if (const auto open = unclosed(pre); open && *open > 0) {
        if (const auto name = nameEndingFor(pre, *open - 1); name && name->start >= 1) {
            const SqlWord before = pre.word(name->start - 1);
            if (before == INTO || before == INSERT) return CompletionContext::insertColumns(name->name);
        }
    }
    if (!hasPrefix) {
        if (const auto name = nameEndingFor(pre, last); name && name->start >= 1) {
            const qsizetype b = name->start - 1;
            const SqlWord before = pre.word(b);
            if ((before == INTO && b >= 1 && pre.is(b - 1, INSERT)) || before == INSERT)
                return CompletionContext::insertTemplate(name->name);
            if (before == EXEC || before == EXECUTE) return CompletionContext::execParams(name->name);
        }
    }
    switch (lastWord) {
    case EXEC:
    case EXECUTE:
        return CompletionContext::of(Kind::procedure);
    case JOIN:
    case APPLY:
        return CompletionContext::of(Kind::joinTarget);
    case FROM:
    case UPDATE:
    case INTO:
    case TABLE:
    case USING:
    case MERGE:
        return CompletionContext::of(Kind::tableName);
    case comma:
        if (const auto clause = clauseIndex(pre); clause && pre.is(*clause, FROM))
            return CompletionContext::of(Kind::tableName);
        break;
    default:
        break;
    }
    static constexpr SqlWordSet columnPositions{
        SELECT,    comma,  WHERE,     AND,   OR,      ON,        BY,           HAVING,
        SET,       equals, openParen, less,  greater, lessEqual, greaterEqual, notEqual,
        bangEqual, plus,   minus,     slash, percent, DISTINCT,  THEN,         WHEN,
        ELSE,      CASE,   NOT,       IN,    BETWEEN, LIKE,      IS,           TOP};
    if (columnPositions.contains(lastWord)) return CompletionContext::of(Kind::columnInScope);
    if (lastWord == star) return CompletionContext::of(hasPrefix ? Kind::columnInScope : Kind::keywordOrAny);
    return CompletionContext::of(Kind::keywordOrAny);
}

// The declared-variables pass over the tokens that end at or before offset. With skipTrivia it
// reads a whole token list as its code tokens alone, so that the caller need not copy them.
std::vector<DeclaredVariable> declaredIn(std::span<const Token> all, QStringView text, qsizetype offset,
                                         bool skipTrivia) {
    // Later tokens are ignored, also as the type after a variable.
    qsizetype limit = 0;
    while (limit < qsizetype(all.size()) && all[size_t(limit)].range.end <= offset)
        ++limit;
    auto nextCode = [&](qsizetype from) {
        while (skipTrivia && from < limit && all[size_t(from)].isTrivia())
            ++from;
        return from;
    };
    auto wordAt = [&](qsizetype i) { return i < limit ? sqlWord(all[size_t(i)], text) : other; };

    std::vector<DeclaredVariable> out;
    bool declaration = false;
    bool routineParameters = false;
    qint64 depth = 0;
    qsizetype previous = -1;
    for (qsizetype i = nextCode(0); i < limit; previous = i, i = nextCode(i + 1)) {
        const SqlWord word = wordAt(i);
        if (word == DECLARE) {
            declaration = true;
            depth = 0;
            continue;
        }
        if (word == PROC || word == PROCEDURE || word == FUNCTION) {
            routineParameters = true;
            continue;
        }
        if (routineParameters && word == AS) routineParameters = false;
        if (word == openParen)
            ++depth;
        else if (word == closeParen)
            --depth;
        if (declaration && (word == semicolon || (depth == 0 && isStarter(word)))) declaration = false;
        if (all[size_t(i)].kind != TokenKind::variable || !(declaration || routineParameters)) continue;

        const QStringView name = all[size_t(i)].text(text);
        if (name.startsWith(u"@@")) continue;
        if (!routineParameters) {
            if (previous < 0) continue;
            const SqlWord before = wordAt(previous);
            if (before != DECLARE && before != comma && before != openParen) continue;
        }
        const bool seen = std::any_of(out.begin(), out.end(), [&](const DeclaredVariable& v) {
            return QStringView(v.name).compare(name, Qt::CaseInsensitive) == 0;
        });
        if (seen) continue;
        QString type;
        qsizetype t = nextCode(i + 1);
        if (wordAt(t) == AS) t = nextCode(t + 1);
        if (t < limit &&
            (all[size_t(t)].kind == TokenKind::keyword || all[size_t(t)].kind == TokenKind::identifier)) {
            type = all[size_t(t)].text(text).toString();
            const qsizetype open = nextCode(t + 1);
            if (wordAt(open) == openParen) {
                // The matching ")", as the forward walk with a depth counter finds it.
                qint64 d = 0;
                qsizetype close = -1;
                for (qsizetype k = open; k < limit; k = nextCode(k + 1)) {
                    const SqlWord w = wordAt(k);
                    if (w == openParen) {
                        ++d;
                    } else if (w == closeParen) {
                        if (d == 1) {
                            close = k;
                            break;
                        }
                        --d;
                    }
                }
                if (close >= 0)
                    for (qsizetype k = open; k <= close; k = nextCode(k + 1))
                        type += all[size_t(k)].text(text);
            }
        }
        out.push_back(DeclaredVariable{name.toString(), type});
    }
    return out;
}

// The analysis of a caret (inside the text) over the text's tokens.
AnalysisResult analyzeTokens(QStringView text, const std::vector<Token>& tokens, qsizetype caret) {
    AnalysisResult result;
    result.prefixRange = TextRange{caret, caret};

    const auto afterCaret = std::partition_point(tokens.begin(), tokens.end(),
                                                 [&](const Token& t) { return t.range.end <= caret; });
    if (afterCaret != tokens.end() && afterCaret->range.start < caret) {
        const TokenKind kind = afterCaret->kind;
        if (kind == TokenKind::quotedIdentifier || kind == TokenKind::string || kind == TokenKind::comment) {
            result.context = CompletionContext::of(Kind::none);
            return result;
        }
    }
    for (auto it = afterCaret; it != tokens.begin();) {
        --it;
        if (it->kind == TokenKind::whitespace || it->kind == TokenKind::newline) continue;
        if (it->kind == TokenKind::comment && it->text(text).startsWith(u"--") && it->range.end == caret) {
            result.context = CompletionContext::of(Kind::none);
            return result;
        }
        break;
    }

    const std::vector<BatchSpan> spans = StatementSplitter::batchSpans(tokens, text);
    if (spans.empty()) return result;
    const BatchSpan* span = &spans.front();
    for (const BatchSpan& s : spans)
        if (s.batch.range.start <= caret) span = &s;
    const Batch& batch = span->batch;
    const std::vector<Statement> statements = StatementSplitter::statements(tokens, text, span->tokens);
    qsizetype regionStart = batch.range.start;
    qsizetype regionEnd = batch.range.end;
    for (const Statement& s : statements) {
        if (s.range.start <= caret) {
            regionStart = s.range.start;
        } else {
            regionEnd = s.range.start;
            break;
        }
    }

    const qsizetype tokensEnd = std::max(caret, regionEnd);
    auto isCode = [](const Token& t) { return !t.isTrivia() && t.kind != TokenKind::batchSeparator; };
    std::vector<Token> statementTokens;
    for (auto it = std::partition_point(tokens.begin(), tokens.end(),
                                        [&](const Token& t) { return t.range.start < regionStart; });
         it != tokens.end() && it->range.end <= tokensEnd; ++it)
        if (isCode(*it)) statementTokens.push_back(*it);
    // The batch's tokens, read without their trivia by the variables pass.
    const auto batchBegin = std::partition_point(
        tokens.begin(), tokens.end(), [&](const Token& t) { return t.range.start < batch.range.start; });
    const auto batchEnd = std::partition_point(
        batchBegin, tokens.end(), [&](const Token& t) { return t.range.start < batch.range.end; });
    const std::span<const Token> batchTokens(tokens.data() + (batchBegin - tokens.begin()),
                                             size_t(batchEnd - batchBegin));

    bool hasPrefix = false;
    TokenKind prefixKind = TokenKind::whitespace;
    for (const Token& t : statementTokens) {
        if (t.range.end != caret) continue;
        if (t.kind == TokenKind::keyword || t.kind == TokenKind::identifier ||
            t.kind == TokenKind::variable) {
            hasPrefix = true;
            prefixKind = t.kind;
            result.prefix = t.text(text).toString();
            result.prefixRange = TextRange{t.range.start, caret};
        }
        break;
    }
    const auto precedingEnd =
        std::partition_point(statementTokens.begin(), statementTokens.end(),
                             [&](const Token& t) { return t.range.end <= result.prefixRange.start; });
    const std::span<const Token> preceding(statementTokens.data(),
                                           size_t(precedingEnd - statementTokens.begin()));

    result.ctes = ScopeAnalyzer::parseCTEs(statementTokens, text);
    result.scope = ScopeAnalyzer::tableRefs(statementTokens, text, result.ctes, false);
    result.variables = declaredIn(batchTokens, text, caret, true);
    result.context = contextFrom(TokenWalk(preceding, text), hasPrefix, prefixKind, caret);
    return result;
}

} // namespace

AnalysisResult ScopeAnalyzer::analyze(const QString& text, qsizetype offset) {
    // A caret beyond either end of the text stands at that end.
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, text.size());
    return analyzeTokens(text, Lexer::tokenize(text), caret);
}

AnalysisResult ScopeAnalyzer::analyze(const QString& text, const LineLexCache& lines, qsizetype offset) {
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, text.size());
    const TextRange window = BatchWindow::around(text, lines, caret);
    const QStringView part = QStringView(text).sliced(window.start, window.length());
    AnalysisResult result = analyzeTokens(part, Lexer::tokenize(part), caret - window.start);
    result.prefixRange = result.prefixRange.shifted(window.start);
    if (result.context.kind == Kind::afterStar)
        result.context.range = result.context.range.shifted(window.start);
    return result;
}

ContextAtCaret ScopeAnalyzer::context(const QString& text, qsizetype offset) {
    AnalysisResult r = analyze(text, offset);
    return ContextAtCaret{std::move(r.context), std::move(r.prefix), std::move(r.scope)};
}

std::vector<DeclaredVariable> ScopeAnalyzer::declaredVariables(std::span<const Token> tokens,
                                                               QStringView text, qsizetype offset) {
    return declaredIn(tokens, text, offset, false);
}

std::optional<QString> ScopeAnalyzer::currentClause(std::span<const Token> tokens, QStringView text) {
    const TokenWalk w(tokens, text);
    if (const auto i = clauseIndex(w)) return w.text(*i).toString().toUpper();
    return std::nullopt;
}

std::optional<qsizetype> ScopeAnalyzer::unclosedParen(std::span<const Token> tokens, QStringView text) {
    return unclosed(TokenWalk(tokens, text));
}

} // namespace orvek
