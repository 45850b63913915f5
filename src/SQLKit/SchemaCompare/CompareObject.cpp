/*
 * Builds compare objects from a ready script or from a table's detail, and gives their names in
 * quoted, display and reference form. For a schema object the name alone identifies it, so the
 * quoted and display forms leave the schema part out.
 */
#include "SQLKit/SchemaCompare/CompareObject.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/SchemaCompare/CompareText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

CompareObject CompareObject::make(CompareObjectType type, QString schema, QString name, QString script,
                                  std::map<QString, QString> detail, QStringList references) {
    CompareObject o;
    o.type = type;
    o.schema = std::move(schema);
    o.name = std::move(name);
    o.script = std::move(script);
    o.detail = std::move(detail);
    o.references = std::move(references);
    return o;
}

CompareObject CompareObject::fromTable(TableDetail table, QStringList references) {
    CompareObject o;
    o.type = CompareObjectType::table;
    // Schema, name and script must be taken from table before it is moved into the result below,
    // since its strings are unspecified after the move.
    o.schema = table.schema;
    o.name = table.name;
    o.script = ObjectScripter::createTable(table);
    o.table = std::move(table);
    o.references = std::move(references);
    return o;
}

QString CompareObject::quotedName() const {
    if (type == CompareObjectType::schema) return ObjectScripter::quote(name);
    return ObjectScripter::qualified(schema, name);
}

QString CompareObject::displayName() const {
    if (type == CompareObjectType::schema) return name;
    return schema + u'.' + name;
}

// This uses the same normalization as CompareKey, so DBO.Orders and dbo.orders both give
// "dbo.orders" and a reference is found whatever its letter case.
QString CompareObject::referenceName() const {
    return CompareText::key(QString(schema + u'.' + name));
}

QString CompareObjectTypes::title(CompareObjectType type) {
    switch (type) {
    case CompareObjectType::schema:
        return u"Schemas"_s;
    case CompareObjectType::type:
        return u"Types"_s;
    case CompareObjectType::sequence:
        return u"Sequences"_s;
    case CompareObjectType::table:
        return u"Tables"_s;
    case CompareObjectType::synonym:
        return u"Synonyms"_s;
    case CompareObjectType::view:
        return u"Views"_s;
    case CompareObjectType::function:
        return u"Functions"_s;
    case CompareObjectType::procedure:
        return u"Procedures"_s;
    case CompareObjectType::trigger:
        return u"Triggers"_s;
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

} // namespace orvek
