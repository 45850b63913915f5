// Comparison of a statement's plan from the previous run with its plan from the current run.
#pragma once
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include "SQLKit/Plans/PlanStatement.h"
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace orvek {

struct PlanDiff {
    struct Metric {
        std::optional<double> before;
        std::optional<double> after;
        // (after - before) / before; none when a side is absent or before is 0.
        std::optional<double> change() const;
        bool operator==(const Metric&) const = default;
    };

    struct Change {
        enum class Kind { changed, added, removed };
        Kind kind = Kind::changed;
        QString from; // changed: the earlier name
        QString to;   // changed: the later name
        QString name; // added, removed
        std::optional<QString> table;

        static Change changed(QString from, QString to, std::optional<QString> table) {
            return {Kind::changed, std::move(from), std::move(to), QString(), std::move(table)};
        }
        static Change added(QString name, std::optional<QString> table) {
            return {Kind::added, QString(), QString(), std::move(name), std::move(table)};
        }
        static Change removed(QString name, std::optional<QString> table) {
            return {Kind::removed, QString(), QString(), std::move(name), std::move(table)};
        }
        // "Index Scan → Index Seek on [dbo].[Orders]", "New: Sort", "Gone: Sort"
        QString description() const;
        bool operator==(const Change&) const = default;
    };

    struct Op {
        QString name;
        std::optional<QString> table;
        // Pairs operators without a table; not part of an operator's identity.
        PlanOperatorFamily family = PlanOperatorFamily::other;
        bool operator==(const Op& other) const { return name == other.name && table == other.table; }
    };

    Metric cost;
    Metric elapsedMs;
    Metric rows;
    Metric operatorCount;
    Metric warningCount;
    std::vector<Change> changes;

    PlanDiff() = default;
    PlanDiff(const PlanStatement& before, const PlanStatement& after);

    // The operators in pre-order.
    static std::vector<Op> operators(const PlanStatement& statement);
    static qint64 warnings(const PlanStatement& statement);
    // "[schema].[table]" of the operator's object.
    static std::optional<QString> table(const PlanNode& node);
    // Greedy match that ignores where operators sit: same name and table, then same table; operators
    // without a table pair only with one of the same family, in the order they appear.
    static std::vector<Change> changesBetween(const std::vector<Op>& before, const std::vector<Op>& after);

    bool operator==(const PlanDiff&) const = default;
};

size_t qHash(const PlanDiff::Op& op, size_t seed = 0);

} // namespace orvek
