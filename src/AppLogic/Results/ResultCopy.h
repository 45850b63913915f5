#pragma once
// The texts of result values: the one cell text every grid, search, sort, copy and export shows,
// and the block texts put on the clipboard and written to export files.

#include "AppLogic/Results/GridCellSelection.h"
#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvek {

using ResultRow = std::vector<SQLValue>;
using ResultRows = std::vector<ResultRow>;
// Rows of a block read in place: each element points into the result (or at a shared constant).
using ResultRowRefs = std::vector<std::vector<const SQLValue*>>;

// A selected block, its cells referring to the result's own values.
struct ResultBlock {
    std::vector<ResultColumn> columns;
    ResultRowRefs rows;
};

namespace ResultCopy {
// The cell text: integers in decimal; decimals and money as the server's digits at their scale
// ("-12.50"); an integral double below 10^15 as an integer, any other double as its shortest
// round-trip text; strings (dates and times among them) as they are; bytes as "0x" and upper-case
// hexadecimal; NULL as "NULL".
QString text(const SQLValue& value);
inline QString cell(const SQLValue& value) {
    return text(value);
}
// Appends the cell text as UTF-8, without making a QString for numbers and bytes.
void appendUtf8(const SQLValue& value, QByteArray& out);
// The JSON text of a value: numbers as JSON numbers (decimals and money with the server's digits;
// null for NaN and infinities), strings escaped, bytes as their "0x..." text, NULL as null.
void appendJsonValue(QString& out, const SQLValue& value);
// The text re-indented when it is a JSON or XML document, else the input unchanged.
QString pretty(const QString& text);
// A string as a quoted CSV field, an apostrophe before a leading =, +, -, @, tab or CR.
QString csvText(QStringView text);
// The same field appended as UTF-8.
void appendCsvField(QByteArray& out, QStringView text);

QString tsv(const std::vector<ResultColumn>& columns, const ResultRows& rows, bool header);
QString tsv(const std::vector<ResultColumn>& columns, const ResultRowRefs& rows, bool header);
QString csv(const std::vector<ResultColumn>& columns, const ResultRows& rows);
QString csv(const std::vector<ResultColumn>& columns, const ResultRowRefs& rows);
// Appends the CSV text as UTF-8 (the export writes it straight into its buffer).
void appendCsvUtf8(const std::vector<ResultColumn>& columns, std::span<const ResultRow> rows,
                   QByteArray& out);
// The same in two steps, for a file written as rows come.
void appendCsvHeaderUtf8(const std::vector<ResultColumn>& columns, QByteArray& out);
void appendCsvRowsUtf8(std::span<const ResultRow> rows, QByteArray& out);
// A JSON array of one object a row: every column in column order, keyed by the columns' names
// made distinct (a repeated name takes a suffix, so no value is lost), indented four spaces a level.
QString json(const std::vector<ResultColumn>& columns, const ResultRows& rows);
QString json(const std::vector<ResultColumn>& columns, const ResultRowRefs& rows);
QString json(const std::vector<ResultColumn>& columns, std::span<const ResultRow> rows);
// The JSON text piece by piece, for a file written as rows come: "[", then each row's object (the
// first with `first`), then "\n]". The keys are the columns' names, made distinct, each with its
// indent and ": ".
std::vector<QByteArray> jsonKeys(const std::vector<ResultColumn>& columns);
void appendJsonRowUtf8(QByteArray& out, const std::vector<QByteArray>& keys, const ResultRow& row,
                       bool first);
QString inserts(const QString& table, const std::vector<ResultColumn>& columns, const ResultRows& rows);
QString inserts(const QString& table, const std::vector<ResultColumn>& columns, const ResultRowRefs& rows);
// One column's cell texts, one line each; empty when no row reaches the column.
QString column(std::int64_t index, const ResultRows& rows);
// An HTML table of the block (header row when asked), every text escaped.
QString html(const std::vector<ResultColumn>& columns, const ResultRowRefs& rows, bool header);

// The selected block. `row` gives the row at a row index (null when there is none), `modelColumn`
// the model column of a display column; cells outside every rectangle read as an empty string.
ResultBlock block(const GridCellSelection& selection, const std::vector<ResultColumn>& columns,
                  const std::function<const ResultRow*(std::int64_t)>& row,
                  const std::function<std::int64_t(std::int64_t)>& modelColumn);
ResultBlock block(const GridCellSelection& selection, const std::vector<ResultColumn>& columns,
                  const ResultRows& rows, const std::function<std::int64_t(std::int64_t)>& modelColumn);
} // namespace ResultCopy

} // namespace orvek
