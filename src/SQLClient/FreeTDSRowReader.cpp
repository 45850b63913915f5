#include "SQLClient/FreeTDSRowReader.h"

#include "SQLClient/FreeTDSDecoding.h"
#include "SQLClient/Utf8Text.h"

#include <sybdb.h>

namespace orvek {

FreeTDSRowReader::FreeTDSRowReader(DbProcess* handle, std::vector<int> typeCodes, bool ownDateTimeTexts)
    : m_handle(handle)
    , m_types(std::move(typeCodes)) {
    m_ways.reserve(m_types.size());
    for (const int type : m_types) {
        // The fixed widths the library reports these types with are read without asking for the
        // length, as rowValues reads them.
        switch (type) {
        case SYBINT4:
            m_ways.push_back(Way::int4);
            continue;
        case SYBINT8:
            m_ways.push_back(Way::int8);
            continue;
        case SYBFLT8:
            m_ways.push_back(Way::float8);
            continue;
        case SYBDATETIME: // always eight bytes: the four-byte kind is reported as SYBDATETIME4
            m_ways.push_back(ownDateTimeTexts ? Way::dateTime : Way::other);
            continue;
        case SYBDATETIMN:
            m_ways.push_back(ownDateTimeTexts ? Way::dateTimeN : Way::other);
            continue;
        default:
            break;
        }
        m_ways.push_back(FreeTDSDecoding::classify(type) == FreeTDSDecoding::ValueClass::char_ ? Way::text
                                                                                               : Way::other);
    }
}

std::vector<SQLValue> FreeTDSRowReader::read() {
    std::vector<SQLValue> values;
    values.reserve(m_ways.size());
    for (std::size_t i = 0; i < m_ways.size(); ++i) {
        const int column = int(i) + 1;
        const BYTE* data = dbdata(m_handle, column);
        if (!data) {
            values.emplace_back();
            continue;
        }
        switch (m_ways[i]) {
        case Way::int4:
            values.push_back(SQLValue::fromInt(FreeTDSDecoding::fixedWidth<DBINT>(data)));
            break;
        case Way::int8:
            values.push_back(SQLValue::fromInt(FreeTDSDecoding::fixedWidth<DBBIGINT>(data)));
            break;
        case Way::float8:
            values.push_back(SQLValue::fromDouble(FreeTDSDecoding::fixedWidth<DBFLT8>(data)));
            break;
        case Way::dateTime:
            values.push_back(dateTime(data, column, m_types[i]));
            break;
        case Way::dateTimeN: {
            const DBINT length = dbdatlen(m_handle, column);
            values.push_back(length == 8 ? dateTime(data, column, m_types[i])
                                         : FreeTDSDecoding::valueOf(m_handle, m_types[i], data, length));
            break;
        }
        case Way::text:
            values.push_back(text(data, dbdatlen(m_handle, column), m_types[i]));
            break;
        case Way::other:
            values.push_back(
                FreeTDSDecoding::valueOf(m_handle, m_types[i], data, dbdatlen(m_handle, column)));
            break;
        }
    }
    return values;
}

// As the library sends it (UTF-8), decoded straight into the shared buffer; a text that is not plain
// well-formed UTF-8 is left to the plain reading.
SQLValue FreeTDSRowReader::text(const BYTE* data, DBINT length, int type) {
    char16_t* out = length > 0 ? m_texts.room(length) : nullptr; // never more units than bytes
    const char16_t* end =
        out ? Utf8Text::decodeWellFormed(reinterpret_cast<const char*>(data), length, out) : nullptr;
    if (!end) return FreeTDSDecoding::valueOf(m_handle, type, data, length);
    return SQLValue::fromString(m_texts.take(end - out));
}

SQLValue FreeTDSRowReader::dateTime(const BYTE* data, int column, int type) {
    char16_t* out = m_texts.room(FreeTDSDecoding::dateTimeTextLength);
    if (out && m_dateTimeTexts.write(data, out))
        return SQLValue::fromString(m_texts.take(FreeTDSDecoding::dateTimeTextLength));
    // Outside the type's range, the library's own text.
    return FreeTDSDecoding::valueOf(m_handle, type, data, dbdatlen(m_handle, column));
}

} // namespace orvek
