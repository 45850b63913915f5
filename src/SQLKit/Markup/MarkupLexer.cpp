/*
 * Cuts XML or JSON text into coloured ranges with two hand-written state machines. The XML loop
 * picks a step by the current state; each step looks at the unit at i, may append a token, moves i
 * forward and may change the state. JSON needs a state only for a string left open, so it runs as
 * one loop. The state returned at the end can be passed in with the text that follows, which lets
 * a caller lex piece by piece.
 */
#include "SQLKit/Markup/MarkupLexer.h"

namespace orvek {

namespace {

using Kind = MarkupTokenKind;

// Deliberately loose: a digit, a dot or a hyphen may also come first, and every unit above 0x7F
// counts, so both halves of a surrogate pair stay in one name.
bool isNameUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' ||
           c == u'.' || c == u':' || c == u'_' || c > 0x7F;
}

bool isMarkupBlank(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isMarkupDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A cursor over the code units; every look-ahead is bounds-checked here.
struct Units {
    const char16_t* u;
    qint64 n;

    // Past the end this gives 0, the same as a real NUL unit, so a caller that must tell them
    // apart also compares i with n. A negative i is not caught.
    char16_t at(qint64 i) const { return i < n ? u[i] : char16_t(0); }

    bool startsWith(qint64 i, std::u16string_view s) const {
        if (i + qint64(s.size()) > n) return false;
        return std::u16string_view(u + i, s.size()) == s;
    }

    // The first occurrence of s at or after i, or -1.
    qint64 find(qint64 i, std::u16string_view s) const {
        if (i >= n) return -1;
        const std::u16string_view all(u, size_t(n));
        // The search covers the whole text but begins at i, so the result is an offset in the text
        // and needs no shifting.
        const auto k = all.find(s, size_t(i));
        return k == std::u16string_view::npos ? -1 : qint64(k);
    }

    qint64 find(qint64 i, char16_t c) const {
        for (qint64 k = i; k < n; ++k)
            if (u[k] == c) return k;
        return -1;
    }
};

Units unitsOf(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), qint64(text.size())};
}

// A construct that runs to `closer`: a token through it and `normal`, or to the end keeping `open`.
void closeConstruct(const Units& t, qint64& i, std::u16string_view closer, Kind kind, MarkupState open,
                    MarkupState& state, std::vector<MarkupToken>& out, qint64 searchFrom) {
    // searchFrom lies past the opener when a construct starts, so opener and closer cannot share
    // units: in <!--> the search begins at 4 and finds no -->. A resumed construct searches from i
    // itself.
    const qint64 k = t.find(searchFrom, closer);
    if (k >= 0) {
        const qint64 end = k + qint64(closer.size());
        out.push_back({kind, {i, end}});
        i = end;
        state = MarkupState::normal();
    } else {
        out.push_back({kind, {i, t.n}});
        i = t.n;
        state = open;
    }
}

void xmlTagStep(const Units& t, qint64& i, MarkupState& state, std::vector<MarkupToken>& out) {
    const char16_t c = t.u[i];
    if (isMarkupBlank(c)) {
        ++i;
    } else if (c == u'"' || c == u'\'') {
        // Only the quote that opened the value can close it, so the other kind may appear inside.
        // If none follows, the quote is kept in the state for the next piece of text.
        const qint64 k = t.find(i + 1, c);
        if (k >= 0) {
            out.push_back({Kind::string, {i, k + 1}});
            i = k + 1;
        } else {
            out.push_back({Kind::string, {i, t.n}});
            i = t.n;
            state = MarkupState::xmlValue(c);
        }
    } else if (c == u'/' && t.at(i + 1) == u'>' && i + 1 < t.n) {
        out.push_back({Kind::punctuation, {i, i + 2}});
        i += 2;
        state = MarkupState::normal();
    } else if (c == u'>') {
        out.push_back({Kind::punctuation, {i, i + 1}});
        i += 1;
        // Back to text. Until a > or /> is reached the state stays xmlTag, across line breaks too.
        state = MarkupState::normal();
    } else if (isNameUnit(c)) {
        qint64 k = i + 1;
        while (k < t.n && isNameUnit(t.u[k]))
            ++k;
        out.push_back({Kind::attribute, {i, k}});
        i = k;
    } else {
        out.push_back({Kind::punctuation, {i, i + 1}});
        i += 1;
    }
}

