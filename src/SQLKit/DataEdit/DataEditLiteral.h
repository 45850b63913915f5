#pragma once

#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTypeFamily.h"

#include <QString>
#include <QStringView>
#include <expected>

namespace orvek {

// Typed T-SQL literals of cell values, WHERE comparisons, and the text a cell editor starts from.
namespace DataEditLiteral {

// The literal of a value for a column family; refuses what the type cannot hold.
std::expected<QString, DataEditValueError> literal(const CellValue& value, const EditTypeFamily& family);
std::expected<QString, DataEditValueError> literal(const CellValue& value, QStringView type);
// The condition "column = value" (or IS NULL, or a CAST form) for WHERE clauses.
std::expected<QString, DataEditValueError> match(QStringView column, const CellValue& value,
                                                 QStringView type);
// The text a cell editor starts from; never fails.
QString editableText(const CellValue& value, QStringView type);
// False for large, other and xml columns.
bool isComparable(QStringView type);
bool isComparable(const EditTypeFamily& family);
// The plain text of a value (0x... for bytes, empty for NULL).
QString text(const CellValue& value);
// printf's %.Nf with N clamped to 0...38.
QString fixed(double value, int scale);
// The shortest round-trip text of a double, marked as a float literal ("1.5E0", "1e+20").
QString floatText(double value);
// Significant digits of a fixed-form number: leading zeros, sign and point don't count.
int significantDigits(QStringView fixedText);

} // namespace DataEditLiteral

} // namespace orvek
