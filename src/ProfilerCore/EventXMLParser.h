#pragma once
// Turns the XML text of one Extended Events event, as an event file hands it out, into a TraceEvent.

#include "ProfilerCore/EventScanner.h"
#include "ProfilerCore/TraceEvent.h"

#include <QString>

#include <expected>
#include <optional>

namespace orvek {

struct EventXMLParserError {
    enum class Kind { malformed, unknownEvent };
    Kind kind = Kind::malformed;
    // malformed: "unterminated tag", "unterminated CDATA", "no <event>" or "bad timestamp";
    // unknownEvent: the event's name.
    QString detail;

    static EventXMLParserError malformed(QString what) { return {Kind::malformed, std::move(what)}; }
    static EventXMLParserError unknownEvent(QString name) { return {Kind::unknownEvent, std::move(name)}; }
    bool operator==(const EventXMLParserError&) const = default;
};

namespace EventXMLParser {

std::expected<TraceEvent, EventXMLParserError> parse(const QString& xml);
std::expected<TraceEvent, EventXMLParserError> parse(QByteArrayView utf8);
// The common shape of event XML (data and action elements, each a type, a value of character data
// or one CDATA section and perhaps a display text) read in one pass without a map of fields; none
// for any text that strays from it, which parse() then reads in full to the same event.
std::optional<TraceEvent> parseCommonShape(QByteArrayView utf8);
// The full reading: every element scanned into maps of fields, then the event built from them.
std::expected<TraceEvent, EventXMLParserError> parseScanned(QByteArrayView utf8);
// Seconds since 1970: the fast path, then ISO 8601 with and without fractional seconds.
std::optional<double> parseTimestamp(QStringView text);
std::optional<double> parseTimestamp(QByteArrayView text);
// yyyy-MM-ddTHH:mm:ss[.f…]Z read by arithmetic, fields not range-checked.
std::optional<double> fastTimestamp(QByteArrayView text);
TraceEvent build(EventKind kind, double timestamp, const FieldMap& data, const FieldMap& actions);
// Characters outside the BMP that the server wrote as two decimal surrogate references, made whole.
QString decodeCharacterReferences(const QString& text);
// "Deadlock: 2 processes, victim SPID 57".
QString deadlockSummary(QStringView report);

} // namespace EventXMLParser
} // namespace orvek
