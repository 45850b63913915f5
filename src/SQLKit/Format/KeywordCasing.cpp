#include "SQLKit/Format/KeywordCasing.h"

#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Lexing/Keywords.h"

namespace orvek {

namespace {

using W = FormatWord;

// A code token with its word looked up once, and what the tests ask of its text read once: the window
// holds no text, so a list read from the formatter's token shapes never reads the tokens' texts.
struct Code {
    bool present = false; // false past either end of the list
    TokenKind kind = TokenKind::whitespace;
    W word = W::other;
    WordFacts facts;
    char16_t ch = 0;          // the text's one character, when it is one character long
    bool doubleColon = false; // the text is "::"
    size_t index = 0;         // the token's index in its list
};

// isChar(text, ch) for a token of the casing pass's window, which reads its one character once.
bool is(const Code& c, char16_t ch) {
    return c.ch == ch;
}

bool isTypeArgFunction(W w) {
    return w == W::CONVERT || w == W::TRY_CONVERT;
}
bool isCastFunction(W w) {
    return w == W::CAST || w == W::TRY_CAST;
}
bool isDatePartFunction(W w) {
    return w == W::DATEADD || w == W::DATEDIFF || w == W::DATEDIFF_BIG || w == W::DATEPART ||
           w == W::DATENAME || w == W::DATETRUNC || w == W::DATE_BUCKET;
}
bool isStatementHead(W w) {
    switch (w) {
    case W::SELECT:
    case W::INSERT:
    case W::UPDATE:
    case W::DELETE:
    case W::MERGE:
    case W::WITH:
    case W::DECLARE:
    case W::SET:
    case W::EXEC:
    case W::EXECUTE:
    case W::IF:
    case W::WHILE:
    case W::CREATE:
    case W::ALTER:
    case W::DROP:
    case W::PRINT:
    case W::RETURN:
    case W::FETCH:
    case W::OPEN:
    case W::CLOSE:
        return true;
    default:
        return false;
    }
}

bool isKind(const Code& c, TokenKind kind) {
    return c.present && c.kind == kind;
}
bool isName(const Code& c) {
    return c.present && (c.kind == TokenKind::identifier || c.kind == TokenKind::quotedIdentifier);
}

bool contextual(W word, const Code& prev, const Code& prev2, const Code& next) {
    const W p = prev.word, p2 = prev2.word, n = next.word;
    switch (word) {
    case W::TRY:
    case W::CATCH:
        return p == W::BEGIN || p == W::END;
    case W::NEXT:
        return p == W::FETCH || n == W::VALUE;
    case W::FIRST:
        return p == W::FETCH;
    case W::ROW:
    case W::ROWS:
        return p2 == W::OFFSET || p2 == W::NEXT || p2 == W::FIRST || p == W::CURRENT || n == W::FETCH ||
               n == W::ONLY || n == W::BETWEEN || n == W::UNBOUNDED || n == W::CURRENT;
    case W::ONLY:
        return p == W::ROW || p == W::ROWS;
    case W::OFFSET:
        return isKind(next, TokenKind::number) || isKind(next, TokenKind::variable) || is(next, u'(');
    case W::APPLY:
        return p == W::CROSS || p == W::OUTER;
    case W::PARTITION:
        return n == W::BY;
    case W::OUTPUT:
    case W::OUT:
        return n == W::INSERTED || n == W::DELETED || is(next, u'$') || isKind(prev, TokenKind::variable) ||
               is(prev, u')') || (isKind(prev, TokenKind::identifier) && prev.facts.isDataType());
    case W::TIES:
        return p == W::WITH;
    case W::NOCOUNT:
    case W::XACT_ABORT:
        return p == W::SET;
    case W::NOLOCK:
    case W::NOWAIT:
    case W::RECOMPILE:
    case W::SCHEMABINDING:
    case W::ENCRYPTION:
        return p == W::WITH || ((is(prev, u'(') || is(prev, u',')) && (is(next, u')') || is(next, u',')));
    case W::READONLY:
        return isName(prev) &&
               (!next.present || is(next, u',') || is(next, u')') || n == W::AS || n == W::WITH);
    case W::MATCHED:
        return p == W::WHEN || p == W::NOT;
    case W::TARGET:
    case W::SOURCE:
        return p == W::BY;
    case W::DELAY:
    case W::TIME:
        return p == W::WAITFOR;
    case W::TYPE:
        return p == W::CREATE || p == W::ALTER || p == W::DROP || next.doubleColon;
    case W::THROW:
        return !prev.present || is(prev, u';') || p == W::BEGIN || p == W::CATCH || p == W::TRY ||
               p == W::ELSE || p == W::END || !next.present || is(next, u';') ||
               isKind(next, TokenKind::variable) || isKind(next, TokenKind::string) ||
               isKind(next, TokenKind::number);
    case W::RETURNS:
        return is(prev, u')');
    case W::INCLUDE:
        return is(next, u'(');
    case W::USING:
        return isName(prev) || is(prev, u')');
    default:
        return false;
    }
}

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

struct Paren {
    W opener = W::other;
    bool openerIsDataType = false;
    bool columnList = false;
};

} // namespace

bool KeywordCasing::contextualKeywordPosition(QStringView word, const Token* prev, const Token* prev2,
                                              const Token* next, QStringView source) {
    if (!Keywords::isContextual(word)) return false;
    return contextual(formatWord(word), codeOf(prev, source), codeOf(prev2, source), codeOf(next, source));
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

    std::vector<Paren> stack;
    W head = W::other;
    // The last code token that is not a name or a "." (for the column-list test of "(").
    bool haveOther = false;
    W lastOther = W::other;
    // Until the window's current token runs past the last code token.
    for (size_t i = 0; ring[(base + 2) & 3].present; ++i) {
        const Code& prev2 = ring[base & 3];
        const Code& prev = ring[(base + 1) & 3];
        const Code& c = ring[(base + 2) & 3];
        const Code& next = ring[(base + 3) & 3];
        const bool touchesDot = is(prev, u'.') || is(next, u'.');
        const TokenKind kind = c.kind;

        bool flag = false;
        if (kind == TokenKind::keyword && !touchesDot) {
            flag = c.facts.isReserved() || contextual(c.word, prev, prev2, next);
        } else if (kind == TokenKind::identifier && !touchesDot) {
            const Paren* top = stack.empty() ? nullptr : &stack.back();
            const W opener = top ? top->opener : W::other;
            const bool declaring = head == W::DECLARE || head == W::CREATE || head == W::ALTER;
            if (is(next, u'(') && c.facts.isFunction()) {
                flag = true;
            } else if (c.facts.isDataType()) {
                if (declaring && isKind(prev, TokenKind::variable))
                    flag = true;
                else if (prev.word == W::AS && isCastFunction(opener))
                    flag = true;
                else if (prev.word == W::AS && isKind(prev2, TokenKind::variable) && declaring)
                    flag = true;
                else if (is(prev, u'(') && isTypeArgFunction(opener))
                    flag = true;
                else if (prev.word == W::RETURNS)
                    flag = true;
                else if (isName(prev) && top && top->columnList && (is(prev2, u'(') || is(prev2, u',')))
                    flag = true;
                else if (isName(prev) && head == W::ALTER &&
                         (prev2.word == W::ADD || prev2.word == W::COLUMN))
                    flag = true;
                else if (c.word == W::MAX && is(prev, u'('))
                    flag = top && top->openerIsDataType;
            } else {
                flag = is(prev, u'(') && is(next, u',') && isDatePartFunction(opener);
            }
        }
        if (flag) out[byToken ? c.index : i] = true;

        if (is(c, u'(')) {
            Paren paren;
            if (prev.present && (prev.kind == TokenKind::keyword || prev.kind == TokenKind::identifier)) {
                paren.opener = prev.word;
                paren.openerIsDataType = prev.facts.isDataType();
            }
            // A column list follows TABLE, possibly through a (dotted, quoted) name.
            paren.columnList = haveOther && lastOther == W::TABLE;
            stack.push_back(paren);
        } else if (is(c, u')')) {
            if (!stack.empty()) stack.pop_back();
        } else if (is(c, u';')) {
            head = W::other;
        } else if (kind == TokenKind::keyword && stack.empty() && isStatementHead(c.word)) {
            head = c.word;
        }
        if (!(kind == TokenKind::identifier || kind == TokenKind::quotedIdentifier || is(c, u'.'))) {
            haveOther = true;
            lastOther = c.word;
        }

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
                into.word = W::other;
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
