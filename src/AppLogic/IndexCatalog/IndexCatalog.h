#pragma once
// The existing indexes, columns, row counts and index storage options of a set of tables of one
// database, read in one statement and turned into the index advisor's catalog snapshot. It holds no
// state and opens no connection: the caller runs the SQL.

#include "SQLClient/SQLConnection.h"
#include "SQLClient/SQLRow.h"
#include "SQLKit/Advisor/IndexCatalogSnapshot.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <vector>

namespace orvek::IndexCatalog {

// Runs one SQL text and gives the rows of its first result set with columns.
using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;
using Result = std::expected<IndexCatalogSnapshot, SQLError>;

// One statement for all the tables (bracketed names, one, two or three parts; schema dbo when none
// is named), run inside `database` through sp_executesql. Column rows come first, then index rows
// by index number, key columns by position, then included columns.
QString sql(const QStringList& tables, const QString& database);
// Never fails: malformed rows are skipped.
IndexCatalogSnapshot parse(const std::vector<SQLRow>& rows);
// An empty list sends nothing; the query's error is passed on unchanged.
QCoro::Task<Result> indexes(QStringList tables, QString database, Query query);

} // namespace orvek::IndexCatalog
