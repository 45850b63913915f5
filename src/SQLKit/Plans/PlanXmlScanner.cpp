#include "SQLKit/Plans/PlanXmlScanner.h"

#include <type_traits>

namespace orvek {

namespace {

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
}

// ASCII names only; a colon (a namespace prefix) or any other character is left to the full reader.
bool isNameStart(char16_t c) {
    const char16_t lower = c | 0x20;
    return (lower >= u'a' && lower <= u'z') || c == u'_';
}

bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Code units as they compare: a UTF-8 text's bytes as unsigned values.
template <typename Char>
char16_t unit(Char c) {
    if constexpr (sizeof(Char) == 1)
        return char16_t(static_cast<unsigned char>(c));
    else
        return char16_t(c);
}

// Characters XML allows, as code points.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

template <typename Char>
bool sameName(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    return a == b;
}

// Whether an ASCII name as written is `ascii`.
template <typename Char>
bool isAscii(std::basic_string_view<Char> name, std::string_view ascii) {
    if (name.size() != ascii.size()) return false;
    for (size_t i = 0; i < ascii.size(); ++i)
        if (unit(name[i]) != char16_t(ascii[i])) return false;
    return true;
}

template <typename Char>
bool startsWithAsciiNoCase(std::basic_string_view<Char> text, std::string_view ascii) {
    if (text.size() < ascii.size()) return false;
    for (size_t i = 0; i < ascii.size(); ++i)
        if ((unit(text[i]) | 0x20) != (char16_t(ascii[i]) | 0x20)) return false;
    return true;
}

// The character of strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) that
// starts at a byte of 0x80 or more, with `available` bytes from there: its code point and length.
inline bool utf8Character(const unsigned char* p, size_t available, char32_t* code, size_t* length) {
    const unsigned char c = p[0];
    size_t more;
    if (c >= 0xC2 && c <= 0xDF) {
        *code = c & 0x1F;
        more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        *code = c & 0x0F;
        more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
        *code = c & 0x07;
        more = 3;
    } else {
        return false;
    }
    if (available <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80) return false;
        *code = (*code << 6) | (p[k] & 0x3F);
    }
    if ((more == 2 && *code < 0x800) || (more == 3 && (*code < 0x10000 || *code > 0x10FFFF)) ||
        (*code >= 0xD800 && *code <= 0xDFFF))
        return false;
    *length = more + 1;
    return true;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), appended as UTF-16. No
// character takes more units than bytes: the room for all of them is made at once and written
// through, then cut to what was written (a unit at a time through push_back cost a check a unit).
bool appendUtf8(std::string_view bytes, std::u16string* out) {
    const size_t size = bytes.size();
    const size_t from = out->size();
    out->resize(from + size);
    char16_t* const first = out->data() + from;
    char16_t* w = first;
    const auto fail = [&] {
        out->resize(from);
        return false;
    };
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            *w++ = char16_t(c);
            ++i;
            continue;
        }
        char32_t code;
        size_t length;
        if (!utf8Character(reinterpret_cast<const unsigned char*>(bytes.data()) + i, size - i, &code,
                           &length))
            return fail();
        i += length;
        if (code >= 0x10000) {
            *w++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *w++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *w++ = char16_t(code);
        }
    }
    out->resize(from + size_t(w - first));
    return true;
}

// Whether a value's code units are all characters XML allows; `plain` when none needs expanding
// (entities, white-space characters other than the space).
bool checkUnits(QStringView raw, bool* plain) {
    const char16_t* p = raw.utf16();
    const char16_t* const end = p + raw.size();
    *plain = true;
    while (p < end) {
        const char16_t c = *p;
        if (c >= 0x20 && c < 0xD800 && c != u'&') {
            ++p;
            continue;
        }
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') {
            *plain = false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (end - p < 2 || p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
            ++p;
        } else if (c < 0x20 || c < 0xE000 || c > 0xFFFD) {
            return false;
        }
        ++p;
    }
    return true;
}

