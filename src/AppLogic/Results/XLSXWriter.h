#pragma once
// Result sets as an XLSX workbook (Office Open XML, ECMA-376), one worksheet per set, written
// in memory without a spreadsheet library: a bold frozen header, numbers as the shortest text that
// reads back as the same double, date texts of date-typed columns as spreadsheet dates, everything
// else as inline text.

#include "AppLogic/Results/ResultCopy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvek {

// One result set to export; the rows are read in place.
struct ResultSheet {
    QString name; // the worksheet name asked for
    std::vector<ResultColumn> columns;
    std::span<const ResultRow> rows;
};

struct XLSXFailure {
    enum class Kind { tooManyRows, tooManyColumns, noSheets, tooLarge, file };
    Kind kind = Kind::noSheets;
    QString sheet;          // the worksheet name (too many rows or columns)
    std::int64_t count = 0; // the sheet's rows or columns
    QString detail;         // a file failure's own text
    QString text() const;
    bool operator==(const XLSXFailure&) const = default;
};

namespace XLSXWriter {
inline constexpr std::int64_t maxRows = 1'048'575; // data rows; the header makes 1,048,576
inline constexpr std::int64_t maxColumns = 16'384;
inline constexpr int maxColumnWidth = 60;
inline constexpr qsizetype maxCellText = 32'767; // UTF-16 code units
// A text of this many UTF-8 bytes or more is cut to maxCellText units.
inline constexpr qsizetype cutCellTextFrom = 32'768;

// The workbook's bytes; ResultExport writes them to a file.
std::expected<QByteArray, XLSXFailure> data(const std::vector<ResultSheet>& sheets);

// Valid, distinct worksheet names, same length and order.
QStringList safeSheetNames(const QStringList& names);
QByteArray columnLetters(std::int64_t index);
// The longest prefix of whole characters within `limit` UTF-16 code units.
QString truncated(const QString& text, qsizetype limit);
// Appends the text as UTF-8 escaped for XML: CR as "&#13;", the XML specials as entities, other
// control characters but tab and line feed and U+FFFE and U+FFFF as "_xHHHH_", and the underscore of
// a literal "_x" + four hex digits + "_" as "_x005F_" so a spreadsheet shows the text unchanged.
void appendEscaped(QStringView text, QByteArray& out);
} // namespace XLSXWriter

} // namespace orvek
