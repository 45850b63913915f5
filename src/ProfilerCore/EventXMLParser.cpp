#include "ProfilerCore/EventXMLParser.h"

#include "ProfilerCore/EventCatalog.h"
#include "SQLKit/Text/Unicode.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace orvek::EventXMLParser {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

qint64 digits(const char* p, int count) {
    qint64 v = 0;
    for (int i = 0; i < count; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// yyyy-MM-ddTHH:mm:ss[.f…](Z|±HHMM) on the Gregorian calendar, checked; the fraction required or refused.
std::optional<double> isoTimestamp(QByteArrayView t, bool fraction) {
    const qsizetype n = t.size();
    if (n < 20) return std::nullopt;
    const char* p = t.data();
    const int digitAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i : digitAt)
        if (!isDigit(p[i])) return std::nullopt;
    if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':') return std::nullopt;
    qsizetype pos = 19;
    double frac = 0;
    if (fraction) {
        if (p[pos] != '.') return std::nullopt;
        ++pos;
        const qsizetype start = pos;
        double factor = 0.1;
        while (pos < n && isDigit(p[pos])) {
            frac += (p[pos] - '0') * factor;
            factor /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    qint64 offset = 0;
    if (pos < n && p[pos] == 'Z') {
        ++pos;
    } else if (pos + 5 == n && (p[pos] == '+' || p[pos] == '-') && isDigit(p[pos + 1]) &&
               isDigit(p[pos + 2]) && isDigit(p[pos + 3]) && isDigit(p[pos + 4])) {
        const qint64 hours = digits(p + pos + 1, 2), minutes = digits(p + pos + 3, 2);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (p[pos] == '-' ? -1 : 1);
        pos += 5;
    } else {
        return std::nullopt;
    }
    if (pos != n) return std::nullopt;
    const QDate date(int(digits(p, 4)), int(digits(p + 5, 2)), int(digits(p + 8, 2)));
    const QTime time(int(digits(p + 11, 2)), int(digits(p + 14, 2)), int(digits(p + 17, 2)));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offset;
    return double(seconds) + frac;
}

// Trimmed of horizontal white space, then a decimal integer with an optional sign.
std::optional<qint64> integer(const Field* field) {
    if (!field) return std::nullopt;
    QStringView text = Unicode::trimmedWhitespace(field->value);
    if (text.isEmpty()) return std::nullopt;
    bool negative = false;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty() || text.size() > 19) return std::nullopt;
    char ascii[24];
    qsizetype k = 0;
    if (negative) ascii[k++] = '-';
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        ascii[k++] = char(c.unicode());
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + k, value);
    if (error != std::errc() || end != ascii + k) return std::nullopt;
    return value;
}

std::optional<QString> repaired(const Field* field) {
    if (!field) return std::nullopt;
    return decodeCharacterReferences(field->value);
}

const Field* fieldOf(EventKind kind, Column column, const FieldMap& data) {
    for (const auto& [c, name] : EventKinds::fields(kind))
        if (c == column) return data.find(name);
    return nullptr;
}

bool absentOrEmpty(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

// Writes the units of an ASCII text as bytes to `out` (room for its size); false, with `out`
// partly written, when the text holds any other character.
bool narrowedAscii(QStringView text, char* out) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    char16_t high = 0;
#if defined(__SSE2__)
    // Sixteen units at a time: packed to bytes, and their bits above ASCII gathered.
    __m128i wide = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        wide = _mm_or_si128(wide, _mm_or_si128(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    const __m128i above = _mm_and_si128(wide, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; i < n; ++i) {
        high |= units[i];
        out[i] = char(units[i]);
    }
    return high < 0x80;
}

} // namespace

std::optional<double> fastTimestamp(QByteArrayView t) {
    const qsizetype n = t.size();
    if (n < 20) return std::nullopt;
    const char* p = t.data();
    if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[n - 1] != 'Z')
        return std::nullopt;
    const int digitAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i : digitAt)
        if (!isDigit(p[i])) return std::nullopt;
    double fraction = 0;
    if (p[19] == '.') {
        double factor = 0.1;
        for (qsizetype i = 20; i < n - 1; ++i) {
            if (!isDigit(p[i])) return std::nullopt;
            fraction += (p[i] - '0') * factor;
            factor /= 10;
        }
    } else if (n != 20) {
        return std::nullopt;
    }
    const qint64 year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - 400 * era;
    const qint64 m = month > 2 ? month - 3 : month + 9;
    const qint64 doy = (153 * m + 2) / 5 + day - 1;
    const qint64 doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    const qint64 days = 146097 * era + doe - 719468;
    const qint64 seconds =
        days * 86400 + digits(p + 11, 2) * 3600 + digits(p + 14, 2) * 60 + digits(p + 17, 2);
    return double(seconds) + fraction;
}

