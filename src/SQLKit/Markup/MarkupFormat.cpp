#include "SQLKit/Markup/MarkupFormat.h"
#include "SQLKit/Markup/XmlChecker.h"
#include <QStringList>
#include <string_view>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// ---- JSON: one strict pass that parses and, when asked, prints ----

bool isJsonBlank(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isHex(char16_t c) {
    return isAsciiDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

struct JsonFailure {
    qint64 offset;
    QString message;
};

class JSONPrinter {
public:
    JSONPrinter(QStringView text, bool pretty)
        : m_u(reinterpret_cast<const char16_t*>(text.utf16()))
        , m_n(text.size())
        , m_pretty(pretty) {
        if (m_pretty) m_out.reserve(m_n + m_n / 2);
    }

    std::optional<JsonFailure> run() {
        for (;;) {
            if (auto failure = value()) return failure;
            bool needValue = false;
            while (!m_stack.empty() && !needValue) {
                const char16_t closer = m_stack.back();
                skipBlanks();
                if (m_pos >= m_n)
                    return JsonFailure{m_n,
                                       u"The document ends before \u201C"_s + QChar(closer) + u"\u201D."_s};
                const char16_t c = m_u[m_pos];
                if (c == u',') {
                    write(c);
                    ++m_pos;
                    newLine();
                    if (closer == u'}')
                        if (auto failure = memberName()) return failure;
                    needValue = true;
                } else if (c == closer) {
                    m_stack.pop_back();
                    newLine();
                    write(closer);
                    ++m_pos;
                } else {
                    return JsonFailure{m_pos, closer == u'}' ? u"Expected \u201C,\u201D or \u201C}\u201D."_s
                                                             : u"Expected \u201C,\u201D or \u201C]\u201D."_s};
                }
            }
            if (!needValue) break;
        }
        skipBlanks();
        if (m_pos < m_n) return JsonFailure{m_pos, u"Unexpected text after the JSON value."_s};
        return std::nullopt;
    }

    QString output() const { return m_out; }

private:
    // One value; an opened container leaves its first member or element to the next round.
    std::optional<JsonFailure> value() {
        for (;;) {
            skipBlanks();
            if (m_pos >= m_n) return JsonFailure{m_n, u"Expected a value."_s};
            const char16_t c = m_u[m_pos];
            if (c == u'{' || c == u'[') {
                const char16_t closer = c == u'{' ? u'}' : u']';
                write(c);
                ++m_pos;
                skipBlanks();
                if (m_pos < m_n && m_u[m_pos] == closer) {
                    write(closer);
                    ++m_pos;
                    return std::nullopt;
                }
                m_stack.push_back(closer);
                newLine();
                if (c == u'{')
                    if (auto failure = memberName()) return failure;
                continue;
            }
            if (c == u'"') return string();
            if (c == u'-' || isAsciiDigit(c)) return number();
            for (std::u16string_view literal : {std::u16string_view(u"true"), std::u16string_view(u"false"),
                                                std::u16string_view(u"null")}) {
                if (m_pos + qint64(literal.size()) <= m_n &&
                    std::u16string_view(m_u + m_pos, literal.size()) == literal) {
                    writeRange(m_pos, m_pos + qint64(literal.size()));
                    m_pos += qint64(literal.size());
                    return std::nullopt;
                }
            }
            return JsonFailure{m_pos, u"Expected a value."_s};
        }
    }

    std::optional<JsonFailure> memberName() {
        skipBlanks();
        if (m_pos >= m_n || m_u[m_pos] != u'"')
            return JsonFailure{m_pos, u"Expected a property name in double quotes."_s};
        if (auto failure = string()) return failure;
        skipBlanks();
        if (m_pos < m_n && m_u[m_pos] == u':') {
            ++m_pos;
            m_out += u": "_s;
            return std::nullopt;
        }
        return JsonFailure{m_pos, u"Expected \u201C:\u201D after the property name."_s};
    }

    std::optional<JsonFailure> string() {
        const qint64 open = m_pos;
        qint64 j = open + 1;
        for (;;) {
            if (j >= m_n) return JsonFailure{open, u"A string isn't closed."_s};
            const char16_t c = m_u[j];
            if (c == u'\\') {
                if (j + 1 >= m_n) return JsonFailure{open, u"A string isn't closed."_s};
                const char16_t e = m_u[j + 1];
                if (e == u'u') {
                    const bool valid = j + 6 < m_n && isHex(m_u[j + 2]) && isHex(m_u[j + 3]) &&
                                       isHex(m_u[j + 4]) && isHex(m_u[j + 5]);
                    if (!valid) return JsonFailure{j, u"Invalid \\u escape."_s};
                    j += 6;
                } else if (e == u'"' || e == u'\\' || e == u'/' || e == u'b' || e == u'f' || e == u'n' ||
                           e == u'r' || e == u't') {
                    j += 2;
                } else {
                    return JsonFailure{j, u"Invalid escape in a string."_s};
                }
            } else if (c == u'"') {
                writeRange(open, j + 1);
                m_pos = j + 1;
                return std::nullopt;
            } else if (c < 0x20) {
                return JsonFailure{j, u"A line break or control character inside a string."_s};
            } else {
                ++j;
            }
        }
    }

    std::optional<JsonFailure> number() {
        const qint64 start = m_pos;
        const auto invalid = [&] { return JsonFailure{start, u"Invalid number."_s}; };
        const auto digits = [&] {
            const qint64 from = m_pos;
            while (m_pos < m_n && isAsciiDigit(m_u[m_pos]))
                ++m_pos;
            return m_pos > from;
        };
        if (m_u[m_pos] == u'-') ++m_pos;
        if (m_pos < m_n && m_u[m_pos] == u'0')
            ++m_pos;
        else if (!digits())
            return invalid();
        if (m_pos < m_n && m_u[m_pos] == u'.') {
            ++m_pos;
            if (!digits()) return invalid();
        }
        if (m_pos < m_n && (m_u[m_pos] == u'e' || m_u[m_pos] == u'E')) {
            ++m_pos;
            if (m_pos < m_n && (m_u[m_pos] == u'+' || m_u[m_pos] == u'-')) ++m_pos;
            if (!digits()) return invalid();
        }
        writeRange(start, m_pos);
        return std::nullopt;
    }

    void skipBlanks() {
        while (m_pos < m_n && isJsonBlank(m_u[m_pos]))
            ++m_pos;
    }

    void newLine() {
        if (!m_pretty) return;
        m_out += QChar(u'\n');
        m_out += QString(qsizetype(m_stack.size()) * 2, QChar(u' '));
    }

    void write(char16_t c) {
        if (m_pretty) m_out += QChar(c);
    }

    void writeRange(qint64 from, qint64 to) {
        if (m_pretty) m_out += QStringView(m_u + from, to - from);
    }

    const char16_t* m_u;
    qint64 m_n;
    qint64 m_pos = 0;
    bool m_pretty;
    QString m_out;
    std::vector<char16_t> m_stack;
};

// ---- XML ----

QString messageForXmlError(int code) {
    switch (code) {
    case 4:
    case 5:
        return u"The document ends before every element is closed."_s;
    case 14:
    case 26:
    case 37:
    case 89:
    case 90:
        return u"An unknown or unfinished entity (use &amp; for \u201C&\u201D)."_s;
    case 38:
        return u"\u201C<\u201D isn't allowed in an attribute value."_s;
    case 39:
    case 40:
        return u"A malformed attribute."_s;
    case 45:
        return u"A comment isn't closed."_s;
    case 68:
        return u"Expected a name."_s;
    case 72:
        return u"Expected an element (\u201C<\u201D)."_s;
    case 73:
        return u"Expected \u201C>\u201D to end the tag."_s;
    case 74:
        return u"An element isn't closed."_s;
    case 76:
        return u"The closing tag doesn't match the open element."_s;
    case 77:
        return u"A tag isn't finished."_s;
    default:
        return u"Not well-formed XML (error "_s + QString::number(code) + u")."_s;
    }
}

enum class XMLItemKind { start, end, text, other };

struct XMLItem {
    XMLItemKind kind;
    QString raw;
};

// The offset just past `closer` found from `from`, or the end of the text.
qsizetype throughOrEnd(QStringView text, qsizetype from, QStringView closer) {
    const qsizetype k = text.indexOf(closer, from);
    return k < 0 ? text.size() : k + closer.size();
}

// XML's white space: space, tab, CR and LF (a no-break space is data).
bool isXmlBlank(QStringView text) {
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    return true;
}

// The offset of a document type or entity declaration in markup, or -1. Comments, CDATA
// sections, processing instructions and quoted attribute values are skipped: "<!DOCTYPE" written
// inside them declares nothing.
qsizetype declarationOffset(QStringView text) {
    const qsizetype n = text.size();
    qsizetype i = text.indexOf(u'<');
    while (i >= 0 && i < n) {
        const QStringView rest = text.sliced(i);
        qsizetype end;
        if (rest.startsWith(u"<!--")) {
            end = throughOrEnd(text, i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            end = throughOrEnd(text, i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            end = throughOrEnd(text, i + 2, u"?>");
        } else if (rest.startsWith(u"<!DOCTYPE", Qt::CaseInsensitive) ||
                   rest.startsWith(u"<!ENTITY", Qt::CaseInsensitive)) {
            return i;
        } else {
            end = n;
            char16_t quote = 0;
            for (qsizetype k = i + 1; k < n; ++k) {
                const char16_t c = text[k].unicode();
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    end = k + 1;
                    break;
                }
            }
        }
        i = text.indexOf(u'<', end);
    }
    return -1;
}

std::vector<XMLItem> xmlItems(QStringView text) {
    std::vector<XMLItem> items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != u'<') {
            qsizetype k = text.indexOf(u'<', i);
            if (k < 0) k = n;
            // Layout blanks between tags go; a run holding anything else is data and stays exact.
            const QStringView run = text.sliced(i, k - i);
            if (!isXmlBlank(run)) items.push_back({XMLItemKind::text, run.toString()});
            i = k;
            continue;
        }
        const QStringView rest = text.sliced(i);
        qsizetype end;
        XMLItemKind kind;
        if (rest.startsWith(u"<!--")) {
            end = throughOrEnd(text, i, u"-->");
            kind = XMLItemKind::other;
        } else if (rest.startsWith(u"<![CDATA[")) {
            end = throughOrEnd(text, i, u"]]>");
            kind = XMLItemKind::text;
        } else if (rest.startsWith(u"<?")) {
            end = throughOrEnd(text, i, u"?>");
            kind = XMLItemKind::other;
        } else {
            qsizetype k = i + 1;
            char16_t quote = 0;
            bool closed = false;
            end = n;
            for (; k < n; ++k) {
                const char16_t c = text[k].unicode();
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    end = k + 1;
                    closed = true;
                    break;
                }
            }
            const char16_t second = i + 1 < n ? text[i + 1].unicode() : 0;
            if (second == u'/')
                kind = XMLItemKind::end;
            else if ((closed && end - 2 > i && text[end - 2] == u'/') || second == u'!')
                kind = XMLItemKind::other;
            else
                kind = XMLItemKind::start;
        }
        items.push_back({kind, text.sliced(i, end - i).toString()});
        i = end;
    }
    return items;
}

