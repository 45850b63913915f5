#include "SQLKit/Format/KeywordCasing.h"

#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/KeywordCasingWindow.h"
#include "SQLKit/Lexing/Keywords.h"

namespace orvek {

namespace {

using keyword_casing::CasingWindow;
using keyword_casing::Code;

bool isWordToken(const Token& t) {
    return t.kind == TokenKind::keyword || t.kind == TokenKind::identifier;
}

// Only words can spell one of the words looked for.
Code codeOf(const Token* t, QStringView source, WordFacts facts) {
    if (!t) return {};
    if (!isWordToken(*t)) facts = {};
    const QStringView text = tokenText(*t, source);
    return Code(t->kind, facts.word, facts.classes, text.size() == 1 ? text[0].unicode() : char16_t(0),
                text == u"::");
}

Code codeOf(const Token* t, QStringView source) {
    return codeOf(t, source, t && isWordToken(*t) ? wordFacts(tokenText(*t, source)) : WordFacts{});
}

} // namespace

bool KeywordCasing::contextualKeywordPosition(QStringView word, const Token* prev, const Token* prev2,
                                              const Token* next, QStringView source) {
    if (!Keywords::isContextual(word)) return false;
    return keyword_casing::contextual(formatWord(word), codeOf(prev, source), codeOf(prev2, source),
                                      codeOf(next, source));
}

std::vector<bool> KeywordCasing::flags(const std::vector<Token>& tokens, QStringView source) {
    std::vector<WordFacts> facts(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i)
        if (isWordToken(tokens[i])) facts[i] = wordFacts(tokenText(tokens[i], source));
    return flags(tokens, source, facts);
}

namespace {

bool isTriviaKind(TokenKind kind) {
    return kind == TokenKind::comment || kind == TokenKind::whitespace || kind == TokenKind::newline;
}

// The flags of a list of `total` tokens, one per code token (`byToken` false) or one per token of the
// list, trivia unset. `Flags`: a vector of bool, or of bytes (1 for set) for readers that test a flag
// per token. `kindAt(at)` gives a token's kind and `read(at, kind)` the window's record of a code
// token of that kind.
template <typename Flags, typename KindAt, typename Read>
Flags casingFlags(size_t total, KindAt&& kindAt, Read&& read, bool byToken) {
    size_t codeCount = 0;
    if (!byToken)
        for (size_t at = 0; at < total; ++at)
            codeCount += isTriviaKind(kindAt(at)) ? 0 : 1;
    Flags out(byToken ? total : codeCount, false);

    // A window of four code tokens slides over the list; each token is looked up once.
    size_t scan = 0;
    // The next code token, and its index in the list in `index`.
    auto nextCode = [&](size_t& index) {
        TokenKind kind = TokenKind::whitespace;
        while (scan < total && isTriviaKind(kind = kindAt(scan)))
            ++scan;
        if (scan >= total) return Code{};
        index = scan++;
        return read(index, kind);
    };
    size_t index = 0, nextIndex = 0;
    Code prev2, prev;
    Code c = nextCode(index);
    Code next = nextCode(nextIndex);

    CasingWindow window;
    // Until the window's current token runs past the last code token.
    for (size_t i = 0; c.present(); ++i) {
        if (window.step(prev2, prev, c, next)) out[byToken ? index : i] = true;
        prev2 = prev;
        prev = c;
        c = next;
        index = nextIndex;
        next = nextCode(nextIndex);
    }
    return out;
}

// casingFlags over a token list and its text, the facts given read for words only.
template <typename Flags>
Flags casingFlags(const std::vector<Token>& tokens, QStringView source, const std::vector<WordFacts>& facts,
                  bool byToken) {
    return casingFlags<Flags>(
        tokens.size(), [&](size_t at) { return tokens[at].kind; },
        [&](size_t at, TokenKind kind) {
            const QStringView text = tokenText(tokens[at], source);
            const WordFacts word = isWordToken(tokens[at]) ? facts[at] : WordFacts{};
            return Code(kind, word.word, word.classes, text.size() == 1 ? text[0].unicode() : char16_t(0),
                        text == u"::");
        },
        byToken);
}

} // namespace

std::vector<bool> KeywordCasing::flags(const std::vector<Token>& tokens, QStringView source,
                                       const std::vector<WordFacts>& facts) {
    return casingFlags<std::vector<bool>>(tokens, source, facts, false);
}

std::vector<bool> KeywordCasing::tokenFlags(const std::vector<Token>& tokens, QStringView source,
                                            const std::vector<WordFacts>& facts) {
    return casingFlags<std::vector<bool>>(tokens, source, facts, true);
}

std::vector<std::uint8_t> KeywordCasing::tokenFlagBytes(const std::vector<Token>& tokens, QStringView source,
                                                        const std::vector<WordFacts>& facts) {
    return casingFlags<std::vector<std::uint8_t>>(tokens, source, facts, true);
}

std::vector<std::uint8_t> KeywordCasing::tokenFlagBytes(const TokenReading& reading) {
    const TokenShapes& shapes = reading.shapes;
    const std::vector<WordFacts>& facts = reading.facts;
    return casingFlags<std::vector<std::uint8_t>>(
        shapes.size(), [&](size_t at) { return shapes[at].kind; },
        [&](size_t at, TokenKind kind) {
            const TokenShape& shape = shapes[at];
            // The facts are empty for tokens but words.
            return Code(kind, shape.word, facts[at].classes, shape.ch,
                        shape.flags & TokenShape::doubleColonFlag);
        },
        true);
}

} // namespace orvek
