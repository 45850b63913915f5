#include "SQLKit/Format/SQLFormatter.h"

#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/KeywordCasing.h"
#include "SQLKit/Format/Printer.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>
#include <sys/mman.h>

namespace orvek {

namespace {

bool isBlank(const Token& t) {
    return t.kind == TokenKind::whitespace || t.kind == TokenKind::newline;
}

// One pass with a stack of parenthesis, CASE and BEGIN markers. The stack is kept as two stacks of
// insertion numbers, parentheses and the others, so that a ")" (which drops the topmost parenthesis and
// everything above it) and an END (which drops the topmost non-parenthesis) are each amortised O(1).
SQLFormatter::Nesting measure(const std::vector<Token>& tokens, QStringView source) {
    struct Block {
        qsizetype order;
        bool isBegin;
    };
    std::vector<qsizetype> parens;
    std::vector<Block> others;
    qsizetype order = 0;
    int blocks = 0;
    SQLFormatter::Nesting max;
    const size_t count = tokens.size();
    for (size_t i = 0; i < count; ++i) {
        if (tokens[i].isTrivia()) continue;
        const QStringView t = tokens[i].text(source);
        if (t == u"(") {
            parens.push_back(order++);
        } else if (t == u")") {
            if (!parens.empty()) {
                const qsizetype paren = parens.back();
                parens.pop_back();
                while (!others.empty() && others.back().order > paren) {
                    if (others.back().isBegin) --blocks;
                    others.pop_back();
                }
            }
        } else {
            const FormatWord w = formatWord(t);
            if (w == FormatWord::CASE) {
                others.push_back({order++, false});
            } else if (w == FormatWord::BEGIN) {
                size_t next = i + 1;
                while (next < count && tokens[next].isTrivia())
                    ++next;
                const FormatWord n = next < count ? formatWord(tokens[next].text(source)) : FormatWord::other;
                if (!(n == FormatWord::TRAN || n == FormatWord::TRANSACTION ||
                      n == FormatWord::DISTRIBUTED)) {
                    others.push_back({order++, true});
                    ++blocks;
                }
            } else if (w == FormatWord::END) {
                if (!others.empty()) {
                    if (others.back().isBegin) --blocks;
                    others.pop_back();
                }
            }
        }
        const size_t depth = parens.size() + others.size();
        max.all = std::max(max.all, int(std::min<size_t>(depth, size_t(1) << 30)));
        max.blocks = std::max(max.blocks, blocks);
    }
    return max;
}

// Comments compare without the blanks at their ends; line breaks count.
QStringView trimmedComment(QStringView s) {
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// The meaning guard over the input's significant tokens (with the keyword-case marks by offset) and
// the output's tokens: the comments, trimmed, must be equal in order, and the other tokens equal in
// kind and text, marked words and GO lines up to letter case.
bool guard(QStringView input, const std::vector<Token>& significant, const std::vector<bool>& cased,
           QStringView output, const std::vector<Token>& outTokens) {
    size_t j = 0;
    const size_t outCount = outTokens.size();
    auto nextOut = [&](bool comment) -> const Token* {
        while (j < outCount) {
            const Token& t = outTokens[j++];
            if (isBlank(t)) continue;
            if ((t.kind == TokenKind::comment) == comment) return &t;
        }
        return nullptr;
    };
    // Comments and code are two lists compared each in order.
    for (const Token& a : significant) {
        if (a.kind != TokenKind::comment) continue;
        const Token* b = nextOut(true);
        if (!b || trimmedComment(a.text(input)) != trimmedComment(b->text(output))) return false;
    }
    if (nextOut(true)) return false;
    j = 0;
    for (const Token& a : significant) {
        if (a.kind == TokenKind::comment) continue;
        const Token* b = nextOut(false);
        if (!b || a.kind != b->kind) return false;
        const QStringView at = a.text(input);
        const QStringView bt = b->text(output);
        if (at == bt) continue;
        if (!(a.kind == TokenKind::batchSeparator || cased[size_t(a.range.start)])) return false;
        if (at.toString().toUpper() != bt.toString().toUpper()) return false;
    }
    return !nextOut(false);
}

std::vector<bool> casedOffsets(const std::vector<Token>& tokens, QStringView text) {
    std::vector<bool> cased(size_t(text.size()) + 1, false);
    const std::vector<bool> flags = KeywordCasing::flags(tokens, text);
    size_t i = 0;
    for (const Token& t : tokens) {
        if (t.isTrivia()) continue;
        if (flags[i++]) cased[size_t(t.range.start)] = true;
    }
    return cased;
}

// Reserves room for `n` tokens. A large buffer asks for transparent huge pages: the formatter's token
// lists are written once front to back, and on kernels that fault memory in 4 KB pages (virtual machines
// especially) those first-touch faults otherwise cost more than the lexing itself.
void reserveTokens(std::vector<Token>& tokens, size_t n) {
    tokens.reserve(n);
    constexpr std::uintptr_t huge = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(tokens.data());
    const std::uintptr_t end = begin + tokens.capacity() * sizeof(Token);
    const std::uintptr_t alignedBegin = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t alignedEnd = end & ~(huge - 1);
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

std::vector<Token> significantTokens(const std::vector<Token>& tokens) {
    size_t n = 0;
    for (const Token& t : tokens)
        n += isBlank(t) ? 0 : 1;
    std::vector<Token> out;
    reserveTokens(out, n);
    for (const Token& t : tokens)
        if (!isBlank(t)) out.push_back(t);
    return out;
}

std::vector<Token> lex(QStringView text) {
    std::vector<Token> tokens;
    reserveTokens(tokens, size_t(text.size() / 2) + 16);
    Lexer::tokenizeInto(text, LexState::normal(), tokens);
    return tokens;
}

} // namespace

SQLFormatter::Nesting SQLFormatter::nesting(QStringView text) {
    return measure(lex(text), text);
}

bool SQLFormatter::sameMeaning(QStringView input, QStringView output) {
    const std::vector<Token> in = lex(input);
    return guard(input, significantTokens(in), casedOffsets(in, input), output, lex(output));
}

std::expected<QString, FormatError> SQLFormatter::format(QStringView text, const FormatOptions& options) {
    std::vector<Token> tokens = lex(text);

    const Nesting depth = measure(tokens, text);
    if (depth.blocks > maxBlockNesting) return std::unexpected(FormatError::tooDeeplyNested(maxBlockNesting));
    if (depth.all > maxNesting) return std::unexpected(FormatError::tooDeeplyNested(maxNesting));

    const std::vector<bool> cased = casedOffsets(tokens, text);
    // The printer sees every token but blanks; `sigIndex` counts them as the walk below passes them.
    const std::vector<Token> significant = significantTokens(tokens);
    QString joined;
    {
        const Printer printer(options, text, significant, cased);
        const qsizetype count = qsizetype(tokens.size());
        // Finds the first batch separator at or after a position; the cursor only moves forward, as
        // the positions asked for do.
        qsizetype cursor = 0;
        auto nextSeparator = [&](qsizetype from) {
            cursor = std::max(cursor, from);
            while (cursor < count && tokens[size_t(cursor)].kind != TokenKind::batchSeparator)
                ++cursor;
            return cursor;
        };

        struct Piece {
            QString text;
            bool separator = false;
        };
        std::vector<Piece> pieces;
        qsizetype run = 0;
        qsizetype sigIndex = 0;
        auto advance = [&] {
            if (!isBlank(tokens[size_t(run)])) ++sigIndex;
            ++run;
        };
        const std::vector<BatchSpan> spans = StatementSplitter::batchSpans(tokens, text);
        for (const BatchSpan& span : spans) {
            const Batch& batch = span.batch;
            for (const Statement& s : StatementSplitter::statements(tokens, text, span.tokens)) {
                while (run < count && tokens[size_t(run)].kind == TokenKind::batchSeparator)
                    advance();
                const qsizetype first = sigIndex;
                while (run < count && tokens[size_t(run)].range.start < s.range.end)
                    advance();
                pieces.push_back({printer.statement(first, sigIndex, 0), false});
            }
            QString comments;
            bool anyComment = false;
            while (run < count && tokens[size_t(run)].range.start < batch.range.end) {
                if (tokens[size_t(run)].kind == TokenKind::comment) {
                    if (anyComment) comments += u'\n';
                    comments += tokens[size_t(run)].text(text);
                    anyComment = true;
                }
                advance();
            }
            if (anyComment) pieces.push_back({comments, false});
            const qsizetype separator = nextSeparator(run);
            if (separator < count)
                pieces.push_back(
                    {applyKeywordCase(options.keywordCase, tokens[size_t(separator)].text(text)), true});
        }
        qsizetype lastSeparator = -1;
        for (qsizetype k = count; k-- > 0;) {
            if (tokens[size_t(k)].kind == TokenKind::batchSeparator) {
                lastSeparator = k;
                break;
            }
        }
        if (lastSeparator >= 0 && !spans.empty() &&
            tokens[size_t(lastSeparator)].range.start >= spans.back().batch.range.end) {
            const QString closing =
                applyKeywordCase(options.keywordCase, tokens[size_t(lastSeparator)].text(text));
            if (pieces.empty() || pieces.back().text != closing) pieces.push_back({closing, true});
        }

        qsizetype length = 1;
        for (const Piece& p : pieces)
            length += p.text.size() + 2;
        joined.reserve(length);
        for (size_t n = 0; n < pieces.size(); ++n) {
            if (n > 0) joined += pieces[n].separator ? u"\n"_qs : u"\n\n"_qs;
            joined += pieces[n].text;
        }
        if (!joined.isEmpty()) joined += u'\n';
    }

    // The input's token list is not needed any more: lex the output into its storage.
    tokens.clear();
    Lexer::tokenizeInto(joined, LexState::normal(), tokens);
    if (!guard(text, significant, cased, joined, tokens))
        return std::unexpected(FormatError::wouldChangeMeaning());
    return joined;
}

} // namespace orvek
