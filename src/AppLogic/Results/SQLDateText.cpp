#include "AppLogic/Results/SQLDateText.h"

#include <QString>

#include <array>
#include <cstring>

namespace orvek {

namespace {

struct Cursor {
    QByteArrayView text;
    qsizetype at = 0;

    bool atEnd() const { return at >= text.size(); }
    char peek(qsizetype ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    int skipSpaces() {
        int n = 0;
        while (!atEnd() && text[at] == ' ')
            ++at, ++n;
        return n;
    }
    // A run of digits of length min..max; fails when shorter or when a digit follows the longest run.
    std::optional<int> digits(int min, int max) {
        int value = 0, n = 0;
        while (n < max && isDigit(peek()))
            value = value * 10 + (text[at++] - '0'), ++n;
        if (n < min || isDigit(peek())) return std::nullopt;
        return value;
    }
    bool take(char c) {
        if (peek() != c || atEnd()) return false;
        ++at;
        return true;
    }
    bool time(SQLDateText& out, const char* fractionSeparators) {
        const auto hour = digits(1, 2);
        if (!hour || !take(':')) return false;
        const auto minute = digits(2, 2);
        if (!minute) return false;
        int second = 0, millisecond = 0, fraction = 0;
        if (take(':')) {
            const auto s = digits(2, 2);
            if (!s) return false;
            second = *s;
            const char c = peek();
            if (!atEnd() && c && std::strchr(fractionSeparators, c)) {
                ++at;
                int n = 0;
                while (isDigit(peek())) {
                    if (n < 3) millisecond = millisecond * 10 + (text[at] - '0');
                    if (n < 7) fraction = fraction * 10 + (text[at] - '0');
                    ++n, ++at;
                }
                for (int k = std::min(n, 3); k < 3; ++k)
                    millisecond *= 10;
                for (int k = std::min(n, 7); k < 7; ++k)
                    fraction *= 10;
            }
        }
        int h = *hour;
        const qsizetype before = at;
        skipSpaces();
        const char a = peek(), m = peek(1);
        if (at + 1 < text.size() + 0 && (a == 'a' || a == 'A' || a == 'p' || a == 'P') &&
            (m == 'm' || m == 'M')) {
            at += 2;
            if (h < 1 || h > 12) return false;
            const bool pm = a == 'p' || a == 'P';
            h = h == 12 ? (pm ? 12 : 0) : (pm ? h + 12 : h);
        } else {
            at = before;
        }
        if (h > 23 || *minute >= 60 || second >= 60) return false;
        out.hour = h;
        out.minute = *minute;
        out.second = second;
        out.millisecond = millisecond;
        out.fraction = fraction;
        return true;
    }
};

constexpr std::array<const char*, 12> monthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                    "jul", "aug", "sep", "oct", "nov", "dec"};

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int monthLength(int y, int m) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : lengths[m - 1];
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::optional<SQLDateText> SQLDateText::parse(QByteArrayView utf8) {
    Cursor c{utf8};
    SQLDateText out;
    c.skipSpaces();
    if (c.atEnd()) return std::nullopt;
    const char first = c.peek();
    if (isLetter(first)) {
        if (c.text.size() - c.at < 3) return std::nullopt;
        const char name[4] = {lower(c.peek()), lower(c.peek(1)), lower(c.peek(2)), 0};
        int month = 0;
        for (int i = 0; i < 12; ++i)
            if (std::strcmp(name, monthNames[size_t(i)]) == 0) month = i + 1;
        if (!month) return std::nullopt;
        c.at += 3;
        c.skipSpaces();
        const auto day = c.digits(1, 2);
        if (!day || c.skipSpaces() == 0) return std::nullopt;
        const auto year = c.digits(4, 4);
        if (!year) return std::nullopt;
        out = {*year, month, *day, 0, 0, 0, 0, true};
        const int spaces = c.skipSpaces();
        if (!c.atEnd()) {
            if (spaces == 0 || !c.time(out, ":.")) return std::nullopt;
        }
    } else if (Cursor::isDigit(first)) {
        const qsizetype start = c.at;
        int n = 0;
        while (n < 5 && Cursor::isDigit(c.peek()))
            ++c.at, ++n;
        if (n >= 5) return std::nullopt;
        const char next = c.peek();
        if (!c.atEnd() && next == '-') {
            if (n != 4) return std::nullopt;
            c.at = start;
            const int year = *c.digits(4, 4);
            c.take('-');
            const auto month = c.digits(2, 2);
            if (!month || !c.take('-')) return std::nullopt;
            const auto day = c.digits(2, 2);
            if (!day) return std::nullopt;
            out = {year, *month, *day, 0, 0, 0, 0, true};
            if (!c.atEnd()) {
                const char after = c.peek();
                if (Cursor::isDigit(after)) return std::nullopt;
                if (after == 'T' || after == ' ') {
                    ++c.at;
                    if (!c.time(out, ".")) return std::nullopt;
                }
            }
        } else {
            c.at = start; // a time alone (fails without a colon when the text ends here)
            if (!c.time(out, ".")) return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    c.skipSpaces();
    if (!c.atEnd()) return std::nullopt;
    if (out.hasDate) {
        if (out.month < 1 || out.month > 12 || out.year < 1) return std::nullopt;
        if (out.day < 1 || out.day > monthLength(out.year, out.month)) return std::nullopt;
    }
    return out;
}

std::optional<std::int64_t> SQLDateText::instant(QStringView text) {
    // A zone offset at the end (" +05:30", "-08:00"), which parse leaves to the caller.
    QStringView body = text.trimmed();
    int offsetMinutes = 0;
    if (body.size() > 6) {
        const QStringView zone = body.last(6);
        const auto digit = [&](qsizetype i) {
            return zone[i].unicode() >= u'0' && zone[i].unicode() <= u'9';
        };
        if ((zone[0] == u'+' || zone[0] == u'-') && digit(1) && digit(2) && zone[3] == u':' && digit(4) &&
            digit(5)) {
            const int hours = (zone[1].unicode() - u'0') * 10 + (zone[2].unicode() - u'0');
            const int minutes = (zone[4].unicode() - u'0') * 10 + (zone[5].unicode() - u'0');
            if (hours > 14 || minutes > 59) return std::nullopt;
            offsetMinutes = (zone[0] == u'-' ? -1 : 1) * (hours * 60 + minutes);
            body = body.first(body.size() - 6);
        }
    }
    // Sorting reads a whole column: no allocation per text.
    char ascii[64];
    if (body.size() > qsizetype(sizeof ascii)) return std::nullopt;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i].unicode() >= 0x80) return std::nullopt;
        ascii[i] = char(body[i].unicode());
    }
    const auto parsed = parse(QByteArrayView(ascii, body.size()));
    if (!parsed) return std::nullopt;
    constexpr std::int64_t unitsASecond = 10'000'000;
    std::int64_t units =
        (std::int64_t(parsed->hour) * 3600 + parsed->minute * 60 + parsed->second - offsetMinutes * 60) *
            unitsASecond +
        parsed->fraction;
    if (parsed->hasDate)
        units += (daysFromCivil(parsed->year, parsed->month, parsed->day) - daysFromCivil(1, 1, 1)) * 86400 *
                 unitsASecond;
    return units;
}

std::int64_t SQLDateText::daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::optional<XLSXDateKind> XLSXDate::kind(QStringView typeName) {
    const QString t = typeName.toString().toLower();
    if (t == u"date") return XLSXDateKind::date;
    if (t == u"smalldatetime" || t == u"datetime4") return XLSXDateKind::dateTime;
    if (t == u"datetime" || t == u"datetimn" || t == u"datetime2" || t == u"datetimeoffset")
        return XLSXDateKind::dateTimeFraction;
    if (t == u"time") return XLSXDateKind::time;
    return std::nullopt;
}

std::optional<double> XLSXDate::serial(XLSXDateKind kind, const SQLDateText& t) {
    const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0) / 86400.0;
    if (kind == XLSXDateKind::time) return fraction;
    if (!t.hasDate) return std::nullopt;
    std::int64_t day = SQLDateText::daysFromCivil(t.year, t.month, t.day) + 25569;
    if (day < 2) return std::nullopt;
    if (day < 61) day -= 1; // the 1900 system counts a 29 February 1900 that never was
    if (kind == XLSXDateKind::date) return double(day);
    return double(day) + fraction;
}

const char* XLSXDate::numberFormat(XLSXDateKind kind) {
    switch (kind) {
    case XLSXDateKind::date:
        return "yyyy-mm-dd";
    case XLSXDateKind::dateTime:
        return "yyyy-mm-dd hh:mm:ss";
    case XLSXDateKind::dateTimeFraction:
        return "yyyy-mm-dd hh:mm:ss.000";
    case XLSXDateKind::time:
        return "hh:mm:ss.000";
    }
    return "";
}

int XLSXDate::widthMeasure(XLSXDateKind kind) {
    switch (kind) {
    case XLSXDateKind::date:
        return 10;
    case XLSXDateKind::dateTime:
        return 19;
    case XLSXDateKind::dateTimeFraction:
        return 23;
    case XLSXDateKind::time:
        return 12;
    }
    return 0;
}

} // namespace orvek
