#include "ProfilerCore/QueryFingerprint.h"

#include "SQLKit/Text/Regex.h"
#include "TextKit/Unicode.h"

#include <QVarLengthArray>

#include <array>
#include <string_view>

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

// The fingerprint being written: units stored inline, on the stack for statements of ordinary
// length, with room taken once for the longest output the text can give (a comma becomes two).
class Output {
public:
    explicit Output(qsizetype inputSize) { m_units.resize(2 * inputSize + 8); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QChar operator[](qsizetype i) const { return QChar(m_units[i]); }
    QChar back() const { return QChar(m_units[m_size - 1]); }
    Output& operator+=(QChar c) {
        m_units[m_size++] = c.unicode();
        return *this;
    }
    Output& operator+=(QStringView text) {
        for (QChar c : text)
            m_units[m_size++] = c.unicode();
        return *this;
    }
    void truncate(qsizetype size) { m_size = size; }

private:
    QVarLengthArray<char16_t, 1024> m_units;
    qsizetype m_size = 0;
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

// ASCII characters the pass copies unchanged wherever they stand: none of white space, comment,
// quote, bracket, digit, list punctuation or minus.
constexpr std::array<bool, 128> kPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (int c = 0; c < 128; ++c)
        plain[size_t(c)] = c > 0x20 && c != 0x7F;
    for (char c : std::string_view("-/[\"',)0123456789"))
        plain[size_t(c)] = false;
    return plain;
}();

bool isPlainAscii(char16_t c) {
    return kPlainAscii[c];
}

// What \w is for an ASCII character.
bool isAsciiWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool equalsFoldedAt(const char16_t* u, qsizetype n, qsizetype at, std::u16string_view lower) {
    if (at + qsizetype(lower.size()) > n) return false;
    for (size_t k = 0; k < lower.size(); ++k)
        if (foldedAscii(u[at + qsizetype(k)]) != lower[k]) return false;
    return true;
}

bool unitsAt(const char16_t* u, qsizetype n, qsizetype at, std::u16string_view units) {
    return at + qsizetype(units.size()) <= n && std::u16string_view(u + at, units.size()) == units;
}

// One pass over an ASCII fingerprint replacing, left to right, each stretch where a list starts
// at a word's start: `match` gives a stretch's end (or -1) and `write` its replacement.
template <typename Match, typename Write>
QString replaceLists(const QString& f, std::u16string_view word, Match match, Write write) {
    const char16_t* u = reinterpret_cast<const char16_t*>(f.utf16());
    const qsizetype n = f.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (foldedAscii(u[i]) != word[0] || (i > 0 && isAsciiWordChar(u[i - 1])) ||
            !equalsFoldedAt(u, n, i, word))
            continue;
        const qsizetype end = match(u, n, i + qsizetype(word.size()));
        if (end < 0) continue;
        if (out.isNull()) out.reserve(n);
        out.append(QStringView(u + copied, i - copied));
        write(out, QStringView(u + i + word.size(), end - i - qsizetype(word.size())));
        copied = end;
        i = end - 1;
    }
    if (out.isNull()) return f;
    out.append(QStringView(u + copied, n - copied));
    return out;
}

// " (?, ?, ?)" after "IN": two or more placeholders.
qsizetype inListEnd(const char16_t* u, qsizetype n, qsizetype at) {
    if (!unitsAt(u, n, at, u" (?")) return -1;
    at += 3;
    int more = 0;
    while (unitsAt(u, n, at, u", ?")) {
        at += 3;
        ++more;
    }
    return more > 0 && unitsAt(u, n, at, u")") ? at + 1 : -1;
}

// "(?, ?)": a row of placeholders; its end or -1.
qsizetype rowEnd(const char16_t* u, qsizetype n, qsizetype at) {
    if (!unitsAt(u, n, at, u"(?")) return -1;
    at += 2;
    while (unitsAt(u, n, at, u", ?"))
        at += 3;
    return unitsAt(u, n, at, u")") ? at + 1 : -1;
}

// " (?, ?), (?, ?)" after "VALUES": two or more rows.
qsizetype valueRowsEnd(const char16_t* u, qsizetype n, qsizetype at) {
    if (!unitsAt(u, n, at, u" ")) return -1;
    qsizetype end = rowEnd(u, n, at + 1);
    if (end < 0) return -1;
    int more = 0;
    while (unitsAt(u, n, end, u", ")) {
        const qsizetype next = rowEnd(u, n, end + 2);
        if (next < 0) break;
        end = next;
        ++more;
    }
    return more > 0 ? end : -1;
}

} // namespace

QString collapseListsByPattern(const QString& fingerprint) {
    QString f = fingerprint;
    f = patterns().inList.replaceAll(f, u"IN (?)");
    return patterns().valueRows.replaceAll(f, u"VALUES $1");
}

QString normalize(QStringView s) {
    Output out(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // Most characters of a statement are copied as they stand: letters, dots, operators.
        if (const char16_t u = s[i].unicode();
            u < 0x80 && isPlainAscii(u) && !((u == u'N' || u == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            out += QChar(u);
            ++i;
            continue;
        }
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
    if (!ascii) {
        if (mayHold(u"IN (?, ")) f = patterns().inList.replaceAll(f, u"IN (?)");
        if (mayHold(u"VALUES (")) f = patterns().valueRows.replaceAll(f, u"VALUES $1");
        return f;
    }
    // An ASCII fingerprint has its lists collapsed by hand, as the patterns would.
    if (mayHold(u"IN (?, "))
        f = replaceLists(f, u"in", inListEnd, [](QString& out, QStringView) { out += u"IN (?)"; });
    if (mayHold(u"VALUES ("))
        f = replaceLists(f, u"values", valueRowsEnd, [](QString& out, QStringView rows) {
            out += u"VALUES ";
            out += rows.sliced(1, rows.indexOf(u')'));
        });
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
