#include "Persistence/JsonString.h"

namespace orvek::JsonString {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// The escape of an ASCII unit, or null when it stands as itself.
const char* shortEscape(char16_t unit, Slash slash) {
    switch (unit) {
    case u'"':
        return "\\\"";
    case u'\\':
        return "\\\\";
    case u'/':
        // The slash is the one character whose escape depends on the caller; JSON allows both
        // forms.
        return slash == Slash::escaped ? "\\/" : nullptr;
    case u'\b':
        return "\\b";
    case u'\f':
        return "\\f";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case u'\t':
        return "\\t";
    default:
        return nullptr;
    }
}

// \uXXXX for a unit JSON cannot carry as itself (a control character or a lone surrogate).
void appendUnitEscape(char* buffer, char16_t unit) {
    // Fills exactly six characters and adds no terminator, so callers must pass the length along
    // with the buffer.
    buffer[0] = '\\';
    buffer[1] = 'u';
    for (int i = 0; i < 4; ++i)
        buffer[2 + i] = hexDigits[(unit >> (12 - 4 * i)) & 0xF];
}

} // namespace

void appendUtf8(QByteArray& out, QStringView text, Slash slash) {
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            if (const char* escape = shortEscape(unit, slash)) {
                out += escape;
            } else if (unit < 0x20) {
                char buffer[6];
                appendUnitEscape(buffer, unit);
                out.append(buffer, sizeof buffer);
            } else {
                out += char(unit);
            }
            continue;
        }
        char32_t code = unit;
        // The bound keeps a high surrogate at the very end from reading past the text; it then
        // falls to the lone-surrogate branch. In a pair, ++i consumes the second half: D83D DE00
        // becomes U+1F600.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            char buffer[6];
            appendUnitEscape(buffer, unit);
            out.append(buffer, sizeof buffer);
            continue;
        }
        // The lead byte shows the length, and each later byte carries six bits. U+20AC takes the
        // middle branch: E2, then 82, and AC from the shared last line.
        if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
        }
        // The lowest six bits end the two-, three- and four-byte forms alike.
        out += char(0x80 | (code & 0x3F));
    }
    out += '"';
}

void append(QString& out, QStringView text, Slash slash) {
    out += u'"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            if (const char* escape = shortEscape(unit, slash)) {
                out += QLatin1StringView(escape);
            } else if (unit < 0x20) {
                char buffer[6];
                appendUnitEscape(buffer, unit);
                out += QLatin1StringView(buffer, sizeof buffer);
            } else {
                out += QChar(unit);
            }
            continue;
        }
        // A valid pair is copied as its two units, as the output is UTF-16 too. Only a surrogate
        // without its partner is escaped, which keeps the result convertible to UTF-8 without
        // loss.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += QChar(unit);
            out += text[++i];
        } else if (QChar::isSurrogate(unit)) {
            char buffer[6];
            appendUnitEscape(buffer, unit);
            out += QLatin1StringView(buffer, sizeof buffer);
        } else {
            out += QChar(unit);
        }
    }
    out += u'"';
}

} // namespace orvek::JsonString