QString indentedXml(const std::vector<XMLItem>& items) {
    QStringList lines;
    qsizetype depth = 0;
    const auto indent = [&] { return QString(depth * 2, QChar(u' ')); };
    for (size_t i = 0; i < items.size(); ++i) {
        const XMLItem& item = items[i];
        const auto kindAt = [&](size_t k) {
            return k < items.size() ? std::optional(items[k].kind) : std::nullopt;
        };
        switch (item.kind) {
        case XMLItemKind::start:
            if (kindAt(i + 1) == XMLItemKind::end) {
                lines.push_back(indent() + item.raw + items[i + 1].raw);
                i += 1;
            } else if (kindAt(i + 1) == XMLItemKind::text && kindAt(i + 2) == XMLItemKind::end) {
                lines.push_back(indent() + item.raw + items[i + 1].raw + items[i + 2].raw);
                i += 2;
            } else {
                lines.push_back(indent() + item.raw);
                ++depth;
            }
            break;
        case XMLItemKind::end:
            depth = std::max<qsizetype>(0, depth - 1);
            lines.push_back(indent() + item.raw);
            break;
        case XMLItemKind::text:
        case XMLItemKind::other:
            lines.push_back(indent() + item.raw);
            break;
        }
    }
    return lines.join(QChar(u'\n'));
}

} // namespace

