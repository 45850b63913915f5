#pragma once
// Result sets as an XLSX workbook, one worksheet per set, written by libxlsxwriter in its
// constant-memory mode: a bold frozen header, numbers as numbers, date texts of date-typed columns
// as spreadsheet dates, everything else as inline text.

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

// Writes the workbook beside `path` (its temporary files too), then renames it onto `path`; an
// earlier file there stays intact when anything fails.
std::expected<void, XLSXFailure> write(const std::vector<ResultSheet>& sheets, const QString& path);
// The workbook's bytes, written through a file in `folder` (the system's temporary folder when empty).
std::expected<QByteArray, XLSXFailure> data(const std::vector<ResultSheet>& sheets,
                                            const QString& folder = {});

// Valid, distinct worksheet names, same length and order.
QStringList safeSheetNames(const QStringList& names);
QByteArray columnLetters(std::int64_t index);
// The longest prefix of whole characters within `limit` UTF-16 code units.
QString truncated(const QString& text, qsizetype limit);
// The text as UTF-8 with the escapes the library does not make: "_x" + four hex digits + "_" is
// guarded as "_x005F_...", U+FFFE and U+FFFF and control characters but tab and line feed become
// "_xHHHH_". Replaces the contents of `out`.
void escapedUtf8(QStringView text, std::string& out);
} // namespace XLSXWriter

} // namespace orvek
