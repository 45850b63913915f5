#pragma once
// Reads result columns and values from a session handle positioned on a result: whole numbers and
// bits become integers, floating types doubles, money and decimal types doubles carrying the server's
// exact digits, character types text as sent, binary types and CLR types (hierarchyid, geometry,
// geography) bytes, dates and times their text in the server's own form, and everything else the
// library's text rendering of the value.

#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLRow.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace orvek::FreeTDSDecoding {

enum class ValueClass { char_, binary, int_, float_, other };

// Which case of SQLValue a library type code becomes.
ValueClass classify(int typeCode);

std::vector<ResultColumn> columns(DbProcess* handle);
// The type codes of the current result's columns, in order.
std::vector<int> columnTypes(DbProcess* handle);
// The current row, its columns being of `typeCodes`.
std::vector<SQLValue> rowValues(DbProcess* handle, const std::vector<int>& typeCodes);

// The digits of a decimal or numeric value as the library holds it (precision, scale, then a sign
// byte and the magnitude, most significant byte first), at its scale: "-12.50", "0.0000000001";
// empty for a malformed value.
std::string decimalText(const unsigned char* numeric);
// The digits of a money value given in ten-thousandths, at money's scale of four: "-0.5000".
std::string moneyText(std::int64_t tenThousandths);
// The text of a date or time value of type `typeCode` as the library holds it, in the form SQL
// Server writes it, whatever the locale: date "2023-01-01", time "08:15:00.1234567" and datetime2
// at the column's scale, datetime "2023-01-03 08:15:00.000", smalldatetime "2023-01-03 08:15:00",
// datetimeoffset with its offset ("2023-01-03 08:15:00.1234567 +02:00"). None for any other type
// and for a value no server sends.
std::optional<QString> dateTimeText(int typeCode, const unsigned char* data, std::int32_t length);

// The length of every datetime text written by writeDateTimeText.
inline constexpr int dateTimeTextLength = 23;
// Writes the text of a datetime as the server sent it (eight bytes) at `out`, `dateTimeTextLength`
// units; false for a value outside the type's range.
bool writeDateTimeText(const unsigned char* data, char16_t* out);
// Writes the texts writeDateTimeText does, keeping the date part of the last one: the rows of a
// result mostly share their days, and working out a date costs more than a time.
class DateTimeTextWriter {
public:
    bool write(const unsigned char* data, char16_t* out);

private:
    std::int32_t m_days = 0;
    bool m_haveDate = false;
    char16_t m_date[11] = {};
};
// Every row of the current result; a result without columns is drained and gives none.
std::vector<SQLRow> readRows(DbProcess* handle);
// Column `column` (from 1) of the current row.
SQLValue value(DbProcess* handle, int column);
SQLValue value(DbProcess* handle, int column, int typeCode);
// A fixed-width value as the server sent it, read without the library.
template <typename T>
T fixedWidth(const unsigned char* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}
// A value of type `typeCode` from the data and length the library gives for it.
SQLValue valueOf(DbProcess* handle, int typeCode, const unsigned char* data, std::int32_t length);

// The library's type code of a sql_variant column.
inline constexpr int variantTypeCode = 98;
// What a sql_variant value that is not NULL reads as: the library hands its bytes (those of a text
// converted to UTF-8) without the base type they are of and converts none, so no value can be told
// from them. The text says so and how to read the value, the same in the grid, copies and exports.
QString unreadableVariantText();

} // namespace orvek::FreeTDSDecoding
