#include "SQLClient/FreeTDSDecoding.h"

#include <sybdb.h>

#include <algorithm>
#include <array>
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

constexpr int dateTextLength = 12; // "Mar  1 2024 "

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

// The twelve-hour clock's hour of each hour of the day, as writePadded writes it.
constexpr auto hourTexts = [] {
    std::array<char16_t, 48> table{};
    for (int h = 0; h < 24; ++h) {
        const int hour12 = h % 12 == 0 ? 12 : h % 12;
        table[2 * h] = hour12 < 10 ? u' ' : char16_t(u'0' + hour12 / 10);
        table[2 * h + 1] = char16_t(u'0' + hour12 % 10);
    }
    return table;
}();

// Days and hours below ten are padded with a space.
void writePadded(char16_t* at, std::uint32_t v) {
    writeTwo(at, v);
    if (v < 10) at[0] = u' ';
}

// The date part of a datetime text and the space after it, from the server's day count (days from
// 1900-01-01); false for a year outside the type's range.
bool writeDate(DBINT days, char16_t* out) {
    // The civil date of a day count (days from 1970-01-01), proleptic Gregorian. A day before
    // 0000-03-01 is out of range (its year is below 1000); every other count fits an unsigned 32-bit
    // number, whose divisions by constants cost least.
    const std::int64_t shifted = std::int64_t(days) - 25567 + 719468;
    if (shifted < 0) return false;
    const auto z = std::uint32_t(shifted);
    const std::uint32_t era = z / 146097;
    const std::uint32_t doe = z - era * 146097;
    const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint32_t mp = (5 * doy + 2) / 153;
    const std::uint32_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1000 || year > 9999) return false;
    static constexpr char names[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (std::uint32_t i = 0; i < 3; ++i)
        out[i] = char16_t(names[(month - 1) * 3 + i]);
    out[3] = u' ';
    writePadded(out + 4, day);
    out[6] = u' ';
    writeTwo(out + 7, year / 100);
    writeTwo(out + 9, year % 100);
    out[11] = u' ';
    return true;
}

// The time part, from the server's 1/300 s since midnight (below a day's worth). Inline in the
// writers: a streamed datetime spends less here than on the call.
[[gnu::always_inline]] inline void writeTime(std::uint32_t ticks, char16_t* out) {
    const std::uint32_t seconds = ticks / 300;
    const std::uint32_t ms = ((ticks - seconds * 300) * 1000 + 150) / 300;
    const std::uint32_t hour = seconds / 3600;
    const std::uint32_t minutes = seconds / 60;
    const std::uint32_t minute = minutes - hour * 60, second = seconds - minutes * 60;
    // The library's text for a time before 10 AM or PM starts its hour with a space, which the
    // trimming after it leaves alone: it is inside the text.
    out[0] = hourTexts[2 * hour];
    out[1] = hourTexts[2 * hour + 1];
    out[2] = u':';
    writeTwo(out + 3, minute);
    out[5] = u':';
    writeTwo(out + 6, second);
    out[8] = u':';
    out[9] = char16_t(u'0' + ms / 100);
    writeTwo(out + 10, ms % 100);
    out[12] = hour < 12 ? u'A' : u'P';
    out[13] = u'M';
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

} // namespace

bool writeDateTimeText(const unsigned char* data, char16_t* out) {
    const auto [days, ticks] = dateTimeParts(data);
    if (ticks >= ticksADay || !writeDate(days, out)) return false;
    writeTime(ticks, out + dateTextLength);
    return true;
}

bool DateTimeTextWriter::write(const unsigned char* data, char16_t* out) {
    const auto [days, ticks] = dateTimeParts(data);
    if (ticks >= ticksADay) return false;
    if (!m_haveDate || days != m_days) {
        if (!writeDate(days, m_date)) return false;
        m_days = days;
        m_haveDate = true;
    }
    std::memcpy(out, m_date, sizeof m_date);
    writeTime(ticks, out + dateTextLength);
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

// A datetime as the library writes it under the "C" time locale ("Mar  1 2024  1:05:00:000PM"),
// written here without the library's strftime and printf, which cost more than the rest of a row.
// None for a value outside the type's range, which stays with the library.
std::optional<QString> ownDateTimeText(const BYTE* data) {
    QString text(dateTimeTextLength, Qt::Uninitialized);
    if (!writeDateTimeText(data, reinterpret_cast<char16_t*>(text.data()))) return std::nullopt;
    return text;
}

bool isEightByteDateTime(int type, DBINT length) {
    return (type == SYBDATETIME || type == SYBDATETIMN) && length == 8;
}

} // namespace

bool ownDateTimeTextMatchesLibrary(DbProcess* handle) {
    // The probes: each rounding of the 1/300 s ticks, every hour, the padding of days and hours,
    // every month, leap days and the type's first and last days.
    std::vector<std::pair<DBINT, DBINT>> probes;
    for (DBINT t : {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  148, 149, 150,
                    151, 152, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299})
        probes.emplace_back(45000, 300 * 3723 + t);
    for (DBINT h = 0; h < 24; ++h)
        probes.emplace_back(45350, 300 * (h * 3600 + 59 * 60 + 7) + 150);
    for (DBINT d : {-53690, -53690 + 59, -1, 0, 58, 59, 60, 365, 36524, 36584, 36585, 36890, 45000, 45351,
                    45352, 45656, 45657, 2958463})
        probes.emplace_back(d, 300 * 86399 + 299);
    for (DBINT m = 0; m < 12; ++m)
        probes.emplace_back(45292 + m * 31, 0);
    for (const auto& [days, ticks] : probes) {
        BYTE bytes[8];
        std::memcpy(bytes, &days, 4);
        std::memcpy(bytes + 4, &ticks, 4);
        const auto own = ownDateTimeText(bytes);
        const SQLValue library = textValue(handle, SYBDATETIME, bytes, 8);
        if (!own || library.stringValue() != *own) return false;
    }
    return true;
}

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
    return rowValues(handle, typeCodes, false);
}

std::vector<SQLValue> rowValues(DbProcess* handle, const std::vector<int>& typeCodes, bool ownDateTimeTexts) {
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
        case SYBDATETIME: // always eight bytes: the four-byte kind is reported as SYBDATETIME4
            if (!ownDateTimeTexts) break;
            if (auto text = ownDateTimeText(data)) {
                values.push_back(SQLValue::fromString(std::move(*text)));
                continue;
            }
            break;
        default:
            break;
        }
        const DBINT length = dbdatlen(handle, column);
        if (ownDateTimeTexts && isEightByteDateTime(type, length)) {
            if (auto text = ownDateTimeText(data)) {
                values.push_back(SQLValue::fromString(std::move(*text)));
                continue;
            }
        }
        values.push_back(valueOf(handle, type, data, length));
    }
    return values;
}

bool hasDateTime(const std::vector<int>& typeCodes) {
    return std::any_of(typeCodes.begin(), typeCodes.end(),
                       [](int type) { return type == SYBDATETIME || type == SYBDATETIMN; });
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
    const bool ownDateTimeTexts = hasDateTime(types) && ownDateTimeTextMatchesLibrary(handle);
    for (STATUS status = dbnextrow(handle); !endsRows(status); status = dbnextrow(handle)) {
        if (status != REG_ROW) continue; // compute rows
        rows.emplace_back(names, rowValues(handle, types, ownDateTimeTexts));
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

SQLValue valueOf(DbProcess* handle, int type, const BYTE* data, DBINT length) {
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
