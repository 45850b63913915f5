/*
 * Short builders for the columns, foreign keys and modules of a test catalog, plus helpers that
 * select every difference for deployment and load expected scripts from disk.
 */
#pragma once
// Small catalogs for the deployment script tests.
#include "SQLKit/SchemaCompare/SchemaComparison.h"
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include <QFile>
#include <QString>
#include <vector>

namespace orvek::deployfixtures {

using namespace Qt::Literals::StringLiterals;

inline ColumnDetail col(const QString& name, const QString& type, bool nullable = true) {
    return ColumnDetail{.name = name, .type = type, .isNullable = nullable};
}

// Covers the plain case of one column on each side with no action on delete or update; other
// shapes need a ForeignKeyDetail written out in full.
inline ForeignKeyDetail fk(const QString& name, const QString& column, const QString& refSchema,
                           const QString& refTable, const QString& refColumn = u"Id"_s) {
    return ForeignKeyDetail{name, {column}, refSchema, refTable, {refColumn}, u"NO_ACTION"_s, u"NO_ACTION"_s};
}

inline CompareObject module(CompareObjectType type, const QString& schema, const QString& name,
                            const QString& script, std::map<QString, QString> detail = {},
                            QStringList references = {}) {
    return CompareObject::make(type, schema, name, script, std::move(detail), std::move(references));
}

// Every difference of the comparison checked.
inline SchemaDeployer::KeySet allKeys(const SchemaComparison& c) {
    // Pairs with the status same are included too, because differences() lists them.
    SchemaDeployer::KeySet keys;
    for (const SchemaDifference& d : c.differences())
        keys.insert(d.key);
    return keys;
}

inline QString readFixture(const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/schema-deploy/") + name);
    // A file that can't be opened reads as empty text, just like an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    // One line feed is removed at most, so a file ending in two keeps the first.
    if (text.endsWith(u'\n')) text.chop(1); // the script itself never ends with a line feed
    return text;
}

} // namespace orvek::deployfixtures
