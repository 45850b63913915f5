#pragma once
// Reads result columns and values from a session handle positioned on a result: whole numbers and
// bits become integers, floating, money and decimal types doubles, character types text as sent,
// binary types bytes, and everything else the library's text rendering of the value.

#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLRow.h"

#include <cstdint>
#include <cstring>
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
// The same, with datetime texts written here rather than by the library when `ownDateTimeTexts`
// (only ever set from ownDateTimeTextMatchesLibrary): the same texts, without its formatting cost.
std::vector<SQLValue> rowValues(DbProcess* handle, const std::vector<int>& typeCodes, bool ownDateTimeTexts);
// Whether any of the columns is a datetime.
bool hasDateTime(const std::vector<int>& typeCodes);
// Whether the datetime texts written here equal the library's on this handle, for a set of probe
// values covering each part of the text; checked per result, since the library's text follows the
// time locale.
bool ownDateTimeTextMatchesLibrary(DbProcess* handle);
// The length of every datetime text written here.
inline constexpr int dateTimeTextLength = 26;
// Writes the text of a datetime as the server sent it (eight bytes) at `out`, `dateTimeTextLength`
// units, as the library writes it when ownDateTimeTextMatchesLibrary; false for a value outside the
// type's range, whose text stays with the library.
bool writeDateTimeText(const unsigned char* data, char16_t* out);
// Writes the texts writeDateTimeText does, keeping the date part of the last one: the rows of a
// result mostly share their days, and working out a date costs more than a time.
class DateTimeTextWriter {
public:
    bool write(const unsigned char* data, char16_t* out);

private:
    std::int32_t m_days = 0;
    bool m_haveDate = false;
    char16_t m_date[12] = {};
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

} // namespace orvek::FreeTDSDecoding
