#pragma once

#include "TextKit/SQLQuote.h"

#include <QHashFunctions>
#include <QString>

namespace orvek {

// The three-part name of one database object, unquoted.
struct DBObjectName {
    QString database;
    QString schema;
    QString name;

    // Case-blind identity: the three parts joined by U+0001, fully lower-cased.
    QString key() const { return (database + QChar(0x0001) + schema + QChar(0x0001) + name).toLower(); }
    QString displayName() const { return schema + u'.' + name; }
    // [schema].[name] with every "]" doubled.
    QString twoPartName() const { return quoted(schema) + u'.' + quoted(name); }
    // [database].[schema].[name] with every "]" doubled.
    QString qualifiedName() const { return quoted(database) + u'.' + twoPartName(); }

    static QString quoted(const QString& part) { return SQLQuote::identifier(part); }
    bool operator==(const DBObjectName&) const = default;
};

inline size_t qHash(const DBObjectName& n, size_t seed = 0) {
    return qHashMulti(seed, n.database, n.schema, n.name);
}

} // namespace orvek
