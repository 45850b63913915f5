#pragma once
// The results of a run on several servers as one grid, with server and database first, and one
// outcome line per server and database.

#include "SQLClient/SQLValue.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace orvek {

// What one target produced on one database, or for the whole server when it failed before one.
struct TargetResult {
    QString server;
    std::optional<QString> database;
    QStringList columns;
    std::vector<std::vector<SQLValue>> rows;
    std::optional<QString> error;
    qint64 elapsedMs = 0;
    // The counts of the statements that returned no rows (DELETE, UPDATE, INSERT...), summed; none
    // when no such statement reported one (SET NOCOUNT ON, or only queries ran).
    std::optional<qint64> rowsAffected;
    bool operator==(const TargetResult&) const = default;
};

struct MultiServerOutcome {
    QUuid id;
    QString server;
    std::optional<QString> database;
    qint64 rowCount = 0; // rows that came back
    std::optional<QString> error;
    qint64 elapsedMs = 0;
    std::optional<qint64> rowsAffected; // as the target's result says
    bool operator==(const MultiServerOutcome&) const = default;
};

struct MergedGrid {
    QStringList columns;
    std::vector<std::vector<SQLValue>> rows;
    std::vector<MultiServerOutcome> outcomes;
    bool truncated = false; // more rows came back than the grid keeps

    // Results in target order, then database order. The grid keeps at most `rowCap` rows; the
    // outcome lines still count every row.
    static MergedGrid merge(int targetCount, const std::map<int, std::vector<TargetResult>>& results,
                            qint64 rowCap);
};

} // namespace orvek
