#pragma once
// The tables and scripted objects of one whole database, read in a fixed number of statements
// however large the database is: each statement covers every object of its kind and the rows are
// spread over the objects by id. Every statement runs inside the database through sp_executesql,
// so the caller's connection may sit in any database. It keeps no state and opens nothing: the
// caller's query function sends the statements, strictly one after another. A stop request is
// noticed before each statement and ends the read as cancelled; any error of a statement ends the
// read unchanged, and no partial result is given.

#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/SchemaCompare/CompareObject.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <stop_token>
#include <vector>

namespace orvek {

struct DatabaseCatalog {
    QString database;
    std::vector<TableDetail> tables; // by lower-cased schema, then name
    // Tables, modules, alias types, table types, sequences, synonyms, schemas, in this order.
    std::vector<CompareObject> objects;

    // Runs one statement and gives the rows of its first result set; called from the read's task.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;
    // A label (ending in the database's name, but "Done") and the fraction of the work.
    using Progress = std::function<void(QString label, double fraction)>;

    // Every user table with its columns, keys, indexes, foreign keys, checks and triggers, in seven
    // statements; progress fills start to start + span of the caller's scale.
    static QCoro::Task<std::expected<std::vector<TableDetail>, SQLError>>
    readTables(Query query, QString database, Progress progress = {}, double start = 0, double span = 1,
               std::stop_token stop = {});
    // The tables, then every other scripted object, in fifteen statements.
    static QCoro::Task<std::expected<DatabaseCatalog, SQLError>>
    read(Query query, QString database, Progress progress, std::stop_token stop = {});

    // The statements as they run inside the database, in sending order (before wrapping).
    static std::vector<QString> tableStatements();
    static std::vector<QString> objectStatements();

    bool operator==(const DatabaseCatalog&) const = default;
};

} // namespace orvek
