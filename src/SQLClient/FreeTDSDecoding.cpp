#include "SQLClient/FreeTDSDecoding.h"

#include <sybdb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace orvek::FreeTDSDecoding {

namespace {
// A CLR type (hierarchyid, geometry, geography and user types), as the library reports it without
// sybdb.h naming it. The library converts it to nothing: its serialized bytes are the value, shown as
// hexadecimal as SQL Server's own tools show it.
constexpr int clrTypeCode = 240;
} // namespace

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
    case clrTypeCode:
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

// Two digits of every value below 100 in one table, rather than a division and a remainder each.
constexpr auto digitPairs = [] {
    std::array<char16_t, 200> table{};
    for (int v = 0; v < 100; ++v) {
        table[2 * v] = char16_t(u'0' + v / 10);
        table[2 * v + 1] = char16_t(u'0' + v % 10);
    }
    return table;
}();

void writeTwo(char16_t* at, std::uint32_t v) {
    at[0] = digitPairs[2 * v];
    at[1] = digitPairs[2 * v + 1];
}

constexpr int dateLength = 10; // "2024-03-01"

// The date part of a text ("2024-03-01") from a day count from 1900-01-01; false for a year outside
// 1 to 9999.
bool writeDate(std::int64_t days, char16_t* out) {
    // The civil date of a day count (days from 1970-01-01), proleptic Gregorian. A day before
    // 0000-03-01 is out of range; every other count fits an unsigned 32-bit number, whose divisions
    // by constants cost least.
    const std::int64_t shifted = days - 25567 + 719468;
    if (shifted < 0 || shifted > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return false;
    const auto z = std::uint32_t(shifted);
    const std::uint32_t era = z / 146097;
    const std::uint32_t doe = z - era * 146097;
    const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint32_t mp = (5 * doy + 2) / 153;
    const std::uint32_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) return false;
    writeTwo(out, year / 100);
    writeTwo(out + 2, year % 100);
    out[4] = u'-';
    writeTwo(out + 5, month);
    out[7] = u'-';
    writeTwo(out + 8, day);
    return true;
}

// "08:15:00" from seconds since midnight (below a day's worth).
void writeClock(std::uint32_t seconds, char16_t* out) {
    const std::uint32_t hour = seconds / 3600;
    const std::uint32_t minutes = seconds / 60;
    writeTwo(out, hour);
    out[2] = u':';
    writeTwo(out + 3, minutes - hour * 60);
    out[5] = u':';
    writeTwo(out + 6, seconds - minutes * 60);
}

constexpr int clockLength = 8;

// The time part of a datetime ("08:15:00.003") from the server's 1/300 s since midnight (below a
// day's worth), the milliseconds rounded as the server rounds them. Inline in the writers: a
// streamed datetime spends less here than on the call.
[[gnu::always_inline]] inline void writeTime(std::uint32_t ticks, char16_t* out) {
    const std::uint32_t seconds = ticks / 300;
    const std::uint32_t ms = ((ticks - seconds * 300) * 1000 + 150) / 300;
    writeClock(seconds, out);
    out[8] = u'.';
    out[9] = char16_t(u'0' + ms / 100);
    writeTwo(out + 10, ms % 100);
}

struct DateTimeParts {
    DBINT days;
    std::uint32_t ticks;
};

DateTimeParts dateTimeParts(const unsigned char* data) {
    DBINT days;
    DBINT ticks;
    std::memcpy(&days, data, 4);
    std::memcpy(&ticks, data + 4, 4);
    return {days, std::uint32_t(ticks)};
}

constexpr std::uint32_t ticksADay = 300u * 86400u;
constexpr std::int64_t unitsADay = 864'000'000'000; // of 100 ns

// The time of day from 100 ns units at `scale` fractional digits (none and no point at 0), written
// at `out`; returns the end.
char16_t* writeTimeOfDay(std::uint64_t units, int scale, char16_t* out) {
    writeClock(std::uint32_t(units / 10'000'000), out);
    out += clockLength;
    if (scale == 0) return out;
    *out++ = u'.';
    std::uint32_t fraction = std::uint32_t(units % 10'000'000);
    for (int i = 7; i > scale; --i)
        fraction /= 10;
    for (int i = scale - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + fraction % 10);
        fraction /= 10;
    }
    return out + scale;
}

