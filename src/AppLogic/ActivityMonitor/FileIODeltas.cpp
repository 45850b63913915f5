#include "AppLogic/ActivityMonitor/FileIODeltas.h"

#include "AppLogic/ActivityMonitor/CPUReading.h"

#include <QHash>

namespace orvek::FileIODeltas {

namespace {

constexpr double megabyte = 1048576.0;

std::optional<double> latency(const FileIOSample* old, std::int64_t count, std::int64_t stall,
                              std::int64_t oldCount, std::int64_t oldStall) {
    // A file whose count did not move falls back to its lifetime average rather than showing 0.
    if (old && count > oldCount)
        return double(MonitorDelta::difference(oldStall, stall)) / double(count - oldCount);
    if (count > 0) return double(stall) / double(count);
    return std::nullopt;
}

} // namespace

std::vector<FileIORow> rows(const std::vector<FileIOSample>& previous,
                            const std::vector<FileIOSample>& current, double seconds) {
    QHash<QPair<QString, int>, const FileIOSample*> before;
    for (const FileIOSample& s : previous) {
        const auto key = qMakePair(s.database, s.fileID);
        if (!before.contains(key)) before.insert(key, &s);
    }
    std::vector<FileIORow> out;
    out.reserve(current.size());
    for (const FileIOSample& s : current) {
        const FileIOSample* old = before.value(qMakePair(s.database, s.fileID), nullptr);
        FileIORow row{s.database, s.logicalName, s.path, s.isLog, {}, {}, {}, {}};
        if (old && seconds > 0) {
            row.readMBPerSecond =
                double(MonitorDelta::difference(old->bytesRead, s.bytesRead)) / seconds / megabyte;
            row.writeMBPerSecond =
                double(MonitorDelta::difference(old->bytesWritten, s.bytesWritten)) / seconds / megabyte;
        }
        row.readLatencyMs =
            latency(old, s.reads, s.stallReadMs, old ? old->reads : 0, old ? old->stallReadMs : 0);
        row.writeLatencyMs =
            latency(old, s.writes, s.stallWriteMs, old ? old->writes : 0, old ? old->stallWriteMs : 0);
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<double> totalMBPerSecond(const std::vector<FileIORow>& rows) {
    std::optional<double> total;
    for (const FileIORow& r : rows)
        if (r.readMBPerSecond && r.writeMBPerSecond)
            total = total.value_or(0) + *r.readMBPerSecond + *r.writeMBPerSecond;
    return total;
}

} // namespace orvek::FileIODeltas
