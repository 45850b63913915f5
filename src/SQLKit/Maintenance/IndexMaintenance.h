#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <expected>
#include <vector>

namespace orvek {

// One row of the fragmentation query: one partition of one index.
struct IndexFragment {
    QString schema;
    QString table;
    QString index;
    QString kind; // CLUSTERED, NONCLUSTERED, CLUSTERED COLUMNSTORE, ...
    int partition = 1;
    int partitionCount = 1;
    double fragmentation = 0;
    std::int64_t pages = 0;
    bool isDisabled = false;
    bool allowPageLocks = true;

    // schema.table.index#partition
    QString id() const;
    QString tableName() const { return schema + u'.' + table; }
    bool isColumnstore() const { return kind.toUpper().contains(u"COLUMNSTORE"); }
    bool operator==(const IndexFragment&) const = default;
};

struct IndexMaintenanceThresholds {
    double reorganizeAt = 5.0;
    double rebuildAt = 30.0;
    std::int64_t minimumPages = 1000;
    bool operator==(const IndexMaintenanceThresholds&) const = default;
};

struct IndexRebuildOptions {
    bool online = false;
    bool sortInTempdb = false;
    int maxdop = 0;
    bool updateStatisticsAfterReorganize = true;
    bool operator==(const IndexRebuildOptions&) const = default;
};

struct IndexAction {
    enum class Kind { none, reorganize, rebuild };
    Kind kind = Kind::none;
    QString reason; // why nothing is to be done

    static IndexAction none(QString why) { return {Kind::none, std::move(why)}; }
    static IndexAction reorganize() { return {Kind::reorganize, {}}; }
    static IndexAction rebuild() { return {Kind::rebuild, {}}; }
    QString title() const;
    bool needsWork() const { return kind != Kind::none; }
    bool operator==(const IndexAction&) const = default;
};

struct IndexMaintenanceDecodeError {
    QString message;
    bool operator==(const IndexMaintenanceDecodeError&) const = default;
};

namespace IndexMaintenance {
// Fragmentation of every named index of the current database, most fragmented first.
QString query();
IndexAction recommend(const IndexFragment& fragment, const IndexMaintenanceThresholds& thresholds);
// One ALTER INDEX statement; empty for `none`.
QString statement(const IndexFragment& fragment, const IndexAction& action,
                  const IndexRebuildOptions& options);
QString script(const std::vector<IndexFragment>& fragments, const IndexMaintenanceThresholds& thresholds,
               const IndexRebuildOptions& options, QStringView server, QStringView database,
               const QDateTime& date);

QJsonObject toJson(const IndexMaintenanceThresholds& thresholds);
QJsonObject toJson(const IndexRebuildOptions& options);
// Every key is required with a value of its type.
std::expected<IndexMaintenanceThresholds, IndexMaintenanceDecodeError>
thresholdsFromJson(const QJsonObject& json);
std::expected<IndexRebuildOptions, IndexMaintenanceDecodeError> optionsFromJson(const QJsonObject& json);
} // namespace IndexMaintenance

} // namespace orvek
