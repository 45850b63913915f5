// The half of the scope analyzer that answers what is typed and visible at the caret.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/BatchScope.h"
#include "SQLKit/Scope/BatchWindow.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/TokenWalk.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvek {

using enum SqlWord;
using Kind = CompletionContext::Kind;

namespace {

// Both read the walk's first `n` tokens alone.
std::optional<qsizetype> unclosed(const TokenWalk& w, qsizetype n) {
    // Read from the words themselves: every request in a long procedure walks back over the
    // hundred thousand tokens of the statement before its caret.
    const SqlWord* const words = w.words().data();
    qint64 count = 0;
    for (qsizetype i = std::min(n, w.size()) - 1; i >= 0; --i) {
        const SqlWord word = words[i];
        if (word == closeParen) {
            ++count;
        } else if (word == openParen) {
            if (count == 0) return i;
            --count;
        }
    }
    return std::nullopt;
}

// The index of the clause word governing the end of the list.
std::optional<qsizetype> clauseIndex(const TokenWalk& w, qsizetype n) {
    static constexpr SqlWordSet clauses{SELECT, FROM, WHERE, GROUP, ORDER, HAVING, SET, ON, JOIN};
    qint64 depth = 0;
    for (qsizetype i = n - 1; i >= 0; --i) {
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
    return ScopeAnalyzer::nameEnding(w, end);
}

// The context after the walk's first `n` tokens, those before the caret's word.
CompletionContext contextFrom(const TokenWalk& pre, qsizetype n, bool hasPrefix, TokenKind prefixKind,
                              qsizetype caret) {
    if (hasPrefix && prefixKind == TokenKind::variable) return CompletionContext::of(Kind::variable);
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
    if (const auto open = unclosed(pre, n); open && *open > 0) {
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
        if (const auto clause = clauseIndex(pre, n); clause && pre.is(*clause, FROM))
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
// reads a whole token list as its code tokens alone, so that the caller need not copy them. With
// `reads` it gives, per variable, the end of its own token and the end of the last token its reading
// looked at: a pass to an earlier offset past both finds the same variable the same way.
std::vector<DeclaredVariable> declaredIn(std::span<const Token> all, QStringView text, qsizetype offset,
                                         bool skipTrivia,
                                         std::vector<std::pair<qsizetype, qsizetype>>* reads = nullptr,
                                         const SqlWord* words = nullptr) {
    // Later tokens are ignored, also as the type after a variable.
    qsizetype limit = 0;
    while (limit < qsizetype(all.size()) && all[size_t(limit)].range.end <= offset)
        ++limit;
    auto nextCode = [&](qsizetype from) {
        while (skipTrivia && from < limit && all[size_t(from)].isTrivia())
            ++from;
        return from;
    };
    qsizetype furthest = -1; // the last index the current variable's reading looked at
    auto wordAt = [&](qsizetype i) {
        furthest = std::max(furthest, i);
        if (i >= limit) return other;
        return words ? words[i] : sqlWord(all[size_t(i)], text);
    };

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
        // A word that is a statement's only before certain words may be a type's name here.
        if (declaration &&
            (word == semicolon || (depth == 0 && isStarter(word) && !isContextualStarter(word))))
            declaration = false;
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
        furthest = i;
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
        if (reads)
            reads->emplace_back(all[size_t(i)].range.end,
                                all[size_t(std::min(furthest, limit - 1))].range.end);
    }
    return out;
}

// Asked of every token of a batch read: one test of a bit rather than four compares.
bool isCodeToken(const Token& t) {
    constexpr std::uint32_t notCode =
        1u << unsigned(TokenKind::comment) | 1u << unsigned(TokenKind::whitespace) |
        1u << unsigned(TokenKind::newline) | 1u << unsigned(TokenKind::batchSeparator);
    static_assert(unsigned(TokenKind::batchSeparator) < 32);
    return ((notCode >> unsigned(t.kind)) & 1) == 0;
}

// Whether the caret stands inside a token no completion serves (a quoted name, a string, a comment)
// or right after a line comment. `code` and `rest` split one token list in two, each in text order.
bool silencedAt(QStringView text, const std::vector<Token>& code, const std::vector<Token>& rest,
                qsizetype caret) {
    const auto endsBy = [&](const Token& t) { return t.range.end <= caret; };
    const auto codeAfter = std::partition_point(code.begin(), code.end(), endsBy);
    const auto restAfter = std::partition_point(rest.begin(), rest.end(), endsBy);
    // The first token ending past the caret is the earlier of the two lists' first ones.
    const Token* after = codeAfter != code.end() ? &*codeAfter : nullptr;
    if (restAfter != rest.end() && (!after || restAfter->range.start < after->range.start))
        after = &*restAfter;
    if (after && after->range.start < caret) {
        const TokenKind kind = after->kind;
        if (kind == TokenKind::quotedIdentifier || kind == TokenKind::string || kind == TokenKind::comment)
            return true;
    }
    // The last token before that but line breaks (no list holds whitespace): the later of the code
    // token and of the other token before it.
    const Token* before = codeAfter != code.begin() ? &*(codeAfter - 1) : nullptr;
    for (auto it = restAfter; it != rest.begin();) {
        --it;
        if (it->kind == TokenKind::whitespace || it->kind == TokenKind::newline) continue;
        if (!before || it->range.start > before->range.start) before = &*it;
        break;
    }
    return before && before->kind == TokenKind::comment && before->text(text).startsWith(u"--") &&
           before->range.end == caret;
}

} // namespace

// The code tokens of one statement's stretch and the tables and CTEs they name. The tokens and
// their words are the stretch's own, shared by every statement read from it. Nothing here holds the
// text: a kept statement is read with the text of each request, which an edit elsewhere may move.
struct BatchScope::StatementScope {
    std::span<const Token> code;
    std::span<const SqlWord> words;
    std::vector<TableRef> ctes;
    // Shared with the requests that take it as it is: a long procedure names thousands of tables.
    std::shared_ptr<const std::vector<TableRef>> scope;

    StatementScope(const std::vector<Token>& allCode, const std::vector<SqlWord>& allWords,
                   qsizetype regionStart, qsizetype tokensEnd) {
        const auto first = std::partition_point(allCode.begin(), allCode.end(),
                                                [&](const Token& t) { return t.range.start < regionStart; });
        const auto last = std::partition_point(first, allCode.end(),
                                               [&](const Token& t) { return t.range.end <= tokensEnd; });
        const size_t at = size_t(first - allCode.begin());
        code = std::span<const Token>(allCode.data() + at, size_t(last - first));
        words = std::span<const SqlWord>(allWords.data() + at, code.size());
    }

    // The tables are read on the first request that reads them: a statement as long as a whole
    // procedure body costs a scan of thousands of names, which a keyword list never looks at.
    void readTables(QStringView text) {
        if (tablesRead) return;
        tablesRead = true;
        // One walk over the words already read serves both passes.
        const TokenWalk walk(code, text, words);
        ctes = ScopeAnalyzer::parseCTEs(walk);
        scope = std::make_shared<const std::vector<TableRef>>(ScopeAnalyzer::tableRefs(walk, ctes));
    }

private:
    bool tablesRead = false;
};

// One batch: its statements, its code tokens, the variables it declares and the statements' scopes.
struct BatchScope::BatchPart {
    std::vector<Statement> statements;
    // Its code tokens and their words, within the stretch's own.
    std::span<const Token> code;
    const SqlWord* words = nullptr;
    // Read on the first request that reads variables, like a statement's tables.
    bool declaredRead = false;
    std::vector<DeclaredVariable> declared;
    // Per variable: the end of its own token, and of the last token its reading looked at.
    std::vector<std::pair<qsizetype, qsizetype>> reads;
    std::vector<std::unique_ptr<StatementScope>> regions; // per statement region, made on first use
};

namespace {

std::vector<Token> tokensWithoutSpaces(QStringView text) {
    std::vector<Token> tokens;
    // T-SQL has about one such token per three units: room for them made once, instead of the list
    // of a large batch moved a dozen times as it grows.
    tokens.reserve(size_t(text.size() / 3 + 16));
    Lexer::tokenizeWithoutSpacesInto(text, LexState::normal(), tokens);
    return tokens;
}

// Moves the tokens of `tokens` that are not code to the end of `rest`, the code tokens staying in
// order at the front, and gives the code tokens' words.
std::vector<SqlWord> separate(std::vector<Token>& tokens, QStringView text, std::vector<Token>& rest) {
    rest.reserve(rest.size() + size_t(std::count_if(tokens.begin(), tokens.end(),
                                                    [](const Token& t) { return !isCodeToken(t); })));
    auto code = tokens.begin();
    for (const Token& t : tokens) {
        if (isCodeToken(t))
            *code++ = t;
        else
            rest.push_back(t);
    }
    tokens.erase(code, tokens.end());
    std::vector<SqlWord> words(tokens.size());
    sqlWords(tokens, text, words.data());
    return words;
}

} // namespace

// The code tokens stay where the lexer wrote them, moved up over the other tokens, which go to a
// list of their own: a batch of a hundred thousand tokens is not copied into a second list, whose
// fresh memory costs more than the copy itself.
BatchScope::BatchScope(QStringView text)
    : m_code(tokensWithoutSpaces(text))
    , m_words(separate(m_code, text, m_rest))
    , m_batches(StatementSplitter::batchRanges(m_code, m_rest))
    , m_parts(m_batches.size()) {}

BatchScope::~BatchScope() = default;

void BatchScope::edit(QStringView text, qsizetype start, qsizetype oldEnd, qsizetype newEnd) {
    const qsizetype delta = newEnd - oldEnd;
    const auto isNewline = [](const Token& t) { return t.kind == TokenKind::newline; };
    // Lexing starts again after the last line break ending before the edit, where the whole
    // stretch's lexer stands at a line's start in its normal state (or at the stretch's start).
    const auto endedBefore = std::partition_point(m_rest.begin(), m_rest.end(),
                                                  [&](const Token& t) { return t.range.end < start; });
    const auto lastBreak = std::find_if(std::make_reverse_iterator(endedBefore), m_rest.rend(), isNewline);
    const qsizetype lexFrom = lastBreak == m_rest.rend() ? 0 : lastBreak->range.end;
    // It ends after a line break past the edit where the lexer stands as it did before: in its
    // normal state at a line's start, so that the tokens after it are the old ones, moved. Failing
    // that (a comment or string opened or closed), after the next line break, up to the end.
    const qsizetype oldLastEnd =
        std::max(m_code.empty() ? 0 : m_code.back().range.end, m_rest.empty() ? 0 : m_rest.back().range.end);
    auto next = std::partition_point(m_rest.begin(), m_rest.end(),
                                     [&](const Token& t) { return t.range.start < oldEnd; });
    std::vector<Token> lexed;
    qsizetype oldLexTo; // the relexed stretch's old end
    for (;;) {
        next = std::find_if(next, m_rest.end(), isNewline);
        const bool last = next == m_rest.end();
        const qsizetype lexTo = last ? text.size() : next->range.end + delta;
        oldLexTo = last ? oldLastEnd : next->range.end;
        if (!last) ++next;
        lexed.clear();
        const LexState end = Lexer::tokenizeWithoutSpacesInto(text.sliced(lexFrom, lexTo - lexFrom),
                                                              LexState::normal(), lexed, lexFrom);
        if (last || (end == LexState::normal() && !lexed.empty() && lexed.back().kind == TokenKind::newline &&
                     lexed.back().range.end == lexTo))
            break;
    }
    std::vector<Token> lexedRest;
    const std::vector<SqlWord> lexedWords = separate(lexed, text, lexedRest);

    // In both lists the tokens of the relexed stretch are read again and the rest moved; the code
    // tokens' words alike.
    const auto replace = [&](std::vector<Token>& tokens, const std::vector<Token>& relexed) {
        const auto first = std::partition_point(tokens.begin(), tokens.end(),
                                                [&](const Token& t) { return t.range.start < lexFrom; });
        const auto last = std::partition_point(first, tokens.end(),
                                               [&](const Token& t) { return t.range.start < oldLexTo; });
        const qsizetype at = first - tokens.begin();
        const qsizetype end = last - tokens.begin();
        for (auto it = last; it != tokens.end(); ++it)
            it->range = it->range.shifted(delta);
        tokens.erase(tokens.begin() + at, tokens.begin() + end);
        tokens.insert(tokens.begin() + at, relexed.begin(), relexed.end());
        return std::pair{at, end};
    };
    const auto [codeAt, codeEnd] = replace(m_code, lexed);
    m_words.erase(m_words.begin() + codeAt, m_words.begin() + codeEnd);
    m_words.insert(m_words.begin() + codeAt, lexedWords.begin(), lexedWords.end());
    replace(m_rest, lexedRest);

    m_batches = StatementSplitter::batchRanges(m_code, m_rest);
    m_parts.clear();
    m_parts.resize(m_batches.size());
}

BatchScope::BatchPart& BatchScope::part(QStringView text, size_t batch) {
    std::unique_ptr<BatchPart>& p = m_parts[batch];
    if (p) return *p;
    p = std::make_unique<BatchPart>();
    const TextRange& range = m_batches[batch];
    // The batch's code tokens are those within its range.
    const auto codeBegin = std::partition_point(m_code.begin(), m_code.end(),
                                                [&](const Token& t) { return t.range.start < range.start; });
    const auto codeEnd = std::partition_point(codeBegin, m_code.end(),
                                              [&](const Token& t) { return t.range.start < range.end; });
    const size_t codeAt = size_t(codeBegin - m_code.begin());
    p->statements = StatementSplitter::statements(
        m_code, text, TokenSpan{qsizetype(codeAt), qsizetype(codeEnd - m_code.begin())}, m_words);
    p->regions.resize(p->statements.size() + 1);
    p->code = std::span<const Token>(m_code.data() + codeAt, size_t(codeEnd - codeBegin));
    p->words = m_words.data() + codeAt;
    return *p;
}

AnalysisResult BatchScope::at(QStringView text, qsizetype caret, AnalysisNeedsOf needs,
                              std::shared_ptr<const std::vector<TableRef>>* sharedScope) {
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    AnalysisResult result;
    result.prefixRange = TextRange{caret, caret};
    if (silencedAt(text, m_code, m_rest, caret)) {
        result.context = CompletionContext::of(Kind::none);
        return result;
    }
    if (m_batches.empty()) return result;

    // The last batch starting at or before the caret, else the first.
    const auto after = std::partition_point(m_batches.begin(), m_batches.end(),
                                            [&](const TextRange& r) { return r.start <= caret; });
    const size_t batchIndex = after == m_batches.begin() ? 0 : size_t(after - m_batches.begin()) - 1;
    const TextRange& batch = m_batches[batchIndex];
    BatchPart& p = part(text, batchIndex);

    // The caret's statement: from the last one starting at or before it to the next one's start.
    const auto next = std::partition_point(p.statements.begin(), p.statements.end(),
                                           [&](const Statement& s) { return s.range.start <= caret; });
    const size_t region = size_t(next - p.statements.begin());
    const qsizetype regionStart = region > 0 ? p.statements[region - 1].range.start : batch.start;
    const qsizetype regionEnd = next != p.statements.end() ? next->range.start : batch.end;
    const qsizetype tokensEnd = std::max(caret, regionEnd);
    std::unique_ptr<StatementScope> unkept;
    StatementScope* statement;
    if (tokensEnd == regionEnd) {
        if (!p.regions[region])
            p.regions[region] = std::make_unique<StatementScope>(m_code, m_words, regionStart, tokensEnd);
        statement = p.regions[region].get();
    } else {
        // A caret beyond its batch's last statement reads up to itself: too rare to keep.
        unkept = std::make_unique<StatementScope>(m_code, m_words, regionStart, tokensEnd);
        statement = unkept.get();
    }
    const std::span<const Token> code = statement->code;
    const TokenWalk walk(code, text, statement->words);

    bool hasPrefix = false;
    TokenKind prefixKind = TokenKind::whitespace;
    const auto atCaret =
        std::partition_point(code.begin(), code.end(), [&](const Token& t) { return t.range.end < caret; });
    if (atCaret != code.end() && atCaret->range.end == caret &&
        (atCaret->kind == TokenKind::keyword || atCaret->kind == TokenKind::identifier ||
         atCaret->kind == TokenKind::variable)) {
        hasPrefix = true;
        prefixKind = atCaret->kind;
        result.prefix = atCaret->text(text).toString();
        result.prefixRange = TextRange{atCaret->range.start, caret};
    }
    const qsizetype preceding =
        std::partition_point(code.begin(), code.end(),
                             [&](const Token& t) { return t.range.end <= result.prefixRange.start; }) -
        code.begin();

    result.context = contextFrom(walk, preceding, hasPrefix, prefixKind, caret);
    const AnalysisNeeds need = needs ? needs(result.context.kind) : AnalysisNeeds{};
    if (need.tables) {
        statement->readTables(text);
        result.ctes = statement->ctes;
        if (sharedScope)
            *sharedScope = statement->scope;
        else
            result.scope = *statement->scope;
    }
    if (!need.variables) return result;
    if (!p.declaredRead) {
        // Every variable of the batch with how far its reading looked: a caret past that reads it
        // alike. The code tokens alone read as the whole list with its trivia skipped.
        p.declared =
            declaredIn(p.code, text, std::numeric_limits<qsizetype>::max(), false, &p.reads, p.words);
        p.declaredRead = true;
    }
    // The kept variables hold when the caret is past all their reading; else the pass runs again.
    bool kept = true;
    for (size_t v = 0; v < p.declared.size() && kept; ++v)
        kept = p.reads[v].first > caret || p.reads[v].second <= caret;
    if (kept) {
        for (size_t v = 0; v < p.declared.size(); ++v)
            if (p.reads[v].first <= caret) result.variables.push_back(p.declared[v]);
    } else {
        result.variables = declaredIn(p.code, text, caret, false, nullptr, p.words);
    }
    return result;
}

namespace {} // namespace

AnalysisResult ScopeAnalyzer::analyze(const QString& text, qsizetype offset) {
    // A caret beyond either end of the text stands at that end.
    return BatchScope(text).at(text, offset);
}

AnalysisResult ScopeAnalyzer::analyze(const QString& text, const LineLexCache& lines, qsizetype offset) {
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, text.size());
    const TextRange window = BatchWindow::around(text, lines, caret);
    const QStringView part = QStringView(text).sliced(window.start, window.length());
    AnalysisResult result = BatchScope(part).at(part, caret - window.start);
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
    if (const auto i = clauseIndex(w, w.size())) return w.text(*i).toString().toUpper();
    return std::nullopt;
}

std::optional<qsizetype> ScopeAnalyzer::unclosedParen(std::span<const Token> tokens, QStringView text) {
    const TokenWalk w(tokens, text);
    return unclosed(w, w.size());
}

} // namespace orvek
