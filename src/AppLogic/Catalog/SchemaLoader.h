#pragma once
// The light catalog of one database, and the one way a column's or parameter's type is written as
// T-SQL text, so that a type reads the same in every catalog view of the application.

#include "SQLClient/SQLConnection.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <optional>

namespace orvek {

namespace SchemaLoader {
// The light catalog of `database` in eight reads, one after another, every catalog view named under
// the database (three-part names), so the connection's current database doesn't matter. The first
// failing read fails the load; no partial snapshot is given.
QCoro::Task<std::expected<SchemaSnapshot, SQLError>> load(SQLConnection& connection, QString database);
// The type as T-SQL text from the catalog's name, max_length (bytes), precision and scale: the
// length of nvarchar and nchar halved, "(max)" for -1, decimal and numeric with precision and scale
// (18 and 0 when absent), datetime2, time and datetimeoffset with a scale other than 7; any other
// name as given. The name keeps its letter case.
QString typeText(QStringView name, std::optional<std::int64_t> maxLength,
                 std::optional<std::int64_t> precision, std::optional<std::int64_t> scale);
} // namespace SchemaLoader

} // namespace orvek
