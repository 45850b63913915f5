#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

// The measure by which top queries are ranked; encoded as its raw value.
enum class QueryStoreMetric { cpu, duration, reads, executions, memory };

namespace QueryStoreMetrics {
const std::vector<QueryStoreMetric>& allCases();
QString rawValue(QueryStoreMetric metric);
std::optional<QueryStoreMetric> fromRawValue(const QString& raw); // case-sensitive
QString title(QueryStoreMetric metric);
QString column(QueryStoreMetric metric); // the result column the top-queries statement sorts by
} // namespace QueryStoreMetrics

struct QueryStoreStatus {
    QString actual = QStringLiteral("OFF");
    QString desired = QStringLiteral("OFF");
    int readonlyReason = 0;
    std::int64_t usedMB = 0;
    std::int64_t maxMB = 0;

    bool isOff() const { return actual.toUpper() == u"OFF"; }
    bool isReadOnly() const { return actual.toUpper() == u"READ_ONLY"; }
    QString description() const;
    bool operator==(const QueryStoreStatus&) const = default;
};

struct QueryStoreQuery {
    std::int64_t id = 0;
    QString text;
    std::optional<QString> module;
    std::int64_t executions = 0;
    double totalDurationMs = 0;
    double totalCPUMs = 0;
    double totalReads = 0;
    double maxMemoryKB = 0;
    int plans = 0;
    std::optional<QString> lastRun;

    double averageDurationMs() const { return executions > 0 ? totalDurationMs / double(executions) : 0; }
    double value(QueryStoreMetric metric) const;
    bool operator==(const QueryStoreQuery&) const = default;
};

struct QueryStoreRegression {
    std::int64_t id = 0;
    QString text;
    double recentMs = 0;
    double historyMs = 0;
    std::int64_t recentExecutions = 0;
    std::int64_t historyExecutions = 0;

    double ratio() const { return historyMs > 0 ? recentMs / historyMs : 0; }
    bool operator==(const QueryStoreRegression&) const = default;
};

struct QueryStorePlan {
    std::int64_t id = 0;
    std::int64_t queryID = 0;
    bool isForced = false;
    std::int64_t executions = 0;
    double averageDurationMs = 0;
    std::optional<QString> lastRun;
    std::optional<QString> planXML;
    bool operator==(const QueryStorePlan&) const = default;
};

struct QueryStoreError {
    QString message;
    bool operator==(const QueryStoreError&) const = default;
};

// The statements the Query Store tool sends and the scripts it hands to the user.
namespace QueryStoreQueries {
QString marker();
const QString& status();
QString topQueries(QueryStoreMetric metric, int hours, int top);
// Refuses a factor that is not a finite number.
std::expected<QString, QueryStoreError> regressed(int recentHours, int historyHours, double factor, int top);
QString plans(std::int64_t queryID);
QString forcePlan(std::int64_t queryID, std::int64_t planID, const QString& server, const QString& database,
                  const QDateTime& date);
QString unforcePlan(std::int64_t queryID, std::int64_t planID, const QString& server, const QString& database,
                    const QDateTime& date);
QString enable(const QString& database);
} // namespace QueryStoreQueries

} // namespace orvek
