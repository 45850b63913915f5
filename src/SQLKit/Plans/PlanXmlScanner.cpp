#include "SQLKit/Plans/PlanXmlScanner.h"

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

// Characters XML allows, as code points.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool sameName(QStringView a, QStringView b) {
    return a.size() == b.size() &&
           std::char_traits<char16_t>::compare(a.utf16(), b.utf16(), size_t(a.size())) == 0;
}

} // namespace

PlanXmlScanner::PlanXmlScanner(QStringView text)
    : m_p(text.utf16())
    , m_end(text.utf16() + text.size()) {}

PlanXmlScanner::Token PlanXmlScanner::next() {
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return closeElement();
    }
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p == m_end) return m_started && m_open.empty() ? Token::endDocument : Token::unsupported;
    // Text, or anything after the root element.
    if (*m_p != u'<' || (m_started && m_open.empty())) return Token::unsupported;
    if (++m_p == m_end) return Token::unsupported;
    if (*m_p == u'/') return endTag();
    return startTag();
}

PlanXmlScanner::Token PlanXmlScanner::closeElement() {
    m_name = m_open.back();
    m_open.pop_back();
    return Token::endElement;
}

PlanXmlScanner::Token PlanXmlScanner::endTag() {
    ++m_p;
    if (m_open.empty()) return Token::unsupported;
    const QStringView open = m_open.back();
    if (m_end - m_p < open.size() || !sameName(QStringView(m_p, open.size()), open))
        return Token::unsupported;
    m_p += open.size();
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p == m_end || *m_p != u'>') return Token::unsupported;
    ++m_p;
    return closeElement();
}

PlanXmlScanner::Token PlanXmlScanner::startTag() {
    const char16_t* nameStart = m_p;
    if (!isNameStart(*m_p)) return Token::unsupported; // comments, declarations, instructions
    ++m_p;
    while (m_p < m_end && isNameChar(*m_p))
        ++m_p;
    m_name = QStringView(nameStart, m_p - nameStart);
    m_started = true;
    m_attributes.clear();
    m_expanded.clear();
    m_expandedSpans.clear();
    for (;;) {
        const char16_t* beforeSpace = m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p == m_end) return Token::unsupported;
        if (*m_p == u'>' || *m_p == u'/') {
            if (*m_p == u'/') {
                if (++m_p == m_end || *m_p != u'>') return Token::unsupported;
                m_pendingEnd = true;
            }
            ++m_p;
            break;
        }
        // Attributes are set apart by white space.
        if (m_p == beforeSpace || !isNameStart(*m_p)) return Token::unsupported;
        const char16_t* attributeStart = m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        // Saved plans declare the schema instance prefixes on their root ("xmlns:xsi", "xmlns:xsd")
        // and never use them; a declaration binds a name and reads nothing else. Any name that
        // uses a prefix still ends the scan.
        bool declaresPrefix = false;
        if (m_p < m_end && *m_p == u':' &&
            sameName(QStringView(attributeStart, m_p - attributeStart), u"xmlns")) {
            if (++m_p == m_end || !isNameStart(*m_p)) return Token::unsupported;
            const char16_t* prefixStart = m_p;
            while (m_p < m_end && isNameChar(*m_p))
                ++m_p;
            // The "xml" names are reserved to XML itself.
            const QStringView prefix(prefixStart, m_p - prefixStart);
            if (prefix.startsWith(u"xml", Qt::CaseInsensitive)) return Token::unsupported;
            declaresPrefix = true;
        }
        const QStringView attributeName(attributeStart, m_p - attributeStart);
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p == m_end || *m_p != u'=') return Token::unsupported;
        ++m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p == m_end || (*m_p != u'"' && *m_p != u'\'')) return Token::unsupported;
        const char16_t quote = *m_p++;
        QStringView value;
        if (!attributeValue(quote, &value)) return Token::unsupported;
        for (const PlanXmlAttribute& earlier : m_attributes)
            if (sameName(earlier.name, attributeName)) return Token::unsupported;
        // A default namespace bound to one of the names XML reserves is an error the full reader reports.
        if (sameName(attributeName, u"xmlns") && value.startsWith(u"http://www.w3.org/"))
            return Token::unsupported;
        // A prefix can't be unbound, nor bound to the names reserved for XML's own prefixes.
        if (declaresPrefix && (value.isEmpty() || value.startsWith(u"http://www.w3.org/XML/") ||
                               value.startsWith(u"http://www.w3.org/2000/xmlns")))
            return Token::unsupported;
        m_attributes.push_back({attributeName, value});
    }
    // The expanded values are all written; their views can be taken now.
    for (size_t i = 0; i < m_expandedSpans.size(); ++i) {
        const auto [index, offset] = m_expandedSpans[i];
        const size_t end = i + 1 < m_expandedSpans.size() ? m_expandedSpans[i + 1].second : m_expanded.size();
        m_attributes[index].value = QStringView(m_expanded.data() + offset, qsizetype(end - offset));
    }
    m_open.push_back(m_name);
    return Token::startElement;
}

// Reads a value up to its closing quote; values with entities or white-space characters other
// than the space are expanded into m_expanded.
bool PlanXmlScanner::attributeValue(char16_t quote, QStringView* value) {
    const char16_t* start = m_p;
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
    m_expandedSpans.emplace_back(m_attributes.size(), m_expanded.size());
    *value = QStringView();
    return expand(raw);
}

// Appends the value as XML reads it: entities replaced, every white-space character a space, a
// carriage return and line feed one space.
bool PlanXmlScanner::expand(QStringView raw) {
    const char16_t* p = raw.utf16();
    const char16_t* const end = p + raw.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c == u'\r') {
            if (p < end && *p == u'\n') ++p;
            m_expanded += u' ';
        } else if (c == u'\n' || c == u'\t') {
            m_expanded += u' ';
        } else if (c != u'&') {
            m_expanded += c;
        } else {
            const char16_t* semicolon = p;
            while (semicolon < end && *semicolon != u';' && semicolon - p < 12)
                ++semicolon;
            if (semicolon == end || *semicolon != u';') return false;
            const std::u16string_view entity(p, size_t(semicolon - p));
            p = semicolon + 1;
            if (entity == u"lt") {
                m_expanded += u'<';
            } else if (entity == u"gt") {
                m_expanded += u'>';
            } else if (entity == u"amp") {
                m_expanded += u'&';
            } else if (entity == u"quot") {
                m_expanded += u'"';
            } else if (entity == u"apos") {
                m_expanded += u'\'';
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
                    m_expanded += char16_t(0xD800 + ((code - 0x10000) >> 10));
                    m_expanded += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    m_expanded += char16_t(code);
                }
            } else {
                return false; // an entity no document type declares here
            }
        }
    }
    return true;
}

} // namespace orvek
