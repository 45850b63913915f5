#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

struct StatisticsTime {
    std::int64_t cpuMs = 0;
    std::int64_t elapsedMs = 0;
    bool operator==(const StatisticsTime&) const = default;
};

// The I/O counters of one table in one statement. Counter names are the server's wording in lower
// case; every counter printed is kept, known or not.
struct StatisticsIO {
    QString table;
    QMap<QString, std::int64_t> counters;

    std::int64_t operator[](const QString& name) const { return counters.value(name, 0); }
    std::int64_t scanCount() const;
    std::int64_t logicalReads() const;
    std::int64_t physicalReads() const;
    std::int64_t readAheadReads() const;
    std::int64_t lobLogicalReads() const;
    std::int64_t lobPhysicalReads() const;
    std::int64_t lobReadAheadReads() const;

    // Adds the other entry's counters into this one (saturating).
    void add(const StatisticsIO& other);

    // Texts compare under canonical equivalence.
    bool operator==(const StatisticsIO& other) const;
};

struct StatisticsStatement {
    std::vector<StatisticsIO> io;
    std::optional<StatisticsTime> parseCompile;
    std::optional<StatisticsTime> execution;
    bool operator==(const StatisticsStatement&) const = default;
};

// The statistics messages of one run, grouped into statements. Every sum saturates at the 64-bit
// limits instead of wrapping.
struct StatisticsReport {
    std::vector<StatisticsStatement> statements;

    bool isEmpty() const { return statements.empty(); }
    std::vector<StatisticsIO> tableTotals() const;
    std::int64_t totalLogicalReads() const;
    std::int64_t totalPhysicalReads() const;
    std::int64_t compileCPU() const;
    std::int64_t compileElapsed() const;
    std::int64_t executionCPU() const;
    std::int64_t executionElapsed() const;
    std::int64_t totalCPU() const;
    std::int64_t totalElapsed() const;
    // The entry's part of all logical reads, 0 when there are none.
    double share(const StatisticsIO& entry) const;
    QString summary() const;

    // A whole number with "," between groups of three digits, whatever the locale.
    static QString grouped(std::int64_t value);

    bool operator==(const StatisticsReport&) const = default;
};

namespace StatisticsParser {
// The info messages of a run, in arrival order, as a report.
StatisticsReport parse(const QStringList& messages);
// Whether the text is an I/O line with at least one counter, or a time message with both numbers.
bool isStatisticsMessage(const QString& text);
} // namespace StatisticsParser

namespace Saturating {
std::int64_t add(std::int64_t a, std::int64_t b);
}

} // namespace orvek
