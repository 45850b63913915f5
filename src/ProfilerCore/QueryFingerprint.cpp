#include "ProfilerCore/QueryFingerprint.h"

#include "SQLKit/Text/Regex.h"
#include "SQLKit/Text/Unicode.h"

#include <QVarLengthArray>

using namespace Qt::Literals::StringLiterals;

namespace orvek::QueryFingerprint {

namespace {

constexpr qsizetype kReadLimit = 8000;

// The two list patterns, compiled once and shared read-only by every thread.
struct Patterns {
    Regex inList;
    Regex valueRows;
};

const Patterns& patterns() {
    static const Patterns compiled{
        *Regex::compile(uR"((?i)\bIN \(\?(?:, \?)+\))"),
        *Regex::compile(uR"((?i)\bVALUES (\((?:\?, )*\?\))(?:, \(\?(?:, \?)*\))+)")};
    return compiled;
}

char32_t codePointAt(QStringView s, qsizetype i, qsizetype* width) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    *width = 1;
    return c.unicode();
}

bool isNumber(char32_t c) {
    return QChar::isNumber(c);
}

bool isIdentifierChar(char32_t c) {
    return QChar::isLetterOrNumber(c) || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

bool isHexDigit(char32_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
}

bool isWhite(char32_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || QChar::isSpace(c);
}

// The fingerprint being written: units appended inline, on the stack for statements of ordinary
// length.
class Output {
public:
    qsizetype size() const { return m_units.size(); }
    bool isEmpty() const { return m_units.isEmpty(); }
    QChar operator[](qsizetype i) const { return QChar(m_units[i]); }
    QChar back() const { return QChar(m_units.back()); }
    Output& operator+=(QChar c) {
        m_units.append(c.unicode());
        return *this;
    }
    Output& operator+=(QStringView text) {
        m_units.append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        return *this;
    }
    void truncate(qsizetype size) { m_units.resize(size); }

private:
    QVarLengthArray<char16_t, 1024> m_units;
};

// Whether the last character of the output continues an identifier; combining marks belong to
// the character before them.
bool lastIsIdentifierChar(const Output& out) {
    qsizetype i = out.size();
    while (i > 0) {
        char32_t c = out[i - 1].unicode();
        qsizetype step = 1;
        if (out[i - 1].isLowSurrogate() && i >= 2 && out[i - 2].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(out[i - 2], out[i - 1]);
            step = 2;
        }
        if (QChar::isMark(c)) {
            i -= step;
            continue;
        }
        return isIdentifierChar(c);
    }
    return false;
}

void addSpace(Output& out) {
    if (!out.isEmpty() && out.back() != u' ' && out.back() != u'(') out += u' ';
}

void dropTrailingSpaces(Output& out) {
    qsizetype end = out.size();
    while (end > 0 && out[end - 1] == u' ')
        --end;
    out.truncate(end);
}

// Skips a quoted literal whose opening quote is before `i`; returns the position after it.
qsizetype skipString(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i] == u'\'') {
            if (i + 1 < n && s[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

qsizetype skipNumber(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    qsizetype w = 1;
    if (s[i] == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
        while (i < n && isHexDigit(codePointAt(s, i, &w)))
            i += w;
        return i;
    }
    while (i < n) {
        const char32_t c = codePointAt(s, i, &w);
        if (!isNumber(c) && c != u'.') break;
        i += w;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        while (i < n && isNumber(codePointAt(s, i, &w)))
            i += w;
    }
    return i;
}

bool minusStartsNumber(const Output& out) {
    qsizetype i = out.size();
    while (i > 0 && out[i - 1] == u' ')
        --i;
    if (i == 0) return true;
    return QStringView(u"(,=<>+-*/").contains(out[i - 1]);
}

bool isHorizontalSpace(QChar c) {
    return Unicode::isWhitespace(c.unicode());
}

char16_t foldedAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Whether ASCII `text` holds the ASCII `needle` without regard to case.
bool containsAsciiFolded(QStringView text, QStringView needle) {
    const qsizetype n = needle.size();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && foldedAscii(text[i + k].unicode()) == foldedAscii(needle[k].unicode()))
            ++k;
        if (k == n) return true;
    }
    return false;
}

} // namespace

QString normalize(QStringView s) {
    Output out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype width = 1;
        const char32_t c = codePointAt(s, i, &width);
        const char16_t d = i + width < n ? s[i + width].unicode() : 0;
        qsizetype dWidth = 1;
        const char32_t dPoint = i + width < n ? codePointAt(s, i + width, &dWidth) : 0;
        if (isWhite(c)) {
            addSpace(out);
            i += width;
        } else if (c == u'-' && d == u'-') {
            i += 2;
            while (i < n && s[i] != u'\n' && !(s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n'))
                ++i;
            addSpace(out);
        } else if (c == u'/' && d == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
            addSpace(out);
        } else if (c == u'[' || c == u'"') {
            const QChar closing = c == u'[' ? u']' : u'"';
            out += QChar(char16_t(c));
            ++i;
            while (i < n) {
                out += s[i];
                if (s[i] == closing) {
                    if (i + 1 < n && s[i + 1] == closing) {
                        out += s[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if ((c == u'N' || c == u'n') && d == u'\'') {
            if (out.isEmpty() || !lastIsIdentifierChar(out)) {
                i = skipString(s, i + 2);
                out += u'?';
            } else {
                out += QChar(char16_t(c));
                ++i;
            }
        } else if (c == u'\'') {
            i = skipString(s, i + 1);
            out += u'?';
        } else if (isNumber(c) && (out.isEmpty() || !lastIsIdentifierChar(out))) {
            i = skipNumber(s, i);
            out += u'?';
        } else if (c == u'-' && i + 1 < n && isNumber(dPoint) && minusStartsNumber(out)) {
            i = skipNumber(s, i + 1);
            out += u'?';
        } else if (c == u',') {
            dropTrailingSpaces(out);
            out += QStringView(u", ");
            ++i;
        } else if (c == u')') {
            dropTrailingSpaces(out);
            out += u')';
            ++i;
        } else {
            out += s.sliced(i, width);
            i += width;
        }
    }
    // Trim spaces and tabs, then any trailing semicolons.
    qsizetype begin = 0, end = out.size();
    const auto trim = [&] {
        while (begin < end && isHorizontalSpace(out[begin]))
            ++begin;
        while (end > begin && isHorizontalSpace(out[end - 1]))
            --end;
    };
    trim();
    while (end > begin && out[end - 1] == u';') {
        --end;
        trim();
    }
    QString result(end - begin, Qt::Uninitialized);
    char16_t* r = reinterpret_cast<char16_t*>(result.data());
    qsizetype written = 0;
    for (qsizetype k = begin; k < end; ++k) {
        r[written++] = out[k].unicode();
        if (out[k] == u',' && k + 2 < end && out[k + 1] == u' ' && out[k + 2] == u' ') {
            r[written++] = u' ';
            k += 2;
        }
    }
    result.truncate(written);
    return result;
}

std::optional<QString> executeSQLStatement(QStringView x) {
    QStringView s = Unicode::trimmedWhitespaceAndLineBreaks(x);
    if (s.startsWith(u"execute ", Qt::CaseInsensitive))
        s = s.sliced(8);
    else if (s.startsWith(u"exec ", Qt::CaseInsensitive))
        s = s.sliced(5);
    if (s.startsWith(u"sys.sp_executesql", Qt::CaseInsensitive))
        s = s.sliced(17);
    else if (s.startsWith(u"sp_executesql", Qt::CaseInsensitive))
        s = s.sliced(13);
    if (s.size() >= x.size()) return std::nullopt;
    while (s.startsWith(u' '))
        s = s.sliced(1);
    if (s.startsWith(u'N') || s.startsWith(u'n')) s = s.sliced(1);
    if (!s.startsWith(u'\'')) return std::nullopt;
    QString inner;
    inner.reserve(s.size());
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
                inner += u'\'';
                ++i;
                continue;
            }
            return inner;
        }
        inner += s[i];
    }
    return std::nullopt;
}

QString of(QStringView text) {
    if (text.size() > kReadLimit) text = Unicode::graphemePrefix(text, kReadLimit);
    if (const auto inner = executeSQLStatement(text)) return of(*inner);
    QString f = normalize(text);
    // Most statements hold neither list; the patterns run only when they might match. An ASCII
    // fingerprint is searched by folding ASCII letters alone, which is what folding gives it.
    bool ascii = true;
    for (QChar c : f)
        ascii = ascii && c.unicode() < 0x80;
    const auto mayHold = [&](QStringView needle) {
        return ascii ? containsAsciiFolded(f, needle) : f.contains(needle, Qt::CaseInsensitive);
    };
    if (mayHold(u"IN (?, ")) f = patterns().inList.replaceAll(f, u"IN (?)");
    if (mayHold(u"VALUES (")) f = patterns().valueRows.replaceAll(f, u"VALUES $1");
    return f;
}

QString key(QStringView fingerprint) {
    // Nearly every fingerprint is ASCII: its lower case by arithmetic, as full case mapping gives it.
    for (QChar c : fingerprint)
        if (c.unicode() >= 0x80) return fingerprint.toString().toLower();
    QString out(fingerprint.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < fingerprint.size(); ++i) {
        const char16_t c = fingerprint[i].unicode();
        o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return out;
}

} // namespace orvek::QueryFingerprint
