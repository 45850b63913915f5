#pragma once
// Per-file throughput and latency between two samples of the server's cumulative file counters.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

struct FileIOSample {
    QString database;
    int fileID = 0;
    QString logicalName;
    QString path;
    bool isLog = false;
    std::int64_t reads = 0;
    std::int64_t writes = 0;
    std::int64_t bytesRead = 0;
    std::int64_t bytesWritten = 0;
    std::int64_t stallReadMs = 0;
    std::int64_t stallWriteMs = 0;
    bool operator==(const FileIOSample&) const = default;
};

struct FileIORow {
    QString database;
    QString logicalName;
    QString path;
    bool isLog = false;
    std::optional<double> readMBPerSecond; // none without a previous sample
    std::optional<double> writeMBPerSecond;
    std::optional<double> readLatencyMs; // none without any read
    std::optional<double> writeLatencyMs;
    QString id() const { return database + u'|' + logicalName + u'|' + path; }
    bool operator==(const FileIORow&) const = default;
};

namespace FileIODeltas {
// One row per current sample, in its order; files only in `previous` give nothing.
std::vector<FileIORow> rows(const std::vector<FileIOSample>& previous,
                            const std::vector<FileIOSample>& current, double seconds);
// Read plus write MB/s over the rows that know both; none when no row does.
std::optional<double> totalMBPerSecond(const std::vector<FileIORow>& rows);
} // namespace FileIODeltas

} // namespace orvek