void xmlNormalStep(const Units& t, qint64& i, MarkupState& state, std::vector<MarkupToken>& out) {
    const char16_t c = t.u[i];
    if (c == u'&') {
        qint64 k = i + 1;
        // The bound lets the run grow to 33 units, one more than is accepted, so that a name that
        // is too long can be told from one of exactly 32.
        while (k < t.n && k - (i + 1) <= 32 && (isNameUnit(t.u[k]) || t.u[k] == u'#'))
            ++k;
        const qint64 run = k - (i + 1);
        // For &amp; at 0 the run is 3 and the token covers 0 to 5. If the name is empty, too long
        // or lacks its semicolon, only the ampersand is skipped and the rest is read as text.
        if (run >= 1 && run <= 32 && k < t.n && t.u[k] == u';') {
            out.push_back({Kind::literal, {i, k + 1}});
            i = k + 1;
        } else {
            ++i;
        }
        return;
    }
    if (c == u'<') {
        // Comments and CDATA must be tested before the general <! case below, which would end them
        // at the first >.
        if (t.startsWith(i, u"<!--")) {
            closeConstruct(t, i, u"-->", Kind::comment, MarkupState::xmlComment(), state, out, i + 4);
            return;
        }
        if (t.startsWith(i, u"<![CDATA[")) {
            closeConstruct(t, i, u"]]>", Kind::string, MarkupState::xmlCData(), state, out, i + 9);
            return;
        }
        if (i + 1 < t.n && (t.u[i + 1] == u'?' || t.u[i + 1] == u'!')) {
            closeConstruct(t, i, u">", Kind::literal, MarkupState::xmlDeclaration(), state, out, i + 2);
            return;
        }
        // For </a> the punctuation covers 0 to 2 and the tag name 2 to 3; the > is left to
        // xmlTagStep. With no name directly after the bracket there is no tag token, and a later
        // name becomes an attribute.
        const qint64 width = (i + 1 < t.n && t.u[i + 1] == u'/') ? 2 : 1;
        out.push_back({Kind::punctuation, {i, i + width}});
        i += width;
        qint64 k = i;
        while (k < t.n && isNameUnit(t.u[k]))
            ++k;
        if (k > i) {
            out.push_back({Kind::tag, {i, k}});
            i = k;
        }
        state = MarkupState::xmlTag();
        return;
    }
    // The unit at i is neither & nor <, so the run starts one further on and always makes
    // progress.
    qint64 k = i + 1;
    while (k < t.n && t.u[k] != u'&' && t.u[k] != u'<')
        ++k;
    i = k;
}