// Reads a UTF-8 value as the UTF-16 path reads it (strict UTF-8 of characters XML allows, then
// entities replaced and white space normalized as expandInto does) without widening it: each byte
// of the result goes to `put`, never more bytes than it reads. False at the first fault; `plain`,
// when given, tells whether the value reads as written.
template <typename Put>
bool expandUtf8(std::string_view raw, Put put, bool* plain = nullptr) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* const end = p + raw.size();
    bool unchanged = true;
    const auto putCode = [&put](char32_t code) {
        if (code < 0x80) {
            put(char(code));
        } else if (code < 0x800) {
            put(char(0xC0 | (code >> 6)));
            put(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            put(char(0xE0 | (code >> 12)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        } else {
            put(char(0xF0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3F)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        }
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '&') {
            put(char(c));
            ++p;
            continue;
        }
        if (c == '\r') {
            if (++p < end && *p == '\n') ++p;
            put(' ');
            unchanged = false;
            continue;
        }
        if (c == '\n' || c == '\t') {
            put(' ');
            ++p;
            unchanged = false;
            continue;
        }
        if (c == '&') {
            unchanged = false;
            const unsigned char* const name = ++p;
            const unsigned char* semicolon = p;
            while (semicolon < end && *semicolon != ';' && semicolon - p < 12)
                ++semicolon;
            if (semicolon == end || *semicolon != ';') return false;
            const std::string_view entity(reinterpret_cast<const char*>(name), size_t(semicolon - name));
            p = semicolon + 1;
            if (entity == "lt") {
                put('<');
            } else if (entity == "gt") {
                put('>');
            } else if (entity == "amp") {
                put('&');
            } else if (entity == "quot") {
                put('"');
            } else if (entity == "apos") {
                put('\'');
            } else if (entity.size() >= 2 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                const std::string_view digits = entity.substr(hex ? 2 : 1);
                if (digits.empty() || digits.size() > 7) return false;
                char32_t code = 0;
                for (const char d : digits) {
                    int digit;
                    if (d >= '0' && d <= '9')
                        digit = d - '0';
                    else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                        digit = (d | 0x20) - 'a' + 10;
                    else
                        return false;
                    code = code * (hex ? 16 : 10) + char32_t(digit);
                }
                if (!isXmlChar(code)) return false;
                putCode(code);
            } else {
                return false; // an entity no document type declares here
            }
            continue;
        }
        if (c < 0x80) return false; // control characters
        // A character of several bytes, checked as appendUtf8 checks it and kept as written.
        char32_t code;
        size_t length;
        if (!utf8Character(p, size_t(end - p), &code, &length) || !isXmlChar(code)) return false;
        for (size_t k = 0; k < length; ++k)
            put(char(p[k]));
        p += length;
    }
    if (plain) *plain = unchanged;
    return true;
}

} // namespace

QByteArray PlanXmlAttribute::expandedUtf8() const {
    if (!longUtf8.data()) return value.toUtf8();
    if (writtenUtf8.data()) return QByteArray(writtenUtf8.data(), qsizetype(writtenUtf8.size()));
    // Never longer than written: the room is made once and cut to what was put (the pages past it
    // are never touched).
    QByteArray out(qsizetype(longUtf8.size()), Qt::Uninitialized);
    char* w = out.data();
    if (!expandUtf8(longUtf8, [&w](char c) { *w++ = c; })) return {}; // the scan has checked it
    out.truncate(qsizetype(w - out.constData()));
    return out;
}

QString PlanXmlAttribute::text() const {
    return longUtf8.data() ? QString::fromUtf8(expandedUtf8()) : value.toString();
}

template <typename Char>
BasicPlanXmlScanner<Char>::BasicPlanXmlScanner(View text)
    : m_begin(text.data())
    , m_p(text.data())
    , m_end(text.data() + text.size()) {}

template <typename Char>
QStringView BasicPlanXmlScanner<Char>::wide(View text, std::u16string* into) {
    if constexpr (utf8) {
        // Names are ASCII: the scan has checked each of their characters.
        into->clear();
        for (const Char c : text)
            into->push_back(unit(c));
        return QStringView(into->data(), qsizetype(into->size()));
    } else {
        return QStringView(text.data(), qsizetype(text.size()));
    }
}

template <typename Char>
PlanXmlToken BasicPlanXmlScanner<Char>::next() {
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return closeElement();
    }
    while (m_p < m_end && isSpace(unit(*m_p)))
        ++m_p;
    if (m_p == m_end) return m_started && m_open.empty() ? Token::endDocument : Token::unsupported;
    // Text, or anything after the root element.
    if (*m_p != Char('<') || (m_started && m_open.empty())) return Token::unsupported;
    if (++m_p == m_end) return Token::unsupported;
    if (*m_p == Char('/')) return endTag();
    return startTag();
}

