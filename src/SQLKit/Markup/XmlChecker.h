#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace orvek {

// Why libxml2 found a document not well formed: its error number (xmlParserErrors), the 1-based
// line and column it reported (0 when it gave none) and its own message.
struct XmlParseError {
    int code = -1;
    qint64 line = 0;
    qint64 column = 0;
    QString message;
    bool operator==(const XmlParseError&) const = default;
};

// Well-formedness check with libxml2. Safe on untrusted text: no network, no external entities, no
// DTD loading and no entity expansion; no tree is built. Namespace problems are not failures.
namespace XmlChecker {
// The first fatal error of parsing the bytes, or none when they are a well-formed document.
std::optional<XmlParseError> check(QByteArrayView bytes);
// The same for decoded text: libxml2 reads it as the UTF-8 it is handed, whatever encoding the XML
// declaration names (a document saved as UTF-16 says encoding="utf-16").
std::optional<XmlParseError> checkText(QStringView text);
} // namespace XmlChecker

} // namespace orvek
