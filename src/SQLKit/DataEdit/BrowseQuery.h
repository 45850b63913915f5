#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <optional>
#include <vector>

namespace orvek {

// A filter operator of the data browser.
enum class BrowseOp {
    equals,
    notEquals,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    contains,
    notContains,
    startsWith,
    endsWith,
    isNull,
    isNotNull,
    isEmpty,
    isNotEmpty,
    inList
};

namespace BrowseOps {
const std::array<BrowseOp, 15>& allCases();
QString label(BrowseOp op);
bool needsValue(BrowseOp op);
// The case name, as stored.
QString rawValue(BrowseOp op);
std::optional<BrowseOp> fromRawValue(QStringView raw);
} // namespace BrowseOps

// One filter row; equal when all but the id are equal.
struct BrowseFilter {
    QUuid id = QUuid::createUuid();
    bool enabled = true;
    QString column;
    BrowseOp op = BrowseOp::equals;
    QString value; // inList: comma-separated

    static BrowseFilter make(bool enabled, QString column, BrowseOp op, QString value) {
        BrowseFilter f;
        f.enabled = enabled;
        f.column = std::move(column);
        f.op = op;
        f.value = std::move(value);
        return f;
    }
    QJsonObject toJson() const;
    // None when a key is missing, of the wrong kind, or the operator is unknown.
    static std::optional<BrowseFilter> fromJson(const QJsonObject& object);

    bool operator==(const BrowseFilter& o) const {
        return enabled == o.enabled && column == o.column && op == o.op && value == o.value;
    }
};

struct BrowseColumn {
    QString name;
    QString type; // as the catalog shows it

    bool isSortable() const;
    bool operator==(const BrowseColumn&) const = default;
};

struct BrowseSort {
    QString column;
    bool ascending = true;
    bool operator==(const BrowseSort&) const = default;
};

// The data browser's state as T-SQL. Filter values never enter the statement text: each is an
// nvarchar(max) parameter of sp_executesql.
struct BrowseQuery {
    QString schema;
    QString table;
    std::vector<BrowseColumn> columns;
    std::vector<BrowseFilter> filters;
    std::optional<BrowseSort> sort;
    QStringList keyColumns;
    qint64 offset = 0;
    qint64 pageSize = 100;

    QString pageSQL() const;
    QString countSQL() const;
    // The page statement with its parameters declared as variables, to read and copy.
    QString displaySQL() const;

    struct Conditions {
        QStringList predicates;
        QStringList values; // @p1, @p2, ... in order
    };
    Conditions conditions() const;
    // The page statement and its parameter values.
    std::pair<QString, QStringList> statement() const;
    static QString wrap(const QString& statement, const QStringList& values);
    static QString baseType(QStringView type);
    static QString likeEscape(QStringView value);

    bool operator==(const BrowseQuery&) const = default;
};

} // namespace orvek
