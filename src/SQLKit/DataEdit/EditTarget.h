#pragma once

#include "SQLKit/DataEdit/EditTypeFamily.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

struct TableDetail;

// A column as the grid-edit script sees it.
struct EditColumn {
    QString name;
    QString type; // for an alias type, its base type
    bool isNullable = true;
    bool isIdentity = false;
    bool isComputed = false;
    bool hasDefault = false;

    EditTypeFamily family() const { return EditTypeFamily(type); }
    bool isRowversion() const { return family().kind == EditTypeFamily::Kind::rowversion; }
    // The server writes the value: identity, computed or row version.
    bool isGenerated() const { return isIdentity || isComputed || isRowversion(); }
    // Why the grid may not edit the column, or none when it may.
    std::optional<QString> readOnlyReason() const;
    bool isEditable() const { return !readOnlyReason().has_value(); }
    bool operator==(const EditColumn&) const = default;
};

// The one table a result grid edits, and the columns that find a row again.
struct EditTarget {
    QString schema;
    QString table;
    std::vector<EditColumn> columns;
    QStringList key;
    bool isKeyless = false; // `key` lists matchable value columns instead of a real key

    // The target of a table's catalog detail; none when no column can find its rows again.
    static std::optional<EditTarget> fromDetail(const TableDetail& detail);

    // The first column of exactly that name (case matters).
    std::optional<EditColumn> column(const QString& name) const;
    // The first row-version column in table order.
    std::optional<EditColumn> rowversion() const;
    bool operator==(const EditTarget&) const = default;
};

} // namespace orvek
