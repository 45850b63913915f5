#pragma once
// Reads the rows of a streamed result into values, equal to those FreeTDSDecoding::rowValues gives,
// at less cost a row: how each column is read is decided once for the result from its type, and texts
// short enough are written into shared buffers (TextArena) rather than allocated one by one.

#include "SQLClient/FreeTDSDecoding.h"
#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/SQLValue.h"
#include "SQLClient/TextArena.h"

#include <cstdint>
#include <vector>

namespace orvek {

class FreeTDSRowReader {
public:
    // For the result `handle` is positioned on, its columns being of `typeCodes`.
    FreeTDSRowReader(DbProcess* handle, std::vector<int> typeCodes);

    // The values of the current row.
    std::vector<SQLValue> read();

private:
    enum class Way : std::uint8_t { int4, int8, float8, dateTime, dateTimeN, text, other };

    void appendText(std::vector<SQLValue>& values, const unsigned char* data, std::int32_t length, int type);
    void appendDateTime(std::vector<SQLValue>& values, const unsigned char* data, int column, int type);

    DbProcess* m_handle;
    std::vector<int> m_types;
    std::vector<Way> m_ways;
    TextArena m_texts;
    FreeTDSDecoding::DateTimeTextWriter m_dateTimeTexts;
};

} // namespace orvek
