#include "ProfilerCore/TraceExport.h"

#include "Persistence/JsonString.h"
#include "ProfilerCore/EventCatalog.h"
#include "TextKit/CsvText.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString fixed3(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QDateTime localTime(double seconds, const QTimeZone& zone) {
    // Milliseconds are cut, not rounded; the small nudge keeps .123 from reading as .12299999.
    const qint64 millis = qint64(std::floor(seconds * 1000.0 + 1e-4));
    return QDateTime::fromMSecsSinceEpoch(millis, zone);
}

QString wallClock(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return u"%1-%2-%3T%4:%5:%6.%7"_s.arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'))
        .arg(clock.second(), 2, 10, QLatin1Char('0'))
        .arg(clock.msec(), 3, 10, QLatin1Char('0'));
}

QString isoWithOffset(double seconds, const QTimeZone& zone) {
    const QDateTime time = localTime(seconds, zone);
    const int offset = time.offsetFromUtc();
    if (offset == 0) return wallClock(time) + u'Z';
    const int minutes = std::abs(offset) / 60;
    return wallClock(time) + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString csvQuoted(QString text) {
    return u'"' + text.replace(u"\""_s, u"\"\""_s) + u'"';
}

void jsonString(QString& out, const QString& text) {
    JsonString::append(out, text);
}

const QTimeZone& csvZone() {
    static const QTimeZone zone = QTimeZone::systemTimeZone(); // fixed at the first export
    return zone;
}

} // namespace

QString ExportFormats::rawValue(ExportFormat format) {
    return format == ExportFormat::csv ? u"csv"_s : u"json"_s;
}

std::optional<ExportFormat> ExportFormats::fromRawValue(QStringView raw) {
    for (ExportFormat format : allCases)
        if (rawValue(format) == raw) return format;
    return std::nullopt;
}

QString ExportFormats::fileExtension(ExportFormat format) {
    return rawValue(format);
}

QString TraceExport::trimmedMilliseconds(double milliseconds) {
    QString text = fixed3(milliseconds);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

std::optional<ExportValue> TraceExport::value(const TraceEvent& e, Column column) {
    const auto integer = [](const OptionalInteger& v) -> std::optional<ExportValue> {
        return v ? std::optional(ExportValue::ofInt(*v)) : std::nullopt;
    };
    const auto text = [](const OptionalText& v) -> std::optional<ExportValue> {
        return v ? std::optional(ExportValue::ofText(*v)) : std::nullopt;
    };
    const auto millis = [](const OptionalInteger& v) -> std::optional<ExportValue> {
        return v ? std::optional(ExportValue::ofDecimal(double(*v) / 1000.0)) : std::nullopt;
    };
    switch (column) {
    case Column::event:
        return ExportValue::ofText(EventKinds::profilerName(e.kind));
    case Column::startTime:
        return ExportValue::ofTime(e.startTime);
    case Column::endTime:
        return e.endTime ? std::optional(ExportValue::ofTime(*e.endTime)) : std::nullopt;
    case Column::duration:
        return millis(e.durationMicros);
    case Column::cpu:
        return millis(e.cpuMicros);
    case Column::reads:
        return integer(e.reads);
    case Column::physicalReads:
        return integer(e.physicalReads);
    case Column::writes:
        return integer(e.writes);
    case Column::rowCount:
        return integer(e.rowCount);
    case Column::spid:
        return integer(e.spid);
    case Column::clientProcessID:
        return integer(e.clientProcessID);
    case Column::errorNumber:
        return integer(e.errorNumber);
    case Column::severity:
        return integer(e.severity);
    case Column::applicationName:
        return text(e.applicationName);
    case Column::databaseName:
        return text(e.databaseName);
    case Column::loginName:
        return text(e.loginName);
    case Column::hostName:
        return text(e.hostName);
    case Column::text:
        return text(e.text);
    case Column::message:
        return text(e.message);
    case Column::objectName:
        return text(e.objectName);
    }
    return std::nullopt;
}

QByteArray TraceExport::csv(const std::vector<TraceEvent>& events, const std::vector<Column>& columns) {
    QString out;
    QStringList names;
    for (Column column : columns) {
        const QString name = Columns::displayName(column);
        const bool quote =
            name.contains(u',') || name.contains(u'"') || name.contains(u'\n') || name.contains(u'\r');
        names.append(quote ? csvQuoted(name) : name);
    }
    out += names.join(u',') + u"\r\n"_s;
    const QTimeZone& zone = csvZone();
    for (const TraceEvent& event : events) {
        QStringList fields;
        for (Column column : columns) {
            const auto v = value(event, column);
            if (!v) {
                fields.append(QString());
                continue;
            }
            switch (v->kind) {
            case ExportValue::Kind::int_:
                fields.append(QString::number(v->integer));
                break;
            case ExportValue::Kind::decimal:
                fields.append(trimmedMilliseconds(v->number));
                break;
            case ExportValue::Kind::text:
                fields.append(CsvText::field(v->text));
                break;
            case ExportValue::Kind::time:
                fields.append(wallClock(localTime(v->number, zone)));
                break;
            }
        }
        out += fields.join(u',') + u"\r\n"_s;
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray TraceExport::json(const std::vector<TraceEvent>& events, const std::vector<Column>& columns) {
    const QTimeZone zone = QTimeZone::systemTimeZone(); // one for the whole call
    QString out = u"[\n"_s;
    bool firstObject = true;
    for (const TraceEvent& event : events) {
        std::map<QString, QString> pairs; // sorted keys; a column given twice appears once
        for (Column column : columns) {
            const auto v = value(event, column);
            if (!v) continue;
            QString written;
            switch (v->kind) {
            case ExportValue::Kind::int_:
                written = QString::number(v->integer);
                break;
            case ExportValue::Kind::decimal: {
                bool ok = false;
                const double rounded = fixed3(v->number).toDouble(&ok);
                written = shortest(ok ? rounded : v->number);
                break;
            }
            case ExportValue::Kind::text:
                jsonString(written, v->text);
                break;
            case ExportValue::Kind::time:
                jsonString(written, isoWithOffset(v->number, zone));
                break;
            }
            pairs[Columns::rawValue(column)] = written;
        }
        if (!firstObject) out += u",\n"_s;
        firstObject = false;
        out += u"  {\n"_s;
        bool firstPair = true;
        for (const auto& [key, written] : pairs) {
            if (!firstPair) out += u",\n"_s;
            firstPair = false;
            out += u"    "_s;
            jsonString(out, key);
            out += u" : "_s + written;
        }
        out += u"\n  }"_s;
    }
    out += u"\n]"_s;
    return out.toUtf8();
}

} // namespace orvek
