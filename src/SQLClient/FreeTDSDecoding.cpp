#include "SQLClient/FreeTDSDecoding.h"

#include <sybdb.h>

#include <cstring>
#include <limits>
#include <optional>

namespace orvek::FreeTDSDecoding {

ValueClass classify(int typeCode) {
    switch (typeCode) {
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
    case SYBNTEXT:
    case SYBNVARCHAR:
        return ValueClass::char_;
    case SYBBINARY:
    case SYBVARBINARY:
    case SYBIMAGE:
        return ValueClass::binary;
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBINTN:
    case SYBBIT:
    case SYBBITN:
        return ValueClass::int_;
    case SYBFLT8:
    case SYBREAL:
    case SYBFLTN:
    case SYBMONEY:
    case SYBMONEY4:
    case SYBMONEYN:
    case SYBDECIMAL:
    case SYBNUMERIC:
        return ValueClass::float_;
    default:
        return ValueClass::other;
    }
}

namespace {

QString textOf(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

bool endsRows(STATUS status) {
    return status == NO_MORE_ROWS || status == BUF_FULL || status == FAIL;
}

// A fixed-width value as the server sent it, read without the library.
template <typename T>
T fixedWidth(const BYTE* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// A value the library converts to `target` (SYBINT8 or SYBFLT8); nothing when it can't.
template <typename T>
std::optional<T> converted(DbProcess* handle, int type, const BYTE* data, DBINT length, int target) {
    T v = 0;
    if (dbconvert(handle, type, data, length, target, reinterpret_cast<BYTE*>(&v), sizeof v) > 0) return v;
    return std::nullopt;
}

SQLValue integerValue(DbProcess* handle, int type, const BYTE* data, DBINT length) {
    // The common fixed widths are read directly; anything else goes through the library.
    if (type == SYBINT4 || (type == SYBINTN && length == 4))
        return SQLValue::fromInt(fixedWidth<DBINT>(data));
    if (type == SYBINT8 || (type == SYBINTN && length == 8))
        return SQLValue::fromInt(fixedWidth<DBBIGINT>(data));
    if (auto v = converted<DBBIGINT>(handle, type, data, length, SYBINT8)) return SQLValue::fromInt(*v);
    return SQLValue::null();
}

SQLValue floatValue(DbProcess* handle, int type, const BYTE* data, DBINT length) {
    if (type == SYBFLT8 || (type == SYBFLTN && length == 8))
        return SQLValue::fromDouble(fixedWidth<DBFLT8>(data));
    if (auto v = converted<DBFLT8>(handle, type, data, length, SYBFLT8)) return SQLValue::fromDouble(*v);
    return SQLValue::null();
}

// Any other type as the library's text for it, sized from the data so that no value needs a second
// conversion.
SQLValue textValue(DbProcess* handle, int type, const BYTE* data, DBINT length) {
    const qint64 wanted = length <= 47 ? 256 : 4 * qint64(length) + 64;
    if (wanted > std::numeric_limits<DBINT>::max()) return SQLValue::null();
    char small[256];
    QByteArray large;
    char* buffer = small;
    if (wanted > qint64(sizeof small)) {
        large = QByteArray(wanted, '\0');
        buffer = large.data();
    } else {
        std::memset(small, 0, sizeof small);
    }
    const DBINT r =
        dbconvert(handle, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(buffer), DBINT(wanted));
    if (r < 1) return SQLValue::null();
    const QString text = QString::fromUtf8(buffer, std::min<qint64>(r, wanted));
    return SQLValue::fromString(SQLValueText::trimSpacesAndTabs(text).toString());
}

} // namespace

std::vector<ResultColumn> columns(DbProcess* handle) {
    const int count = dbnumcols(handle);
    std::vector<ResultColumn> result;
    result.reserve(count > 0 ? count : 0);
    for (int i = 1; i <= count; ++i)
        result.push_back({textOf(dbcolname(handle, i)), textOf(dbprtype(dbcoltype(handle, i)))});
    return result;
}

std::vector<int> columnTypes(DbProcess* handle) {
    const int count = dbnumcols(handle);
    std::vector<int> types;
    types.reserve(count > 0 ? count : 0);
    for (int i = 1; i <= count; ++i)
        types.push_back(dbcoltype(handle, i));
    return types;
}

std::vector<SQLValue> rowValues(DbProcess* handle, const std::vector<int>& typeCodes) {
    std::vector<SQLValue> values;
    values.reserve(typeCodes.size());
    for (size_t i = 0; i < typeCodes.size(); ++i)
        values.push_back(value(handle, int(i) + 1, typeCodes[i]));
    return values;
}

std::vector<SQLRow> readRows(DbProcess* handle) {
    const int count = dbnumcols(handle);
    std::vector<SQLRow> rows;
    if (count < 1) {
        while (!endsRows(dbnextrow(handle))) {
        }
        return rows;
    }
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(textOf(dbcolname(handle, i)));
    const std::vector<int> types = columnTypes(handle);
    for (STATUS status = dbnextrow(handle); !endsRows(status); status = dbnextrow(handle)) {
        if (status != REG_ROW) continue; // compute rows
        rows.emplace_back(names, rowValues(handle, types));
    }
    return rows;
}

SQLValue value(DbProcess* handle, int column) {
    return value(handle, column, dbcoltype(handle, column));
}

SQLValue value(DbProcess* handle, int column, int type) {
    const BYTE* data = dbdata(handle, column);
    if (!data) return SQLValue::null();
    const DBINT length = dbdatlen(handle, column);
    if (length < 0) return SQLValue::null();
    switch (classify(type)) {
    case ValueClass::char_:
        return SQLValue::fromString(QString::fromUtf8(reinterpret_cast<const char*>(data), length));
    case ValueClass::binary:
        return SQLValue::fromBytes(QByteArray(reinterpret_cast<const char*>(data), length));
    case ValueClass::int_:
        return integerValue(handle, type, data, length);
    case ValueClass::float_:
        return floatValue(handle, type, data, length);
    case ValueClass::other:
        break;
    }
    return textValue(handle, type, data, length);
}

} // namespace orvek::FreeTDSDecoding
