#pragma once
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/SchemaCompare/CompareKey.h"
#include "SQLKit/SchemaCompare/CompareObjectType.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace orvek {

// One scripted object of one compare side. Tables carry their catalog detail, which comparison and
// deployment work from instead of `script`.
struct CompareObject {
    CompareObjectType type = CompareObjectType::table;
    QString schema; // empty for a schema object, whose own name is `name`
    QString name;
    QString script;
    std::optional<TableDetail> table;
    std::map<QString, QString> detail; // further catalog attributes, by key
    QStringList references;            // lower-cased "schema.name" of the objects it refers to

    static CompareObject make(CompareObjectType type, QString schema, QString name, QString script,
                              std::map<QString, QString> detail = {}, QStringList references = {});
    // A table's object, scripted from its detail.
    static CompareObject fromTable(TableDetail table, QStringList references = {});

    CompareKey key() const { return CompareKey(type, schema, name); }
    // [name] for a schema, [schema].[name] otherwise, "]" doubled.
    QString quotedName() const;
    // name for a schema, schema.name otherwise, unquoted.
    QString displayName() const;
    // Lower-cased schema.name: the form other objects' `references` use.
    QString referenceName() const;

    bool operator==(const CompareObject&) const = default;
};

} // namespace orvek
