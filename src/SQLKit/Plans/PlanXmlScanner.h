// Reads the XML the server writes for showplans straight from its text, UTF-16 or UTF-8, element
// by element.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

struct PlanXmlAttribute {
    QStringView name;
    // Entities expanded and white space normalized as XML does; a null view for a long value of
    // a UTF-8 text (see longUtf8).
    QStringView value;
    // A UTF-8 text's value as its bytes are written there, when they read as the value itself (no
    // entity, no white space but the space): a reader may keep a slice of the text for it. None
    // (a null view) otherwise and for UTF-16 texts.
    std::string_view writtenUtf8;
    // A UTF-8 text's value of planXmlLongValueBytes or more, as written (entities and all), checked by
    // the scan but not widened: a statement of a script of many megabytes would take twice its
    // bytes as UTF-16, on top of the UTF-8 a reader keeps of it. None (a null view) otherwise.
    std::string_view longUtf8;

    // The value as XML reads it, as UTF-8 and as UTF-16, whichever form the scan left it in.
    QByteArray expandedUtf8() const;
    QString text() const;
};

// The bytes from which a UTF-8 text's value is left as written (PlanXmlAttribute::longUtf8).
inline constexpr size_t planXmlLongValueBytes = 64 * 1024;

enum class PlanXmlToken { startElement, endElement, endDocument, unsupported };

// A pull reader for one plain form of XML: elements and attributes with the predefined and numeric
// entities, white space between elements, nothing else. Every other construct (comments,
// processing instructions, CDATA, document types, names with a namespace prefix, text, names beyond
// ASCII; a prefix may be declared, as saved plans declare "xsi" and "xsd" on their root)
// and every error (in UTF-8, any byte sequence that is not UTF-8) ends the scan as `unsupported`:
// the caller then reads the document with a full XML reader, which either reads it or names its
// fault. So what this reader accepts, a conforming reader accepts with the same elements and
// attribute values.
//
// Names and values are UTF-16 views into the text or into the scanner's buffers (a UTF-8 text's
// names and values are decoded there, an element at a time, so a plan held as UTF-8 is never
// widened whole; its long values are left as written); they stay valid until the next call of
// next().
template <typename Char>
class BasicPlanXmlScanner {
public:
    using Token = PlanXmlToken;
    using View = std::basic_string_view<Char>;

    // `text` starts at the root element (after any XML declaration) and must outlive the scanner.
    explicit BasicPlanXmlScanner(View text);

    Token next();
    // The element just started or ended.
    QStringView name() const { return m_name; }
    // The attributes of the element just started, in document order.
    std::span<const PlanXmlAttribute> attributes() const { return m_attributes; }
    // The share of the text read so far, from 0 to 1.
    double readShare() const {
        const auto all = m_end - m_begin;
        return all > 0 ? double(m_p - m_begin) / double(all) : 1.0;
    }

private:
    static constexpr bool utf8 = sizeof(Char) == 1;

    Token startTag();
    Token endTag();
    Token closeElement();
    bool attributeValue(Char quote, bool mayStayWritten, QStringView* value);
    bool expand(QStringView raw);
    template <typename Put>
    bool expandInto(QStringView raw, Put put);
    // The UTF-16 form of a name or value: the text itself for UTF-16, a decoded copy for UTF-8
    // (valid only until the scanner's buffers grow).
    QStringView wide(View text, std::u16string* into);

    const Char* m_begin;
    const Char* m_p;
    const Char* m_end;
    bool m_started = false;
    bool m_pendingEnd = false;
    QStringView m_name;
    std::vector<View> m_open;
    std::vector<PlanXmlAttribute> m_attributes;
    // Expanded values of the current element's attributes that needed it, end to end; the
    // offset of each in place of its view until the element's attributes are all read. A UTF-8
    // text's names and values are all kept here (names as attribute index -1 - i).
    std::u16string m_expanded;
    std::vector<std::pair<std::ptrdiff_t, size_t>> m_expandedSpans; // attribute index, offset
    std::vector<View> m_attributeNames;                             // the current element's, as written
    std::u16string m_nameBuffer;                                    // a UTF-8 text's element name
    std::string_view m_written; // the value just read, as written, when it needed no expanding
    std::string_view m_long;    // the value just read, as written, when it is left so
};

using PlanXmlScanner = BasicPlanXmlScanner<char16_t>;
using PlanUtf8XmlScanner = BasicPlanXmlScanner<char>;

extern template class BasicPlanXmlScanner<char16_t>;
extern template class BasicPlanXmlScanner<char>;

} // namespace orvek
