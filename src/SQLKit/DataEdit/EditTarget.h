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

    std::optional<EditColumn> column(const QString& name) const;
    bool operator==(const EditTarget&) const = default;
};

} // namespace orvek
