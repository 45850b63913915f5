// Feeds arbitrary UTF-16 to the T-SQL lexer and to the line cache under random edits. Checks that
// words are classified as their upper-cased forms say, that tokens tile the text from every start
// state, that the end-state-only pass agrees with the full one, and that after each edit the cache
// equals a fresh build, its lines' tokens equal a full lex cut at the line starts, and nothing
// outside the reported range changed.
#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include "FuzzReader.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("lexer_fuzz", what);
}

// The units the lexer treats specially or that break naive code (surrogate halves, NBSP, line
// separators, long s).
constexpr char16_t special[] = {0x00A0, 0x017F, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x2028, 0x2029,
                                0x0085, 0x00DF, 0xFEFF, 0xFFFF, 0x0131, 0x212A, 0x00E9, 0x0301};

std::vector<Token> cutAtLines(const std::vector<Token>& tokens, const std::vector<qsizetype>& starts) {
    std::vector<Token> out;
    size_t line = 0;
    for (const Token& t : tokens) {
        qsizetype start = t.range.start;
        while (line < starts.size() && starts[line] <= start)
            ++line;
        while (line < starts.size() && starts[line] < t.range.end) {
            out.push_back({t.kind, {start, starts[line]}});
            start = starts[line++];
        }
        out.push_back({t.kind, {start, t.range.end}});
    }
    return out;
}

void checkTiling(const std::vector<Token>& tokens, qsizetype length) {
    qsizetype at = 0;
    for (const Token& t : tokens) {
        check(t.range.start == at, "tokens leave a gap or overlap");
        check(t.range.end > t.range.start, "empty token");
        at = t.range.end;
    }
    check(at == length, "tokens do not reach the end of the text");
}

void checkCache(const LineLexCache& cache, const QString& text) {
    check(cache == LineLexCache(text), "incremental cache differs from a fresh build");
    const LexResult full = Lexer::tokenize(text, LexState::normal());
    check(full.end == cache.endStates().back(), "last line's state differs from the full lex");
    const auto lines = cache.tokens(TextRange{0, text.size()}, text);
    check(lines == cutAtLines(full.tokens, cache.lineStarts()), "line tokens differ from the full lex");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Reader in{data, size, special};
    QString text;
    while (!in.atEnd()) {
        if (data[in.pos] == 0xFE) {
            ++in.pos;
            break;
        }
        text += QChar(in.unit());
    }

    const LexState starts[] = {
        LexState::normal(), LexState::blockComment(1),        LexState::blockComment(3),
        LexState::string(), LexState::quotedIdentifier(u']'), LexState::quotedIdentifier(u'"')};
    // Word classification agrees with a plain upper-casing and set lookup.
    for (const Token& t : Lexer::tokenize(text)) {
        if (t.kind != TokenKind::keyword && t.kind != TokenKind::identifier) continue;
        const QString upper = t.upper(text);
        const bool keyword = Keywords::reserved().contains(upper) || Keywords::contextual().contains(upper);
        check(keyword == (t.kind == TokenKind::keyword), "word classified against its upper-cased form");
        check(Keywords::isFunction(t.text(text)) == Keywords::functions().contains(upper), "function lookup");
    }

    for (const LexState s : starts) {
        const LexResult r = Lexer::tokenize(text, s);
        checkTiling(r.tokens, text.size());
        check(Lexer::endState(text, s) == r.end, "endState differs from tokenize");
        if (text.isEmpty()) check(r.end == s, "empty text changed the state");
    }

    LineLexCache cache(text);
    checkCache(cache, text);
    // Edits: position (2 bytes), removed length, inserted length, inserted units.
    for (int edits = 0; !in.atEnd() && edits < 16; ++edits) {
        const qsizetype length = text.size();
        const qsizetype from = qsizetype((in.byte() << 8 | in.byte()) % (length + 1));
        const qsizetype removed = std::min<qsizetype>(in.byte() % 8, length - from);
        const int inserted = in.byte() % 8;
        QString with;
        for (int i = 0; i < inserted; ++i)
            with += QChar(in.unit());

        const auto before = cache.tokens(TextRange{0, text.size()}, text);
        text.replace(from, removed, with);
        const qsizetype delta = with.size() - removed;
        const TextRange changed = cache.update(text, {from, from + with.size()}, delta);
        check(changed.start >= 0 && changed.start <= from && changed.end >= from + with.size() &&
                  changed.end <= text.size(),
              "reported range does not cover the edit");
        checkCache(cache, text);

        // Outside the reported range every token is the one from before, shifted past the edit.
        const auto after = cache.tokens(TextRange{0, text.size()}, text);
        std::vector<Token> oldHead, newHead, oldTail, newTail;
        for (const Token& t : before) {
            if (t.range.end <= changed.start) oldHead.push_back(t);
            if (t.range.start >= changed.end - delta) oldTail.push_back({t.kind, t.range.shifted(delta)});
        }
        for (const Token& t : after) {
            if (t.range.end <= changed.start) newHead.push_back(t);
            if (t.range.start >= changed.end) newTail.push_back(t);
        }
        check(oldHead == newHead, "tokens before the reported range changed");
        check(oldTail == newTail, "tokens after the reported range changed");
    }
    return 0;
}