// date, time, datetime2 and datetimeoffset, as the library holds them: the date in days from
// 1900-01-01, the time in 100 ns units, the offset in minutes and the column's scale. Written into
// one buffer: a result may hold millions of them.
std::optional<QString> dateTimeAllText(int type, const unsigned char* data, DBINT length) {
    DBDATETIMEALL value;
    if (length < DBINT(sizeof value)) return std::nullopt;
    std::memcpy(&value, data, sizeof value);
    const int scale = std::min<int>(value.time_prec, 7);
    std::int64_t days = value.date;
    std::int64_t units = std::int64_t(value.time);
    if (units < 0 || units >= unitsADay) return std::nullopt;
    const bool hasDate = type != SYBMSTIME, hasTime = type != SYBMSDATE,
               hasOffset = type == SYBMSDATETIMEOFFSET;
    if (type != SYBMSDATE && type != SYBMSTIME && type != SYBMSDATETIME2 && !hasOffset) return std::nullopt;
    const int offset = value.offset;
    if (hasOffset) {
        // The server sends the moment in UTC; its text is the local time at the offset.
        if (offset < -840 || offset > 840) return std::nullopt;
        units += std::int64_t(offset) * 600'000'000;
        if (units < 0) {
            units += unitsADay;
            --days;
        } else if (units >= unitsADay) {
            units -= unitsADay;
            ++days;
        }
    }
    // "9999-12-31 23:59:59.9999999 +14:00"
    char16_t text[dateLength + 1 + clockLength + 8 + 7];
    char16_t* out = text;
    if (hasDate) {
        if (!writeDate(days, out)) return std::nullopt;
        out += dateLength;
        if (hasTime) *out++ = u' ';
    }
    if (hasTime) out = writeTimeOfDay(std::uint64_t(units), scale, out);
    if (hasOffset) {
        const int magnitude = offset < 0 ? -offset : offset;
        out[0] = u' ';
        out[1] = offset < 0 ? u'-' : u'+';
        writeTwo(out + 2, std::uint32_t(magnitude / 60));
        out[4] = u':';
        writeTwo(out + 5, std::uint32_t(magnitude % 60));
        out += 7;
    }
    return QString(reinterpret_cast<const QChar*>(text), out - text);
}

// The bytes of a numeric's magnitude for each precision, the sign byte included, as the library
// lays a numeric out.
constexpr std::array<int, 39> numericBytes = {1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,
                                              7,  7,  8,  8,  9,  9,  9,  10, 10, 11, 11, 11, 12,
                                              12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17};

std::string digitsAtScale(unsigned __int128 magnitude, bool negative, int scale) {
    char digits[48];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = char('0' + int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (end - p <= scale)
        *--p = '0';
    std::string text;
    text.reserve(std::size_t(end - p) + 2);
    if (negative) text += '-';
    text.append(p, std::size_t(end - p - scale));
    if (scale > 0) {
        text += '.';
        text.append(end - scale, std::size_t(scale));
    }
    return text;
}

} // namespace

std::string decimalText(const unsigned char* numeric) {
    const int precision = numeric[0];
    const int scale = numeric[1];
    if (precision < 1 || precision > 38 || scale > precision) return {};
    const unsigned char* array = numeric + 2;
    unsigned __int128 magnitude = 0;
    for (int i = 1; i < numericBytes[std::size_t(precision)]; ++i)
        magnitude = magnitude << 8 | array[i];
    // A negative zero reads as zero, as the server shows it.
    return digitsAtScale(magnitude, array[0] == 1 && magnitude != 0, scale);
}

std::string moneyText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // In unsigned arithmetic, so that the lowest value has a magnitude.
    const std::uint64_t magnitude =
        negative ? 0 - std::uint64_t(tenThousandths) : std::uint64_t(tenThousandths);
    return digitsAtScale(magnitude, negative, 4);
}