template <typename Char>
PlanXmlToken BasicPlanXmlScanner<Char>::closeElement() {
    m_name = wide(m_open.back(), &m_nameBuffer);
    m_open.pop_back();
    return Token::endElement;
}

template <typename Char>
PlanXmlToken BasicPlanXmlScanner<Char>::endTag() {
    ++m_p;
    if (m_open.empty()) return Token::unsupported;
    const View open = m_open.back();
    if (m_end - m_p < std::ptrdiff_t(open.size()) || !sameName(View(m_p, open.size()), open))
        return Token::unsupported;
    m_p += open.size();
    while (m_p < m_end && isSpace(unit(*m_p)))
        ++m_p;
    if (m_p == m_end || *m_p != Char('>')) return Token::unsupported;
    ++m_p;
    return closeElement();
}

template <typename Char>
PlanXmlToken BasicPlanXmlScanner<Char>::startTag() {
    const Char* nameStart = m_p;
    if (!isNameStart(unit(*m_p))) return Token::unsupported; // comments, declarations, instructions
    ++m_p;
    while (m_p < m_end && isNameChar(unit(*m_p)))
        ++m_p;
    const View name(nameStart, size_t(m_p - nameStart));
    m_started = true;
    m_attributes.clear();
    m_attributeNames.clear();
    m_expanded.clear();
    m_expandedSpans.clear();
    for (;;) {
        const Char* beforeSpace = m_p;
        while (m_p < m_end && isSpace(unit(*m_p)))
            ++m_p;
        if (m_p == m_end) return Token::unsupported;
        if (*m_p == Char('>') || *m_p == Char('/')) {
            if (*m_p == Char('/')) {
                if (++m_p == m_end || *m_p != Char('>')) return Token::unsupported;
                m_pendingEnd = true;
            }
            ++m_p;
            break;
        }
        // Attributes are set apart by white space.
        if (m_p == beforeSpace || !isNameStart(unit(*m_p))) return Token::unsupported;
        const Char* attributeStart = m_p;
        while (m_p < m_end && isNameChar(unit(*m_p)))
            ++m_p;
        // Saved plans declare the schema instance prefixes on their root ("xmlns:xsi", "xmlns:xsd")
        // and never use them; a declaration binds a name and reads nothing else. Any name that
        // uses a prefix still ends the scan.
        bool declaresPrefix = false;
        if (m_p < m_end && *m_p == Char(':') &&
            isAscii(View(attributeStart, size_t(m_p - attributeStart)), "xmlns")) {
            if (++m_p == m_end || !isNameStart(unit(*m_p))) return Token::unsupported;
            const Char* prefixStart = m_p;
            while (m_p < m_end && isNameChar(unit(*m_p)))
                ++m_p;
            // The "xml" names are reserved to XML itself.
            if (startsWithAsciiNoCase(View(prefixStart, size_t(m_p - prefixStart)), "xml"))
                return Token::unsupported;
            declaresPrefix = true;
        }
        const View attributeName(attributeStart, size_t(m_p - attributeStart));
        while (m_p < m_end && isSpace(unit(*m_p)))
            ++m_p;
        if (m_p == m_end || *m_p != Char('=')) return Token::unsupported;
        ++m_p;
        while (m_p < m_end && isSpace(unit(*m_p)))
            ++m_p;
        if (m_p == m_end || (*m_p != Char('"') && *m_p != Char('\''))) return Token::unsupported;
        const Char quote = *m_p++;
        for (const View& earlier : m_attributeNames)
            if (sameName(earlier, attributeName)) return Token::unsupported;
        QStringView nameView;
        if constexpr (utf8) {
            m_expandedSpans.emplace_back(-1 - std::ptrdiff_t(m_attributes.size()), m_expanded.size());
            for (const Char c : attributeName)
                m_expanded.push_back(unit(c));
        } else {
            nameView = QStringView(attributeName.data(), qsizetype(attributeName.size()));
        }
        // Namespace declarations are read as text below; every other value may be left as written.
        const bool mayStayWritten = !declaresPrefix && !isAscii(attributeName, "xmlns");
        // The value as it reads now; a view into the buffers is taken again once they stop growing.
        QStringView value;
        if (!attributeValue(quote, mayStayWritten, &value)) return Token::unsupported;
        // A default namespace bound to one of the names XML reserves is an error the full reader reports.
        if (isAscii(attributeName, "xmlns") && value.startsWith(u"http://www.w3.org/"))
            return Token::unsupported;
        // A prefix can't be unbound, nor bound to the names reserved for XML's own prefixes.
        if (declaresPrefix && (value.isEmpty() || value.startsWith(u"http://www.w3.org/XML/") ||
                               value.startsWith(u"http://www.w3.org/2000/xmlns")))
            return Token::unsupported;
        m_attributeNames.push_back(attributeName);
        m_attributes.push_back({nameView, value, m_written, m_long});
    }
    // The expanded names and values are all written; their views can be taken now.
    for (size_t i = 0; i < m_expandedSpans.size(); ++i) {
        const auto [index, offset] = m_expandedSpans[i];
        const size_t end = i + 1 < m_expandedSpans.size() ? m_expandedSpans[i + 1].second : m_expanded.size();
        const QStringView view(m_expanded.data() + offset, qsizetype(end - offset));
        if (index < 0)
            m_attributes[size_t(-1 - index)].name = view;
        else
            m_attributes[size_t(index)].value = view;
    }
    m_name = wide(name, &m_nameBuffer);
    m_open.push_back(name);
    return Token::startElement;
}

