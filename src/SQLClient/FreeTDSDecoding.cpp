#include "SQLClient/FreeTDSDecoding.h"

#include <sybdb.h>

#include <cstring>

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

std::vector<ResultColumn> columns(DbProcess* handle) {
    const int count = dbnumcols(handle);
    std::vector<ResultColumn> result;
    result.reserve(count > 0 ? count : 0);
    for (int i = 1; i <= count; ++i) {
        const char* name = dbcolname(handle, i);
        const char* typeName = dbprtype(dbcoltype(handle, i));
        result.push_back(
            {name ? QString::fromUtf8(name) : QString(), typeName ? QString::fromUtf8(typeName) : QString()});
    }
    return result;
}

static bool endsRows(STATUS status) {
    return status == NO_MORE_ROWS || status == BUF_FULL || status == FAIL;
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
    std::vector<int> types;
    for (int i = 1; i <= count; ++i) {
        const char* name = dbcolname(handle, i);
        names.append(name ? QString::fromUtf8(name) : QString());
        types.push_back(dbcoltype(handle, i));
    }
    for (STATUS status = dbnextrow(handle); !endsRows(status); status = dbnextrow(handle)) {
        if (status != REG_ROW) continue; // compute rows
        std::vector<SQLValue> values;
        values.reserve(count);
        for (int i = 1; i <= count; ++i)
            values.push_back(value(handle, i, types[i - 1]));
        rows.emplace_back(names, std::move(values));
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
    case ValueClass::int_: {
        // The common fixed widths are read directly; anything else goes through the library.
        if (type == SYBINT4 || (type == SYBINTN && length == 4)) {
            DBINT v;
            std::memcpy(&v, data, sizeof v);
            return SQLValue::fromInt(v);
        }
        if (type == SYBINT8 || (type == SYBINTN && length == 8)) {
            DBBIGINT v;
            std::memcpy(&v, data, sizeof v);
            return SQLValue::fromInt(v);
        }
        DBBIGINT converted = 0;
        if (dbconvert(handle, type, data, length, SYBINT8, reinterpret_cast<BYTE*>(&converted),
                      sizeof converted) > 0)
            return SQLValue::fromInt(converted);
        return SQLValue::null();
    }
    case ValueClass::float_: {
        if (type == SYBFLT8 || (type == SYBFLTN && length == 8)) {
            DBFLT8 v;
            std::memcpy(&v, data, sizeof v);
            return SQLValue::fromDouble(v);
        }
        DBFLT8 converted = 0;
        if (dbconvert(handle, type, data, length, SYBFLT8, reinterpret_cast<BYTE*>(&converted),
                      sizeof converted) > 0)
            return SQLValue::fromDouble(converted);
        return SQLValue::null();
    }
    case ValueClass::other:
        break;
    }
    // Sized from the data so that no value needs a second conversion.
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

} // namespace orvek::FreeTDSDecoding