namespace MarkupFormat {

std::optional<MarkupIssue> validateJSON(QStringView text) {
    JSONPrinter printer(text, false);
    if (auto failure = printer.run()) return MarkupIssue::at(failure->offset, text, failure->message);
    return std::nullopt;
}

std::expected<QString, MarkupIssue> prettyJSON(QStringView text) {
    JSONPrinter printer(text, true);
    if (auto failure = printer.run())
        return std::unexpected(MarkupIssue::at(failure->offset, text, failure->message));
    return printer.output();
}

std::optional<MarkupIssue> validateXML(QStringView text) {
    // Document type and entity declarations never reach the parser, so nothing is ever resolved.
    const qsizetype dtd = declarationOffset(text);
    if (dtd >= 0)
        return MarkupIssue::at(dtd, text,
                               u"DTDs and entity declarations aren't allowed; they are never resolved."_s);

    const auto error = XmlChecker::checkText(text);
    if (!error) return std::nullopt;
    const MarkupIssue issue{std::max<qint64>(error->line, 1), std::max<qint64>(error->column, 1),
                            messageForXmlError(error->code)};

    // A fragment (several roots, or text around them) is fine unless the text declares itself a document.
    if (!text.trimmed().startsWith(u"<?xml")) {
        QString wrapped = u"<r>"_s;
        wrapped += text;
        wrapped += u"</r>";
        if (!XmlChecker::checkText(wrapped)) return std::nullopt;
    }
    return issue;
}

std::expected<QString, MarkupIssue> prettyXML(QStringView text) {
    if (auto issue = validateXML(text)) return std::unexpected(*issue);
    return indentedXml(xmlItems(text));
}

std::optional<MarkupIssue> validate(QStringView text, EditorLanguage language) {
    switch (language) {
    case EditorLanguage::xml:
        return validateXML(text);
    case EditorLanguage::json:
        return validateJSON(text);
    case EditorLanguage::sql:
    case EditorLanguage::text:
        break;
    }
    return std::nullopt;
}

std::expected<QString, MarkupIssue> pretty(QStringView text, EditorLanguage language) {
    switch (language) {
    case EditorLanguage::xml:
        return prettyXML(text);
    case EditorLanguage::json:
        return prettyJSON(text);
    case EditorLanguage::sql:
    case EditorLanguage::text:
        break;
    }
    return text.toString();
}

} // namespace MarkupFormat

} // namespace orvek
