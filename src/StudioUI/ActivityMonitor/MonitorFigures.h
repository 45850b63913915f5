#pragma once
// How the activity monitor writes its numbers and statements in table cells: printf's forms without a
// locale (a full stop, no grouping), an en dash for a measurement that isn't there (never 0), and a
// statement on one line.

#include <QString>

#include <cstdint>
#include <optional>

namespace orvek::MonitorFigures {

// What a cell shows for an absent measurement: one en dash.
inline constexpr char16_t absent = u'\u2013';

// "%lld".
QString count(std::int64_t value);
// "%.Nf"; a value that isn't finite reads as absent.
QString fixed(double value, int decimals);
QString fixed(const std::optional<double>& value, int decimals);
// Every line break (CR LF, LF or CR) as one blank, so a statement fits a row.
QString oneLine(const QString& text);

} // namespace orvek::MonitorFigures
