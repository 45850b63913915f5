#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace orvek {

// A table in scope in a statement: a catalog table, view or function, a derived table, or a
// common table expression (or a reference to one).
struct TableRef {
    QString name; // as written, quoting included; a CTE's declared name; a derived table's alias
    std::optional<QString> alias; // unquoted
    bool isCTE = false;
    std::optional<QStringList> derivedColumns; // of a CTE or derived table; none for catalog tables

    bool operator==(const TableRef&) const = default;

    // The name the query refers to the table by: the alias, else the unquoted last part of name.
    QString handle() const;
};

} // namespace orvek
