#pragma once
// One result grid of a run: the columns, the rows kept under the row cap and the count of all.

#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLValue.h"
#include "SQLKit/Results/ResultEditability.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace orvek {

struct ResultSetModel {
    std::int64_t id = 0;
    std::vector<ResultColumn> columns;
    std::vector<std::vector<SQLValue>> rows;
    std::int64_t totalRows = 0;
    std::optional<QString> sourceSQL; // as sent, parameter prologue included
    int batchIndex = 0;
    std::optional<QString> title;
    std::optional<std::int64_t> derivedFrom;
    // What the editability check needs to know of the run around this set.
    ResultRunFacts runFacts;
    // A cancel stopped the set before its end: the rows are only those that came before it.
    bool cutByCancel = false;

    bool isCapped() const { return std::int64_t(rows.size()) < totalRows; }
    bool isDerived() const { return derivedFrom.has_value(); }

    bool operator==(const ResultSetModel& o) const {
        return id == o.id && columns == o.columns && rows == o.rows && totalRows == o.totalRows &&
               sourceSQL == o.sourceSQL && batchIndex == o.batchIndex && title == o.title &&
               derivedFrom == o.derivedFrom && cutByCancel == o.cutByCancel &&
               runFacts.errorBeforeResultInBatch == o.runFacts.errorBeforeResultInBatch;
    }
};

// A run's result sets. A run may bring a hundred thousand of them: a deque grows a block at a time,
// where a vector would hold its old and new arrays at once while it grows, and up to twice the room
// it needs after. An element stays where it is while sets are added at the end.
using ResultSets = std::deque<ResultSetModel>;

} // namespace orvek
