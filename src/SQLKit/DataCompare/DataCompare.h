#pragma once

#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataCompare/DataComparison.h"
#include "SQLKit/DataEdit/DataEditError.h"

#include <QDateTime>
#include <expected>
#include <set>
#include <variant>

namespace orvek {

// Compares the rows of two tables of the same shape and writes the script that makes the target
// match the source.
namespace DataCompare {

std::expected<DataCompareLayout, DataCompareError> layout(const TableDetail& source,
                                                          const TableDetail& target);

// Reads one side, one row past the cap so a cut side can be told. Exact numerics come as text (money
// with four decimals) and datetime2, time and datetimeoffset as their full text, so no digit of
// either is lost on the way.
QString selectSQL(const QString& schema, const QString& table, const DataCompareLayout& layout, qint64 cap);

// Matches rows by key in one pass over each side; rows hold values in the layout's column order.
DataComparison compare(const DataCompareLayout& layout, const std::vector<CellRow>& source,
                       const std::vector<CellRow>& target);

using SyncError = std::variant<DataEditError, DataEditValueError>;
// One transaction: deletes of rows only in the target, updates of differing rows, inserts of rows
// only in the source, for the chosen kinds.
std::expected<QString, SyncError> syncScript(const DataComparison& comparison,
                                             const std::set<DataDifference::Kind>& kinds,
                                             const QString& targetSchema, const QString& targetTable,
                                             const QString& server, const QString& database,
                                             const QDateTime& date);

} // namespace DataCompare

} // namespace orvek
