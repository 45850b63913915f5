#pragma once
// Result sets as an XLSX workbook (Office Open XML, ECMA-376), one worksheet per set, written
// without a spreadsheet library: a bold frozen header, numbers as the shortest text that reads back
// as the same double, decimals and money with the server's digits and a format showing their scale
// (as text when a double cannot hold their digits), date texts of date-typed columns as spreadsheet
// dates, everything else as inline text. Each worksheet streams through the deflater into the sink as its rows are read, so
// memory stays flat however many rows there are.

#include "Persistence/ExportSink.h"
#include "AppLogic/Results/ResultCopy.h"
#include "AppLogic/Results/ZipBuilder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

namespace orvek {

// One result set to export; the rows are read in place.
struct ResultSheet {
    ResultSheet() = default;
    ResultSheet(QString name, std::vector<ResultColumn> columns, std::span<const ResultRow> rows = {})
        : name(std::move(name))
        , columns(std::move(columns))
        , rows(rows) {}
    ResultSheet(QString name, std::vector<ResultColumn> columns, std::int64_t count,
                std::function<std::span<const ResultRow>(std::int64_t from)> read)
        : name(std::move(name))
        , columns(std::move(columns))
        , count(count)
        , read(std::move(read)) {}

    QString name; // the worksheet name asked for
    std::vector<ResultColumn> columns;
    std::span<const ResultRow> rows;
    // Rows that are not at hand as one span (the export dialog has them handed over a chunk at a
    // time): `count` rows, `read(from)` giving those from `from` on, as many as it has at hand. An
    // empty answer before the end means the rows are gone and the export stops.
    std::int64_t count = 0;
    std::function<std::span<const ResultRow>(std::int64_t from)> read;

    std::int64_t rowCount() const { return read ? count : std::int64_t(rows.size()); }
    std::span<const ResultRow> rowsFrom(std::int64_t from) const {
        return read ? read(from) : rows.subspan(size_t(from));
    }
};

struct XLSXFailure {
    enum class Kind { tooManyRows, tooManyColumns, noSheets, tooLarge, file, canceled };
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

// The workbook's bytes.
std::expected<QByteArray, XLSXFailure> data(const std::vector<ResultSheet>& sheets);
// The workbook written into `sink` as it is made; a sink that fails ends it with the sink's text.
std::expected<void, XLSXFailure> write(const std::vector<ResultSheet>& sheets, ExportSink& sink,
                                       ZipBuilder::Limits limits = {});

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
