/*
 * Places results with different columns in one table by matching values by column name rather than
 * by position. It first lines the results up in target order, then gathers the distinct column
 * names in the order they first appear, and last writes each row under them.
 */
#include "AppLogic/MultiServer/MergedGrid.h"

#include <QHash>

namespace orvek {

MergedGrid MergedGrid::merge(int targetCount, const std::map<int, std::vector<TargetResult>>& results,
                             qint64 rowCap) {
    std::vector<const TargetResult*> ordered;
    for (int target = 0; target < targetCount; ++target) {
        const auto found = results.find(target);
        if (found == results.end()) continue;
        for (const TargetResult& result : found->second)
            ordered.push_back(&result);
    }

    // Columns (a, b) from one result and (b, c) from the next give a, b, c, so a row (2, 3) of the
    // second becomes NULL, 2, 3 after its server and database.
    QStringList union_;
    for (const TargetResult* result : ordered)
        for (const QString& column : result->columns)
            if (!union_.contains(column)) union_.append(column);

    MergedGrid grid;
    grid.columns = QStringList{QStringLiteral("Server"), QStringLiteral("Database")} + union_;
    for (const TargetResult* result : ordered) {
        for (const auto& row : result->rows) {
            // Leaves only this result's row loop, so its outcome line is still added.
            if (qint64(grid.rows.size()) >= rowCap) {
                grid.truncated = true;
                break;
            }
            QHash<QString, qsizetype> position;
            // A row shorter than its column list gets NULL for the rest, and of a repeated name
            // the first column is used.
            const qsizetype paired = std::min(result->columns.size(), qsizetype(row.size()));
            for (qsizetype i = 0; i < paired; ++i)
                if (!position.contains(result->columns[i])) position.insert(result->columns[i], i);
            std::vector<SQLValue> out;
            out.reserve(std::size_t(union_.size()) + 2);
            out.push_back(SQLValue::fromString(result->server));
            out.push_back(result->database ? SQLValue::fromString(*result->database) : SQLValue::null());
            for (const QString& column : union_) {
                const auto at = position.constFind(column);
                out.push_back(at == position.cend() ? SQLValue::null() : row[std::size_t(*at)]);
            }
            grid.rows.push_back(std::move(out));
        }
        grid.outcomes.push_back({QUuid::createUuid(), result->server, result->database,
                                 qint64(result->rows.size()), result->error, result->elapsedMs,
                                 result->rowsAffected});
    }
    return grid;
}

} // namespace orvek
