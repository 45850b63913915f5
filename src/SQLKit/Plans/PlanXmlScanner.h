// Reads the XML the server writes for showplans straight from UTF-16 text, element by element.
#pragma once
#include <QStringView>
#include <span>
#include <string>
#include <vector>

namespace orvek {

struct PlanXmlAttribute {
    QStringView name;
    QStringView value; // entities expanded and white space normalized as XML does
};

// A pull reader for one plain form of XML: elements and attributes with the predefined and numeric
// entities, white space between elements, nothing else. Every other construct (comments,
// processing instructions, CDATA, document types, names with a namespace prefix, text, names beyond
// ASCII; a prefix may be declared, as saved plans declare "xsi" and "xsd" on their root)
// and every error ends the scan as `unsupported`: the caller then reads the document with a full
// XML reader, which either reads it or names its fault. So what this reader accepts, a conforming
// reader accepts with the same elements and attribute values.
//
// Names and values are views into the text or into the scanner's buffers; they stay valid until
// the next call of next().
class PlanXmlScanner {
public:
    enum class Token { startElement, endElement, endDocument, unsupported };

    // `text` starts at the root element (after any XML declaration) and must outlive the scanner.
    explicit PlanXmlScanner(QStringView text);

    Token next();
    // The element just started or ended.
    QStringView name() const { return m_name; }
    // The attributes of the element just started, in document order.
    std::span<const PlanXmlAttribute> attributes() const { return m_attributes; }

private:
    Token startTag();
    Token endTag();
    Token closeElement();
    bool attributeValue(char16_t quote, QStringView* value);
    bool expand(QStringView raw);

    const char16_t* m_p;
    const char16_t* m_end;
    bool m_started = false;
    bool m_pendingEnd = false;
    QStringView m_name;
    std::vector<QStringView> m_open;
    std::vector<PlanXmlAttribute> m_attributes;
    // Expanded values of the current element's attributes that needed it, end to end; the
    // offset of each in place of its view until the element's attributes are all read.
    std::u16string m_expanded;
    std::vector<std::pair<size_t, size_t>> m_expandedSpans; // attribute index, offset in m_expanded
};

} // namespace orvek
