#pragma once
// One forward pass over the UTF-8 bytes of an event's XML that picks out the event's name and
// timestamp and the value and display text of every data field and action. It builds no document
// tree and understands only the few elements event XML uses.

#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct EventXMLParserError;

namespace EventXMLParser {
// The content of one data or action element.
struct Field {
    QString value;               // empty when the element had no value
    std::optional<QString> text; // its display text, when it had one
    bool operator==(const Field&) const = default;
};

// Fields by name; a later element of the same name replaces the earlier. Events carry a dozen or
// two, so a flat list beats a hash.
class FieldMap {
public:
    FieldMap() { m_entries.reserve(24); }
    const Field* find(QStringView name) const {
        for (const auto& entry : m_entries)
            if (entry.first == name) return &entry.second;
        return nullptr;
    }
    void insert(QString name, Field field) {
        for (auto& entry : m_entries)
            if (entry.first == name) {
                entry.second = std::move(field);
                return;
            }
        m_entries.emplace_back(std::move(name), std::move(field));
    }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool operator==(const FieldMap&) const = default;

private:
    std::vector<std::pair<QString, Field>> m_entries;
};
} // namespace EventXMLParser

namespace EventScanner {

struct Result {
    std::optional<QString> name;      // the event element's name attribute
    std::optional<QString> timestamp; // its timestamp attribute
    EventXMLParser::FieldMap data;    // data elements by name
    EventXMLParser::FieldMap actions; // action elements by short name ("client_app_name")
};

// Fails with malformed "unterminated tag" or "unterminated CDATA".
std::expected<Result, EventXMLParserError> scan(QByteArrayView bytes);
// The five predefined entities ("&amp;" last, so "&amp;lt;" stays "&lt;"); UTF-8 read with repair.
QString decodeEntities(QByteArrayView run);
// A double-quoted attribute at the start of the area or after a space; entity-decoded.
std::optional<QString> attribute(QByteArrayView name, QByteArrayView area);

} // namespace EventScanner
} // namespace orvek