// Scans a JSON string body from i; returns the offset just past the closing quote, or -1.
qint64 scanJsonString(const Units& t, qint64 i) {
    while (i < t.n) {
        if (t.u[i] == u'\\') {
            // The escaped unit is skipped unseen, so an escaped quote does not end the string. A
            // backslash as the last unit moves i past n, which ends the loop and returns -1.
            i += 2;
        } else if (t.u[i] == u'"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

} // namespace

namespace MarkupLexer {

MarkupLexResult xml(QStringView text, MarkupState from) {
    const Units t = unitsOf(text);
    MarkupLexResult result{{}, from};
    MarkupState& state = result.end;
    auto& out = result.tokens;
    // A JSON state means nothing here and is dropped. With empty text nothing is lexed and the
    // given state is returned unchanged.
    if (t.n > 0 && state.kind == MarkupState::Kind::jsonString) state = MarkupState::normal();
    qint64 i = 0;
    while (i < t.n) {
        switch (state.kind) {
        case MarkupState::Kind::xmlValue: {
            const qint64 k = t.find(i, state.quote);
            if (k >= 0) {
                out.push_back({Kind::string, {i, k + 1}});
                i = k + 1;
                state = MarkupState::xmlTag();
            } else {
                out.push_back({Kind::string, {i, t.n}});
                i = t.n;
            }
            break;
        }
        case MarkupState::Kind::xmlComment:
            // The state is passed twice: by value as the one to keep if no closer is found, and by
            // reference as the one to update.
            closeConstruct(t, i, u"-->", Kind::comment, state, state, out, i);
            break;
        case MarkupState::Kind::xmlCData:
            closeConstruct(t, i, u"]]>", Kind::string, state, state, out, i);
            break;
        case MarkupState::Kind::xmlDeclaration:
            closeConstruct(t, i, u">", Kind::literal, state, state, out, i);
            break;
        case MarkupState::Kind::xmlTag:
            xmlTagStep(t, i, state, out);
            break;
        case MarkupState::Kind::normal:
        case MarkupState::Kind::jsonString:
            xmlNormalStep(t, i, state, out);
            break;
        }
    }
    return result;
}

std::vector<MarkupToken> xml(QStringView text) {
    return xml(text, MarkupState::normal()).tokens;
}

MarkupLexResult json(QStringView text, MarkupState from) {
    const Units t = unitsOf(text);
    MarkupLexResult result{{}, from};
    auto& out = result.tokens;
    if (t.n == 0) return result;
    qint64 i = 0;
    // The rest of a string carried over from earlier text is coloured as a string even if a colon
    // follows. If it does not close, result.end still holds the incoming jsonString.
    if (from.kind == MarkupState::Kind::jsonString) {
        const qint64 k = scanJsonString(t, 0);
        if (k < 0) {
            out.push_back({Kind::string, {0, t.n}});
            return result;
        }
        out.push_back({Kind::string, {0, k}});
        i = k;
    }
    // From here on the lexer is outside a string, so an incoming XML state is dropped as well.
    result.end = MarkupState::normal();
    while (i < t.n) {
        const char16_t c = t.u[i];
        if (isMarkupBlank(c)) {
            ++i;
        } else if (c == u'"') {
            const qint64 k = scanJsonString(t, i + 1);
            if (k < 0) {
                out.push_back({Kind::string, {i, t.n}});
                result.end = MarkupState::jsonString();
                return result;
            }
            // A string is a key when the next unit that is not blank is a colon. The look-ahead
            // does not move i, so the blanks and the colon are read again by the loop.
            qint64 j = k;
            while (j < t.n && isMarkupBlank(t.u[j]))
                ++j;
            out.push_back({j < t.n && t.u[j] == u':' ? Kind::key : Kind::string, {i, k}});
            i = k;
        } else if (c == u'-' || isMarkupDigit(c)) {
            // Takes any mix of digits, signs, dots and exponent letters, so 1-2 is one number
            // token.
            qint64 k = i + 1;
            while (k < t.n && (isMarkupDigit(t.u[k]) || t.u[k] == u'+' || t.u[k] == u'-' || t.u[k] == u'.' ||
                               t.u[k] == u'E' || t.u[k] == u'e'))
                ++k;
            out.push_back({Kind::number, {i, k}});
            i = k;
        } else if (isLetter(c)) {
            qint64 k = i + 1;
            while (k < t.n && isLetter(t.u[k]))
                ++k;
            // The whole run of letters is compared, so trueish is not coloured as true followed by
            // a rest.
            const std::u16string_view word(t.u + i, size_t(k - i));
            if (word == u"true" || word == u"false" || word == u"null")
                out.push_back({Kind::literal, {i, k}});
            i = k;
        } else if (c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}') {
            out.push_back({Kind::punctuation, {i, i + 1}});
            ++i;
        } else {
            ++i;
        }
    }
    return result;
}

std::vector<MarkupToken> json(QStringView text) {
    return json(text, MarkupState::normal()).tokens;
}

MarkupLexResult lex(QStringView text, MarkupLanguage language, MarkupState from) {
    return language == MarkupLanguage::xml ? xml(text, from) : json(text, from);
}

} // namespace MarkupLexer

} // namespace orvek
