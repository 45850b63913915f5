#pragma once
// The result both result benchmarks use: 1,000,000 rows of 10 columns (integers, floats, nvarchar(50)
// texts, datetime2 texts, NULLs), texts drawn from small pools so the rows share their string data
// as a streamed result of repeated values would.

#include "AppLogic/Query/ResultSetModel.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace orvek::bench {

inline ResultSetModel wideResult(std::int64_t rows) {
    ResultSetModel r;
    r.columns = {{QStringLiteral("id"), QStringLiteral("int")},
                 {QStringLiteral("qty"), QStringLiteral("bigint")},
                 {QStringLiteral("price"), QStringLiteral("float")},
                 {QStringLiteral("ratio"), QStringLiteral("float")},
                 {QStringLiteral("name"), QStringLiteral("nvarchar")},
                 {QStringLiteral("city"), QStringLiteral("nvarchar")},
                 {QStringLiteral("created"), QStringLiteral("datetime2")},
                 {QStringLiteral("changed"), QStringLiteral("datetime2")},
                 {QStringLiteral("note"), QStringLiteral("nvarchar")},
                 {QStringLiteral("flag"), QStringLiteral("int")}};
    std::vector<SQLValue> names, cities, times;
    for (int i = 0; i < 997; ++i) {
        names.push_back(SQLValue::fromString(QStringLiteral("customer name number %1 of the list").arg(i)));
        cities.push_back(SQLValue::fromString(QStringLiteral("Z\u00FCrich district %1").arg(i % 97)));
        times.push_back(SQLValue::fromString(QStringLiteral("2026-%1-%2 %3:%4:05.1234567")
                                                 .arg(1 + i % 12, 2, 10, QChar(u'0'))
                                                 .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                                 .arg(i % 24, 2, 10, QChar(u'0'))
                                                 .arg(i % 60, 2, 10, QChar(u'0'))));
    }
    r.rows.reserve(size_t(rows));
    for (std::int64_t i = 0; i < rows; ++i) {
        const size_t k = size_t(i % 997);
        r.rows.push_back({SQLValue::fromInt(i), SQLValue::fromInt(i * 7919),
                          SQLValue::fromDouble(double(i) / 8.0), SQLValue::fromDouble(1.0 / double(i + 3)),
                          names[k], cities[(k * 7) % 997], times[k], times[(k * 31) % 997],
                          i % 5 == 0 ? names[(k * 3) % 997] : SQLValue(),
                          i % 3 == 0 ? SQLValue() : SQLValue::fromInt(i % 2)});
    }
    r.totalRows = rows;
    return r;
}

// Resident memory now and at its peak, in MB.
inline double statusMB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ')[0].toDouble() / 1024.0;
    return 0;
}
// Starts a new peak: the kernel resets the high-water mark to the current resident size.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

} // namespace orvek::bench
