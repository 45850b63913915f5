#pragma once
// Trace events exported for other tools: CSV for spreadsheets, JSON for scripts. One line or object
// per event, one field per given column. Pure functions, safe on any thread.

#include "ProfilerCore/TraceEvent.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

enum class ExportFormat { csv, json };

namespace ExportFormats {
inline constexpr std::array allCases{ExportFormat::csv, ExportFormat::json};
QString rawValue(ExportFormat format);
std::optional<ExportFormat> fromRawValue(QStringView raw);
QString fileExtension(ExportFormat format);
} // namespace ExportFormats

// One column of one event as the export writes it.
struct ExportValue {
    enum class Kind { int_, decimal, text, time };
    Kind kind = Kind::int_;
    qint64 integer = 0; // int_
    double number = 0;  // decimal: milliseconds; time: seconds since 1970
    QString text;       // text

    static ExportValue ofInt(qint64 v) { return {Kind::int_, v, 0, {}}; }
    static ExportValue ofDecimal(double v) { return {Kind::decimal, 0, v, {}}; }
    static ExportValue ofText(QString v) { return {Kind::text, 0, 0, std::move(v)}; }
    static ExportValue ofTime(double secondsSince1970) { return {Kind::time, 0, secondsSince1970, {}}; }
    bool operator==(const ExportValue&) const = default;
};

namespace TraceExport {
// Absent when the event has no value in that column.
std::optional<ExportValue> value(const TraceEvent& event, Column column);
// Byte-order mark, CRLF lines, texts quoted and guarded against formulas, times in local wall time.
QByteArray csv(const std::vector<TraceEvent>& events, const std::vector<Column>& columns);
// A pretty-printed array of objects: keys sorted, "key" : value, "/" unescaped, times ISO 8601 with
// the local offset.
QByteArray json(const std::vector<TraceEvent>& events, const std::vector<Column>& columns);
// "%.3f" with trailing zeros and a trailing point removed.
QString trimmedMilliseconds(double milliseconds);
} // namespace TraceExport

} // namespace orvek