std::optional<QString> dateTimeText(int type, const unsigned char* data, std::int32_t length) {
    switch (type) {
    case SYBDATETIME:
    case SYBDATETIMN:
        if (length == 8) {
            QString text(dateTimeTextLength, Qt::Uninitialized);
            if (!writeDateTimeText(data, reinterpret_cast<char16_t*>(text.data()))) return std::nullopt;
            return text;
        }
        if (length == 4 && type == SYBDATETIMN) break;
        return std::nullopt;
    case SYBDATETIME4:
        if (length != 4) return std::nullopt;
        break;
    case SYBMSDATE:
    case SYBMSTIME:
    case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET:
        return dateTimeAllText(type, data, length);
    default:
        return std::nullopt;
    }
    // A smalldatetime: days from 1900-01-01 and minutes since midnight, two bytes each.
    std::uint16_t days, minutes;
    std::memcpy(&days, data, 2);
    std::memcpy(&minutes, data + 2, 2);
    if (minutes >= 1440) return std::nullopt;
    QString text(dateLength + 1 + clockLength, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (!writeDate(days, out)) return std::nullopt;
    out[dateLength] = u' ';
    writeClock(std::uint32_t(minutes) * 60, out + dateLength + 1);
    return text;
}

bool writeDateTimeText(const unsigned char* data, char16_t* out) {
    const auto [days, ticks] = dateTimeParts(data);
    if (ticks >= ticksADay || !writeDate(days, out)) return false;
    out[dateLength] = u' ';
    writeTime(ticks, out + dateLength + 1);
    return true;
}

bool DateTimeTextWriter::write(const unsigned char* data, char16_t* out) {
    const auto [days, ticks] = dateTimeParts(data);
    if (ticks >= ticksADay) return false;
    if (!m_haveDate || days != m_days) {
        if (!writeDate(days, m_date)) return false;
        m_date[dateLength] = u' ';
        m_days = days;
        m_haveDate = true;
    }
    std::memcpy(out, m_date, sizeof m_date);
    writeTime(ticks, out + dateLength + 1);
    return true;
}

namespace {

QString textOf(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

bool endsRows(STATUS status) {
    return status == NO_MORE_ROWS || status == BUF_FULL || status == FAIL;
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

// Money and decimal types with the server's digits, read here from the library's layout; none for
// the floating types.
std::optional<SQLValue> exactValue(int type, const BYTE* data, DBINT length) {
    switch (type) {
    case SYBMONEY:
    case SYBMONEYN:
        if (length == 8) {
            // The high half first, as the server sends it.
            const DBMONEY money = fixedWidth<DBMONEY>(data);
            return SQLValue::fromExactNumber(
                moneyText(std::int64_t(std::uint64_t(std::uint32_t(money.mnyhigh)) << 32 | money.mnylow)));
        }
        if (length == 4 && type == SYBMONEYN)
            return SQLValue::fromExactNumber(moneyText(fixedWidth<DBINT>(data)));
        return std::nullopt;
    case SYBMONEY4:
        if (length == 4) return SQLValue::fromExactNumber(moneyText(fixedWidth<DBINT>(data)));
        return std::nullopt;
    case SYBDECIMAL:
    case SYBNUMERIC:
        if (length >= DBINT(sizeof(DBNUMERIC))) {
            const std::string text = decimalText(data);
            if (!text.empty()) return SQLValue::fromExactNumber(text);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

SQLValue floatValue(DbProcess* handle, int type, const BYTE* data, DBINT length) {
    if (auto exact = exactValue(type, data, length)) return std::move(*exact);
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
    for (size_t i = 0; i < typeCodes.size(); ++i) {
        const int column = int(i) + 1;
        const int type = typeCodes[i];
        const BYTE* data = dbdata(handle, column);
        if (!data) {
            values.emplace_back();
            continue;
        }
        // The fixed widths the library reports these types with are read without asking for the
        // length, which `value` reads them without too.
        switch (type) {
        case SYBINT4:
            values.push_back(SQLValue::fromInt(fixedWidth<DBINT>(data)));
            continue;
        case SYBINT8:
            values.push_back(SQLValue::fromInt(fixedWidth<DBBIGINT>(data)));
            continue;
        case SYBFLT8:
            values.push_back(SQLValue::fromDouble(fixedWidth<DBFLT8>(data)));
            continue;
        default:
            break;
        }
        values.push_back(valueOf(handle, type, data, dbdatlen(handle, column)));
    }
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
    return valueOf(handle, type, data, dbdatlen(handle, column));
}

QString unreadableVariantText() {
    return QStringLiteral("(sql_variant the driver cannot read: it gives no base type; CAST it, e.g. "
                          "CAST(value AS nvarchar(4000)))");
}

SQLValue valueOf(DbProcess* handle, int type, const BYTE* data, DBINT length) {
    if (length < 0) return SQLValue::null();
    // Never NULL: a NULL sql_variant has no data at all.
    if (type == variantTypeCode) return SQLValue::fromString(unreadableVariantText());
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
    // Dates and times in the server's own form, never the library's month names; a value no server
    // sends keeps the library's text.
    if (auto text = dateTimeText(type, data, length)) return SQLValue::fromString(std::move(*text));
    return textValue(handle, type, data, length);
}

} // namespace orvek::FreeTDSDecoding
