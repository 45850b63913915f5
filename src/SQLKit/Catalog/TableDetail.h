#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

struct KeyColumn {
    QString name;
    bool descending = false;
    bool operator==(const KeyColumn&) const = default;
};

// A primary key or unique constraint.
struct KeyDetail {
    enum class Kind { primaryKey, unique };
    QString name;
    Kind kind = Kind::primaryKey;
    bool isClustered = false;
    std::vector<KeyColumn> columns;
    bool operator==(const KeyDetail&) const = default;
};

struct ColumnDetail {
    QString name;
    QString type; // as written in a column definition: nvarchar(50), decimal(10, 2), [dbo].[Phone]
    bool isNullable = true;
    bool isIdentity = false;
    std::optional<std::int64_t> identitySeed;
    std::optional<std::int64_t> identityIncrement;
    std::optional<QString> defaultName;
    std::optional<QString> defaultDefinition;
    std::optional<QString> computedDefinition; // present exactly for computed columns
    bool isPersisted = false;
    std::optional<QString> baseType; // the system type behind an alias type
    std::optional<QString> collation;

    // The type that decides how values compare and sort: the alias type's base when there is one.
    QString comparisonType() const { return baseType ? *baseType : type; }
    bool isSortable() const;
    // A large object by its declared type ("(max)" or a LOB type name); alias types never are.
    bool isLOB() const;
    // The server supplies the value: identity, computed, timestamp or rowversion.
    bool isGenerated() const;
    bool operator==(const ColumnDetail&) const = default;
};

struct ForeignKeyDetail {
    QString name;
    QStringList columns;
    QString refSchema;
    QString refTable;
    QStringList refColumns;
    QString onDelete;
    QString onUpdate;
    bool operator==(const ForeignKeyDetail&) const = default;
};

// An index that backs neither the primary key nor a unique constraint.
struct IndexDetail {
    QString name;
    bool isUnique = false;
    bool isClustered = false;
    std::vector<KeyColumn> columns;
    QStringList included;
    std::optional<QString> filter;
    bool operator==(const IndexDetail&) const = default;
};

struct CheckDetail {
    QString name;
    QString definition;
    bool operator==(const CheckDetail&) const = default;
};

struct TriggerSummary {
    QString name;
    bool isDisabled = false;
    bool operator==(const TriggerSummary&) const = default;
};

// A parameter of a procedure or function; the name keeps its leading "@".
struct ParameterDetail {
    QString name;
    QString type;
    bool isOutput = false;
    bool operator==(const ParameterDetail&) const = default;
};

// The catalog detail of one table or view, shared by every reader of the catalog.
struct TableDetail {
    QString schema;
    QString name;
    bool isView = false;
    std::vector<ColumnDetail> columns;
    std::optional<KeyDetail> primaryKey;
    std::vector<KeyDetail> uniques;
    std::vector<ForeignKeyDetail> foreignKeys;
    std::vector<IndexDetail> indexes;
    std::vector<CheckDetail> checks;
    std::vector<TriggerSummary> triggers;

    // The first column whose name equals `name` exactly.
    std::optional<ColumnDetail> column(const QString& name) const;
    bool operator==(const TableDetail&) const = default;
};

} // namespace orvek
