#include "ProfilerCore/EventXMLParser.h"

#include "ProfilerCore/EventCatalog.h"
#include "TextKit/Unicode.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <charconv>
#include <cstring>
#include <string_view>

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

// Trimmed of horizontal white space, then a decimal integer with an optional sign. The units are
// UTF-16 or the bytes of an ASCII text.
template <typename Unit>
std::optional<qint64> integerOf(const Unit* units, qsizetype n) {
    const auto unit = [&](qsizetype i) { return char32_t(std::make_unsigned_t<Unit>(units[i])); };
    qsizetype begin = 0, end = n;
    while (begin < end && Unicode::isWhitespace(char16_t(unit(begin))))
        ++begin;
    while (end > begin && Unicode::isWhitespace(char16_t(unit(end - 1))))
        --end;
    if (begin == end) return std::nullopt;
    bool negative = false;
    if (unit(begin) == U'+' || unit(begin) == U'-') {
        negative = unit(begin) == U'-';
        ++begin;
    }
    if (begin == end || end - begin > 19) return std::nullopt;
    char ascii[24];
    qsizetype k = 0;
    if (negative) ascii[k++] = '-';
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t c = unit(i);
        if (c < U'0' || c > U'9') return std::nullopt;
        ascii[k++] = char(c);
    }
    qint64 value = 0;
    const auto [last, error] = std::from_chars(ascii, ascii + k, value);
    if (error != std::errc() || last != ascii + k) return std::nullopt;
    return value;
}

std::optional<qint64> integer(const Field* field) {
    if (!field) return std::nullopt;
    return integerOf(reinterpret_cast<const char16_t*>(field->value.utf16()), field->value.size());
}

bool absentOrEmpty(const OptionalText& text) {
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

namespace {

// The event from its fields, wherever they were read from. A source answers, for a data or action
// element's name, a handle (false when the event has none) and, for a handle, the element's value,
// its display text and its value as an integer.
template <typename Source>
TraceEvent buildFrom(EventKind kind, double timestamp, const Source& source) {
    using Ref = typename Source::Ref;
    const auto fieldOf = [&](Column column) -> Ref {
        for (const auto& [c, name] : EventKinds::fields(kind))
            if (c == column) return source.data(name);
        return Ref();
    };
    const auto repaired = [&](Ref field) -> std::optional<QString> {
        if (!field) return std::nullopt;
        return source.repaired(field);
    };

    TraceEvent event;
    event.kind = kind;
    event.timestamp = timestamp;
    event.startTime = timestamp;

    event.durationMicros = source.integer(fieldOf(Column::duration));
    event.cpuMicros = source.integer(fieldOf(Column::cpu));
    event.reads = source.integer(fieldOf(Column::reads));
    event.physicalReads = source.integer(fieldOf(Column::physicalReads));
    event.writes = source.integer(fieldOf(Column::writes));
    event.rowCount = source.integer(fieldOf(Column::rowCount));
    event.errorNumber = source.integer(fieldOf(Column::errorNumber));
    event.severity = source.integer(fieldOf(Column::severity));
    event.objectName = repaired(fieldOf(Column::objectName));
    event.message = repaired(fieldOf(Column::message));

    const Ref textField = fieldOf(Column::text);
    switch (kind) {
    case EventKind::sort_warning:
    case EventKind::hash_warning:
        if (textField) {
            std::optional<QString> shown = source.text(textField);
            event.text = shown ? std::move(*shown) : source.value(textField);
        }
        break;
    case EventKind::xml_deadlock_report:
        if (const Ref report = source.data(u"xml_report")) {
            event.deadlockXML = source.value(report);
            event.text = deadlockSummary(*event.deadlockXML);
        }
        break;
    default:
        event.text = repaired(textField);
        break;
    }
    if (kind != EventKind::xml_deadlock_report && absentOrEmpty(event.text)) {
        if (const Ref sqlText = source.action(u"sql_text")) event.text = source.repaired(sqlText);
    }
    if (kind == EventKind::error_reported && absentOrEmpty(event.text)) event.text = event.message;

    event.spid = source.integer(source.action(u"session_id"));
    event.applicationName = repaired(source.action(u"client_app_name"));
    event.databaseName = repaired(source.action(u"database_name"));
    event.loginName = repaired(source.action(u"server_principal_name"));
    event.hostName = repaired(source.action(u"client_hostname"));
    event.clientProcessID = source.integer(source.action(u"client_pid"));

    if (EventKinds::isCompleted(kind) && event.durationMicros) {
        event.endTime = timestamp;
        event.startTime = timestamp - double(*event.durationMicros) / 1'000'000.0;
    }
    return event;
}

// The fields of a full scan.
struct ScannedFields {
    using Ref = const Field*;
    const FieldMap& dataMap;
    const FieldMap& actionMap;
    Ref data(QStringView name) const { return dataMap.find(name); }
    Ref action(QStringView name) const { return actionMap.find(name); }
    QString value(Ref field) const { return field->value; }
    QString repaired(Ref field) const { return decodeCharacterReferences(field->value); }
    std::optional<QString> text(Ref field) const { return field->text; }
    std::optional<qint64> integer(Ref field) const { return EventXMLParser::integer(field); }
};

} // namespace

TraceEvent build(EventKind kind, double timestamp, const FieldMap& data, const FieldMap& actions) {
    return buildFrom(kind, timestamp, ScannedFields{data, actions});
}

namespace {

// What a run of bytes holds that decides how it is decoded: bytes beyond ASCII, and ampersands
// (entities and character references).
struct ByteTraits {
    bool ascii = true;
    bool ampersand = false;
};

ByteTraits traitsOf(QByteArrayView bytes) {
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    unsigned high = 0, ampersands = 0;
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi8('&');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        high |= unsigned(_mm_movemask_epi8(v));
        ampersands |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ampersand)));
    }
