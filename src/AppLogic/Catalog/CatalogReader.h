#pragma once
// Reads the catalog detail of one object over a connection the caller opened and still owns. Every
// statement names the catalog views three-part under the given database, so the connection's
// current database does not matter and is never changed. A missing object fails with CatalogError;
// any server or connection error comes back unchanged, and the statements after it are not sent.
// Runs on the calling task; the statements go one after another.

#include "AppLogic/Catalog/CatalogError.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

struct CatalogObjectID {
    std::int64_t id = 0;
    QString type; // the sys.objects type code, trimmed: "U", "V", "P", "SN", ...
    bool operator==(const CatalogObjectID&) const = default;
};

namespace CatalogReader {
// The names are plain, unquoted text.
QCoro::Task<CatalogResult<CatalogObjectID>> objectID(SQLConnection& connection, QString database,
                                                     QString schema, QString name);
// Six statements for a table, three for a view (columns and the indexes of an indexed view), two
// for anything else (its columns only).
QCoro::Task<CatalogResult<TableDetail>> table(SQLConnection& connection, QString database, QString schema,
                                              QString name);
// Without a function's return value.
QCoro::Task<CatalogResult<std::vector<ParameterDetail>>>
parameters(SQLConnection& connection, QString database, QString schema, QString name);
// Absent for an object that is no module, or whose text is hidden (encrypted, or not permitted).
QCoro::Task<CatalogResult<std::optional<QString>>> definition(SQLConnection& connection, QString database,
                                                              QString schema, QString name);
// A trigger by the schema of its table and its own name.
QCoro::Task<CatalogResult<std::optional<QString>>>
triggerDefinition(SQLConnection& connection, QString database, QString schema, QString name);

// The statements, for tests and for callers that send them themselves.
QString lookupSQL(const QString& database, const QString& schema, const QString& name);
QString columnsSQL(const QString& database, std::int64_t id);
QString indexesSQL(const QString& database, std::int64_t id);
QString foreignKeysSQL(const QString& database, std::int64_t id);
QString checksSQL(const QString& database, std::int64_t id);
QString triggersSQL(const QString& database, std::int64_t id);
QString parametersSQL(const QString& database, std::int64_t id);
QString definitionSQL(const QString& database, std::int64_t id);
} // namespace CatalogReader

} // namespace orvek