// Reads a value up to its closing quote; values with entities or white-space characters other
// than the space are expanded into m_expanded, as is every value of a UTF-8 text but a long one
// the scan itself need not read (`mayStayWritten`), which is left as written.
template <typename Char>
bool BasicPlanXmlScanner<Char>::attributeValue(Char quote, bool mayStayWritten, QStringView* value) {
    const Char* start = m_p;
    m_long = {};
    if constexpr (utf8) {
        // The quote and "<" are ASCII, never part of a longer character.
        while (m_p < m_end && *m_p != quote && *m_p != '<')
            ++m_p;
        if (m_p == m_end || *m_p == '<') return false;
        const std::string_view written(start, size_t(m_p - start));
        if (mayStayWritten && written.size() >= planXmlLongValueBytes) {
            // Checked here as it would be expanded, and expanded only by a reader that asks for
            // it, then straight to UTF-8.
            bool plain = true;
            const auto nowhere = [](char) {};
            if (!expandUtf8(written, nowhere, &plain)) return false;
            ++m_p;
            m_written = plain ? written : std::string_view();
            m_long = written;
            *value = QStringView();
            return true;
        }
        // Decoded straight into its place among the values and expanded there: an entity or a
        // line break is never shorter than what it stands for, so the expanded text never passes
        // the place it is read from. A statement of a script of megabytes is held once as UTF-16
        // here, not twice.
        const size_t offset = m_expanded.size();
        if (!appendUtf8(std::string_view(start, size_t(m_p - start)), &m_expanded)) return false;
        ++m_p;
        const QStringView raw(m_expanded.data() + offset, qsizetype(m_expanded.size() - offset));
        bool plain = true;
        if (!checkUnits(raw, &plain)) return false;
        m_expandedSpans.emplace_back(std::ptrdiff_t(m_attributes.size()), offset);
        m_written = {};
        if (plain) {
            m_written = std::string_view(start, size_t(m_p - 1 - start));
        } else {
            char16_t* out = m_expanded.data() + offset;
            if (!expandInto(raw, [&out](char16_t c) { *out++ = c; })) return false;
            m_expanded.resize(size_t(out - m_expanded.data()));
        }
        *value = QStringView(m_expanded.data() + offset, qsizetype(m_expanded.size() - offset));
        return true;
    } else {
        bool plain = true;
        while (m_p < m_end) {
            const char16_t c = *m_p;
            // The common case first: an ordinary character below the surrogates.
            if (c >= 0x20 && c < 0xD800 && c != quote && c != u'&' && c != u'<') {
                ++m_p;
                continue;
            }
            if (c == quote) break;
            if (c == u'<') return false;
            if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') {
                plain = false;
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                if (m_end - m_p < 2 || m_p[1] < 0xDC00 || m_p[1] > 0xDFFF) return false;
                ++m_p;
            } else if (c < 0x20 || c < 0xE000 || c > 0xFFFD) {
                return false; // control characters, a lone low surrogate, U+FFFE and U+FFFF
            }
            ++m_p;
        }
        if (m_p == m_end) return false;
        const QStringView raw(start, m_p - start);
        ++m_p;
        if (plain) {
            *value = raw;
            return true;
        }
        const size_t offset = m_expanded.size();
        m_expandedSpans.emplace_back(std::ptrdiff_t(m_attributes.size()), offset);
        if (!expand(raw)) return false;
        *value = QStringView(m_expanded.data() + offset, qsizetype(m_expanded.size() - offset));
        return true;
    }
}

