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
    Code c;
    c.present = true;
    c.kind = t->kind;
    c.word = facts.word;
    c.facts = facts;
    c.ch = text.size() == 1 ? text[0].unicode() : char16_t(0);
    c.doubleColon = text == u"::";
    return c;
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
// per token. `kindAt(at)` gives a token's kind and `read(at, into)` fills the window's record of a
// code token but its index and kind.
template <typename Flags, typename KindAt, typename Read>
Flags casingFlags(size_t total, KindAt&& kindAt, Read&& read, bool byToken) {
    size_t codeCount = 0;
    if (!byToken)
        for (size_t at = 0; at < total; ++at)
            codeCount += isTriviaKind(kindAt(at)) ? 0 : 1;
    Flags out(byToken ? total : codeCount, false);

    // A window of four code tokens slides over the list; each token is looked up once. The window
    // is a ring written a token at a time: shifting four whole records down each step costs more than
    // the tests themselves (the copies stall on reading back what was just written).
    size_t scan = 0;
    auto nextCode = [&](Code& into) {
        TokenKind kind = TokenKind::whitespace;
        while (scan < total && isTriviaKind(kind = kindAt(scan)))
            ++scan;
        if (scan >= total) {
            into = Code{};
            return;
        }
        // Field by field, as codeOf would build it: a record built aside and copied in whole is
        // read back wider than it was written.
        const size_t at = scan++;
        into.present = true;
        into.kind = kind;
        into.index = at;
        read(at, into);
    };
    Code ring[4];
    size_t base = 0; // ring[base]: the token two before the current one
    nextCode(ring[2]);
    nextCode(ring[3]);

    CasingWindow window;
    // Until the window's current token runs past the last code token.
    for (size_t i = 0; ring[(base + 2) & 3].present; ++i) {
        const Code& c = ring[(base + 2) & 3];
        if (window.step(ring[base & 3], ring[(base + 1) & 3], c, ring[(base + 3) & 3]))
            out[byToken ? c.index : i] = true;

        // The old prev2 leaves the window; its slot takes the token after next.
        nextCode(ring[base & 3]);
        ++base;
    }
    return out;
}

// casingFlags over a token list and its text, the facts given read for words only.
template <typename Flags>
Flags casingFlags(const std::vector<Token>& tokens, QStringView source, const std::vector<WordFacts>& facts,
                  bool byToken) {
    return casingFlags<Flags>(
        tokens.size(), [&](size_t at) { return tokens[at].kind; },
        [&](size_t at, Code& into) {
            const Token& t = tokens[at];
            const QStringView text = tokenText(t, source);
            into.ch = text.size() == 1 ? text[0].unicode() : char16_t(0);
            into.doubleColon = text == u"::";
            if (isWordToken(t)) {
                into.facts = facts[at];
                into.word = into.facts.word;
            } else {
                into.facts = WordFacts{};
                into.word = FormatWord::other;
            }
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
    const std::vector<TokenShape>& shapes = reading.shapes;
    const std::vector<WordFacts>& facts = reading.facts;
    return casingFlags<std::vector<std::uint8_t>>(
        shapes.size(), [&](size_t at) { return shapes[at].kind; },
        [&](size_t at, Code& into) {
            const TokenShape& shape = shapes[at];
            into.ch = shape.ch;
            into.doubleColon = shape.flags & TokenShape::doubleColonFlag;
            into.facts = facts[at]; // empty for tokens but words
            into.word = shape.word;
        },
        true);
}

} // namespace orvek