#endif
    for (; i < n; ++i) {
        high |= static_cast<unsigned char>(p[i]) & 0x80u;
        ampersands |= p[i] == '&' ? 1u : 0u;
    }
    return {high == 0, ampersands != 0};
}

// The first `c` at or after `from`; -1 when there is none.
qsizetype findByte(const char* p, qsizetype from, qsizetype n, char c) {
    if (from >= n) return -1;
    const void* at = std::memchr(p + from, c, size_t(n - from));
    return at ? static_cast<const char*>(at) - p : -1;
}

bool startsWith(const char* p, qsizetype n, std::string_view prefix) {
    return n >= qsizetype(prefix.size()) && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The five predefined entities of an ASCII run in one pass: what replacing each in turn, "&amp;"
// last, gives, since no replacement can complete another entity.
QString decodedAsciiRun(QByteArrayView run) {
    QString out(run.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype written = 0;
    const qsizetype n = run.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = run[i];
        if (c == '&') {
            const char* rest = run.data() + i + 1;
            const qsizetype restSize = n - i - 1;
            const auto entity = [&](std::string_view body, char16_t unit) {
                if (!startsWith(rest, restSize, body)) return false;
                o[written++] = unit;
                i += qsizetype(body.size());
                return true;
            };
            if (entity("lt;", u'<') || entity("gt;", u'>') || entity("quot;", u'"') ||
                entity("apos;", u'\'') || entity("amp;", u'&'))
                continue;
        }
        o[written++] = char16_t(static_cast<unsigned char>(c));
    }
    out.truncate(written);
    return out;
}

bool mayHoldReference(QByteArrayView bytes) {
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    for (qsizetype at = findByte(p, 1, n, '#'); at >= 0; at = findByte(p, at + 1, n, '#')) {
        if (p[at - 1] == '&' || (at >= 5 && std::memcmp(p + at - 5, "&amp;", 5) == 0)) return true;
    }
    return false;
}

// The content of a value or text element read in the common shape: nothing, one run of character
// data, or one CDATA section.
struct Piece {
    QByteArrayView bytes;
    bool cdata = false;
    bool present = false;

    QString decoded() const {
        if (!present || bytes.isEmpty()) return QString();
        return decoded(traitsOf(bytes));
    }
    // The decoded content with surrogate references made whole, as decodeCharacterReferences()
    // makes them.
    QString repaired() const {
        if (!present || bytes.isEmpty()) return QString();
        const ByteTraits traits = traitsOf(bytes);
        // A reference in the decoded text is "&#" or "&amp;#" in the bytes: entities make no "#",
        // and only "&amp;" makes an ampersand that was not one in the bytes.
        if (!traits.ampersand || !mayHoldReference(bytes)) return decoded(traits);
        return decodeCharacterReferences(decoded(traits));
    }

private:
    QString decoded(ByteTraits traits) const {
        if (cdata) return QString::fromUtf8(bytes);
        if (traits.ascii) return traits.ampersand ? decodedAsciiRun(bytes) : QString::fromLatin1(bytes);
        return EventScanner::decodeEntities(bytes);
    }
};

// A data or action element of the common shape, its name and content still as bytes.
struct RawElement {
    QByteArrayView name;
    bool action = false;
    Piece value;
    Piece text;
    bool hasText = false;
};

// The fields of the common shape, decoded only as the event asks for them. A later element of a
// name stands for the earlier, as in the full scan.
struct RawFields {
    using Ref = const RawElement*;
    const RawElement* elements;
    qsizetype count;

    Ref find(QStringView name, bool action) const {
        for (qsizetype i = count; i-- > 0;) {
            const RawElement& e = elements[i];
            if (e.action == action && e.name.size() == name.size() && QLatin1StringView(e.name) == name)
                return &e;
        }
        return nullptr;
    }
    Ref data(QStringView name) const { return find(name, false); }
    Ref action(QStringView name) const { return find(name, true); }
    QString value(Ref field) const { return field->value.decoded(); }
    QString repaired(Ref field) const { return field->value.repaired(); }
    std::optional<QString> text(Ref field) const {
        if (!field->hasText) return std::nullopt;
        return field->text.decoded();
    }
    std::optional<qint64> integer(Ref field) const {
        if (!field) return std::nullopt;
        const Piece& v = field->value;
        // A plain ASCII number is read from its bytes; anything else as the full scan reads it.
        const ByteTraits traits = traitsOf(v.bytes);
        if (v.present && (v.cdata || !traits.ampersand) && traits.ascii)
            return integerOf(v.bytes.data(), v.bytes.size());
        const QString text = v.decoded();
        return integerOf(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    }
};

// A double-quoted attribute as the full scan finds it, undecoded; none when absent.
std::optional<QByteArrayView> rawAttribute(std::string_view name, QByteArrayView area) {
    const char* a = area.data();
    const qsizetype size = area.size(), length = qsizetype(name.size());
    for (qsizetype at = 0; at + length <= size; ++at) {
        if (a[at] != name[0] || std::memcmp(a + at, name.data(), name.size()) != 0) continue;
        const qsizetype after = at + length;
        if ((at == 0 || a[at - 1] == ' ') && after + 1 < size && a[after] == '=' && a[after + 1] == '"') {
            const qsizetype start = after + 2;
            qsizetype end = findByte(a, start, size, '"');
            if (end < 0) end = size;
            return area.sliced(start, end - start);
        }
    }
    return std::nullopt;
}

// A plain name: ASCII without entities, so its bytes are its text.
bool isPlainName(QByteArrayView name) {
    const ByteTraits traits = traitsOf(name);
    return traits.ascii && !traits.ampersand;
}

// The elements of the common shape; any other element name takes a text out of it.
enum class Tag : quint8 { other, event, data, action, value, text, type };

// The element named at `start` of a tag ending at `gt`: its name runs to the first space, "/" or
// the tag's end. Told by its first letter, then compared whole, without finding the name's end first.
template <size_t N>
bool nameAt(const char* p, qsizetype start, qsizetype gt, const char (&word)[N]) {
    // A length known when compiled, so the comparison is a load or two rather than a call.
    constexpr qsizetype length = qsizetype(N) - 1;
    const qsizetype end = start + length;
    return end <= gt && std::memcmp(p + start, word, size_t(length)) == 0 &&
           (end == gt || p[end] == ' ' || p[end] == '/');
}

Tag tagAt(const char* p, qsizetype start, qsizetype gt) {
    const auto is = [&](const auto& word) { return nameAt(p, start, gt, word); };
    switch (p[start]) {
    case 'a':
        return is("action") ? Tag::action : Tag::other;
    case 'd':
        return is("data") ? Tag::data : Tag::other;
    case 'e':
        return is("event") ? Tag::event : Tag::other;
    case 't':
        return is("type") ? Tag::type : is("text") ? Tag::text : Tag::other;
    case 'v':
        return is("value") ? Tag::value : Tag::other;
    default:
        return Tag::other;
    }
}

// Where the name of a tag of the common shape ends: the length of the name told by its kind.
qsizetype tagLength(Tag tag) {
    switch (tag) {
    case Tag::action:
        return 6;
    case Tag::event:
    case Tag::value:
        return 5;
    default:
        return 4;
    }
}

} // namespace

std::optional<TraceEvent> parseCommonShape(QByteArrayView bytes) {
    constexpr qsizetype kMostElements = 48;
    RawElement elements[kMostElements];
    qsizetype count = 0;
    RawElement* open = nullptr;
    Piece* piece = nullptr; // the value or text being read
    QByteArrayView eventName, stamp;
    bool sawEvent = false;

    const qsizetype n = bytes.size();
    const char* p = bytes.data();
    qsizetype pos = 0;
    while (pos < n) {
        if (p[pos] != '<') {
            const qsizetype next = findByte(p, pos, n, '<');
            const qsizetype end = next < 0 ? n : next;
            if (piece) {
                if (piece->present) return std::nullopt; // content in several pieces
                *piece = {bytes.sliced(pos, end - pos), false, true};
            }
            if (next < 0) break;
            pos = next;
            continue;
        }
        if (pos + 1 < n && p[pos + 1] == '!') {
            if (!startsWith(p + pos, n - pos, "<![CDATA[")) return std::nullopt;
            const size_t close = std::string_view(p, size_t(n)).find("]]>", size_t(pos + 9));
            if (close == std::string_view::npos) return std::nullopt;
            if (piece) {
                if (piece->present) return std::nullopt;
                *piece = {bytes.sliced(pos + 9, qsizetype(close) - pos - 9), true, true};
            }
            pos = qsizetype(close) + 3;
            continue;
        }
        const qsizetype gt = findByte(p, pos + 1, n, '>');
        if (gt < 0) return std::nullopt;
        const bool closing = p[pos + 1] == '/';
        const qsizetype nameStart = pos + (closing ? 2 : 1);
        const Tag tag = tagAt(p, nameStart, gt);
        if (tag == Tag::other) return std::nullopt;
        const qsizetype nameEnd = nameStart + tagLength(tag);
        const QByteArrayView area = nameEnd < gt ? bytes.sliced(nameEnd, gt - nameEnd) : QByteArrayView();
        const bool selfClosing = p[gt - 1] == '/';
        pos = gt + 1;

        if (piece) {
            // Inside a value or text only its own closing tag is of the common shape.
            const bool ends = closing && tag == (&open->value == piece ? Tag::value : Tag::text);
            if (!ends) return std::nullopt;
            if (!piece->present) *piece = {QByteArrayView(), false, true};
            piece = nullptr;
            continue;
        }
        if (closing) {
            if (tag == Tag::data || tag == Tag::action) {
                if (!open || open->action != (tag == Tag::action)) return std::nullopt;
                open = nullptr;
                ++count;
            } else if (tag != Tag::type && tag != Tag::event) {
                return std::nullopt;
            }
        } else if (tag == Tag::event) {
            if (sawEvent || open) return std::nullopt;
            sawEvent = true;
            const auto eventAttribute = rawAttribute("name", area);
            const auto stampAttribute = rawAttribute("timestamp", area);
            if (!eventAttribute || !stampAttribute || !isPlainName(*eventAttribute) ||
                !isPlainName(*stampAttribute))
                return std::nullopt;
            eventName = *eventAttribute;
            stamp = *stampAttribute;
        } else if (tag == Tag::data || tag == Tag::action) {
            if (open || selfClosing || count == kMostElements) return std::nullopt;
            const auto elementName = rawAttribute("name", area);
            if (!elementName || !isPlainName(*elementName)) return std::nullopt;
            open = &elements[count];
            *open = RawElement{*elementName, tag == Tag::action, {}, {}, false};
        } else if (tag == Tag::value) {
            if (!open || open->value.present) return std::nullopt;
            if (selfClosing)
                open->value = {QByteArrayView(), false, true};
            else
                piece = &open->value;
        } else if (tag == Tag::text) {
            if (!open || open->hasText || open->text.present) return std::nullopt;
            // An empty text element leaves the display text absent, as in the full scan.
            if (!selfClosing) {
                open->hasText = true;
                piece = &open->text;
            }
        } else if (tag != Tag::type) {
            return std::nullopt;
        }
    }
    if (piece || open || !sawEvent) return std::nullopt;

    char16_t wide[64];
    if (eventName.size() > qsizetype(std::size(wide))) return std::nullopt;
    for (qsizetype i = 0; i < eventName.size(); ++i)
        wide[i] = char16_t(eventName[i]);
    const auto kind = EventKinds::fromRawValue(QStringView(wide, eventName.size()));
    if (!kind) return std::nullopt;
    const std::optional<double> timestamp = parseTimestamp(stamp);
    if (!timestamp) return std::nullopt;
    return buildFrom(*kind, *timestamp, RawFields{elements, count});
}

std::expected<TraceEvent, EventXMLParserError> parseScanned(QByteArrayView utf8) {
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

std::expected<TraceEvent, EventXMLParserError> parse(QByteArrayView utf8) {
    if (auto event = parseCommonShape(utf8)) return std::move(*event);
    return parseScanned(utf8);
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