std::optional<double> parseTimestamp(QByteArrayView text) {
    if (auto fast = fastTimestamp(text)) return fast;
    if (auto withFraction = isoTimestamp(text, true)) return withFraction;
    return isoTimestamp(text, false);
}

std::optional<double> parseTimestamp(QStringView text) {
    // A timestamp is a few dozen ASCII characters: read from the stack, without a UTF-8 copy.
    constexpr qsizetype kShort = 64;
    if (text.size() <= kShort) {
        char ascii[kShort];
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = c < 0x80;
            ascii[i] = char(c);
        }
        if (plain) return parseTimestamp(QByteArrayView(ascii, text.size()));
    }
    return parseTimestamp(QByteArrayView(text.toUtf8()));
}

QString decodeCharacterReferences(const QString& text) {
    if (!text.contains(u"&#"_s)) return text;
    // A reference: "&#", one to eight decimal digits, ";". Returns its value and its end.
    const auto reference = [&](qsizetype at) -> std::optional<std::pair<char32_t, qsizetype>> {
        if (at + 3 >= text.size() || text[at] != u'&' || text[at + 1] != u'#') return std::nullopt;
        qsizetype i = at + 2;
        char32_t value = 0;
        while (i < text.size() && i - (at + 2) < 9 && text[i] >= u'0' && text[i] <= u'9') {
            value = value * 10 + char32_t(text[i].unicode() - u'0');
            ++i;
        }
        const qsizetype count = i - (at + 2);
        if (count < 1 || count > 8 || i >= text.size() || text[i] != u';') return std::nullopt;
        return std::pair{value, i + 1};
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            if (const auto high = reference(i); high && high->first >= 0xD800 && high->first <= 0xDBFF) {
                if (const auto low = reference(high->second);
                    low && low->first >= 0xDC00 && low->first <= 0xDFFF) {
                    out += QChar(char16_t(high->first));
                    out += QChar(char16_t(low->first));
                    i = low->second;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

QString deadlockSummary(QStringView report) {
    const qsizetype processes = report.count(u"<process "_s);
    QString summary = u"Deadlock: "_s + QString::number(processes) + u" process"_s;
    if (processes != 1) summary += u"es"_s;

    const QString victimTag = u"<victimProcess id=\""_s;
    std::optional<QStringView> victim;
    for (qsizetype at = report.indexOf(victimTag); at >= 0; at = report.indexOf(victimTag, at + 1)) {
        const qsizetype start = at + victimTag.size();
        const qsizetype end = report.indexOf(u'"', start);
        if (end > start) {
            victim = report.sliced(start, end - start);
            break;
        }
        if (end < 0) break;
    }
    if (!victim) return summary;
    const QString processTag = u"<process id=\""_s + victim->toString() + u'"';
    const qsizetype process = report.indexOf(processTag);
    if (process < 0) return summary;
    const qsizetype tagStart = process + processTag.size();
    const qsizetype tagEnd = report.indexOf(u'>', tagStart);
    if (tagEnd < 0) return summary;
    const QStringView tag = report.sliced(tagStart, tagEnd - tagStart);
    const QString spidAttr = u"spid=\""_s;
    for (qsizetype at = tag.indexOf(spidAttr); at >= 0; at = tag.indexOf(spidAttr, at + 1)) {
        qsizetype i = at + spidAttr.size();
        const qsizetype start = i;
        while (i < tag.size() && tag[i] >= u'0' && tag[i] <= u'9')
            ++i;
        if (i > start && i < tag.size() && tag[i] == u'"') {
            summary += u", victim SPID "_s + tag.sliced(start, i - start).toString();
            break;
        }
    }
    return summary;
}

TraceEvent build(EventKind kind, double timestamp, const FieldMap& data, const FieldMap& actions) {
    TraceEvent event;
    event.kind = kind;
    event.timestamp = timestamp;
    event.startTime = timestamp;

    event.durationMicros = integer(fieldOf(kind, Column::duration, data));
    event.cpuMicros = integer(fieldOf(kind, Column::cpu, data));
    event.reads = integer(fieldOf(kind, Column::reads, data));
    event.physicalReads = integer(fieldOf(kind, Column::physicalReads, data));
    event.writes = integer(fieldOf(kind, Column::writes, data));
    event.rowCount = integer(fieldOf(kind, Column::rowCount, data));
    event.errorNumber = integer(fieldOf(kind, Column::errorNumber, data));
    event.severity = integer(fieldOf(kind, Column::severity, data));
    event.objectName = repaired(fieldOf(kind, Column::objectName, data));
    event.message = repaired(fieldOf(kind, Column::message, data));

    const Field* textField = fieldOf(kind, Column::text, data);
    switch (kind) {
    case EventKind::sort_warning:
    case EventKind::hash_warning:
        if (textField) event.text = textField->text ? *textField->text : textField->value;
        break;
    case EventKind::xml_deadlock_report:
        if (const Field* report = data.find(u"xml_report")) {
            event.deadlockXML = report->value;
            event.text = deadlockSummary(report->value);
        }
        break;
    default:
        event.text = repaired(textField);
        break;
    }
    if (kind != EventKind::xml_deadlock_report && absentOrEmpty(event.text)) {
        if (const Field* sqlText = actions.find(u"sql_text"))
            event.text = decodeCharacterReferences(sqlText->value);
    }
    if (kind == EventKind::error_reported && absentOrEmpty(event.text)) event.text = event.message;

    event.spid = integer(actions.find(u"session_id"));
    event.applicationName = repaired(actions.find(u"client_app_name"));
    event.databaseName = repaired(actions.find(u"database_name"));
    event.loginName = repaired(actions.find(u"server_principal_name"));
    event.hostName = repaired(actions.find(u"client_hostname"));
    event.clientProcessID = integer(actions.find(u"client_pid"));

    if (EventKinds::isCompleted(kind) && event.durationMicros) {
        event.endTime = timestamp;
        event.startTime = timestamp - double(*event.durationMicros) / 1'000'000.0;
    }
    return event;
}

std::expected<TraceEvent, EventXMLParserError> parse(QByteArrayView utf8) {
    auto scanned = EventScanner::scan(utf8);
    if (!scanned) return std::unexpected(scanned.error());
    if (!scanned->name) return std::unexpected(EventXMLParserError::malformed(u"no <event>"_s));
    const auto kind = EventKinds::fromRawValue(*scanned->name);
    if (!kind) return std::unexpected(EventXMLParserError::unknownEvent(*scanned->name));
    const std::optional<double> timestamp =
        scanned->timestamp ? parseTimestamp(QStringView(*scanned->timestamp)) : std::nullopt;
    if (!timestamp) return std::unexpected(EventXMLParserError::malformed(u"bad timestamp"_s));
    return build(*kind, *timestamp, scanned->data, scanned->actions);
}

std::expected<TraceEvent, EventXMLParserError> parse(const QString& xml) {
    // Most event texts are ASCII and a few kilobytes: their bytes are their units, narrowed onto the
    // stack instead of encoded into a new array.
    constexpr qsizetype kStackBytes = 8192;
    if (xml.size() <= kStackBytes) {
        char bytes[kStackBytes];
        if (narrowedAscii(QStringView(xml), bytes)) return parse(QByteArrayView(bytes, xml.size()));
    }
    const QByteArray utf8 = xml.toUtf8();
    return parse(QByteArrayView(utf8));
}

} // namespace orvek::EventXMLParser