// Appends the value as XML reads it: entities replaced, every white-space character a space, a
// carriage return and line feed one space.
template <typename Char>
bool BasicPlanXmlScanner<Char>::expand(QStringView raw) {
    return expandInto(raw, [this](char16_t c) { m_expanded += c; });
}

// Writes the value as XML reads it, a unit at a time, to `put`; never more units than it reads.
template <typename Char>
template <typename Put>
bool BasicPlanXmlScanner<Char>::expandInto(QStringView raw, Put put) {
    const char16_t* p = raw.utf16();
    const char16_t* const end = p + raw.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c == u'\r') {
            if (p < end && *p == u'\n') ++p;
            put(u' ');
        } else if (c == u'\n' || c == u'\t') {
            put(u' ');
        } else if (c != u'&') {
            put(c);
        } else {
            const char16_t* semicolon = p;
            while (semicolon < end && *semicolon != u';' && semicolon - p < 12)
                ++semicolon;
            if (semicolon == end || *semicolon != u';') return false;
            const std::u16string_view entity(p, size_t(semicolon - p));
            p = semicolon + 1;
            if (entity == u"lt") {
                put(u'<');
            } else if (entity == u"gt") {
                put(u'>');
            } else if (entity == u"amp") {
                put(u'&');
            } else if (entity == u"quot") {
                put(u'"');
            } else if (entity == u"apos") {
                put(u'\'');
            } else if (entity.size() >= 2 && entity[0] == u'#') {
                const bool hex = entity[1] == u'x';
                const std::u16string_view digits = entity.substr(hex ? 2 : 1);
                if (digits.empty() || digits.size() > 7) return false;
                char32_t code = 0;
                for (const char16_t d : digits) {
                    int digit;
                    if (d >= u'0' && d <= u'9')
                        digit = d - u'0';
                    else if (hex && (d | 0x20) >= u'a' && (d | 0x20) <= u'f')
                        digit = (d | 0x20) - u'a' + 10;
                    else
                        return false;
                    code = code * (hex ? 16 : 10) + char32_t(digit);
                }
                if (!isXmlChar(code)) return false;
                if (code >= 0x10000) {
                    put(char16_t(0xD800 + ((code - 0x10000) >> 10)));
                    put(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
                } else {
                    put(char16_t(code));
                }
            } else {
                return false; // an entity no document type declares here
            }
        }
    }
    return true;
}

template class BasicPlanXmlScanner<char16_t>;
template class BasicPlanXmlScanner<char>;

} // namespace orvek
