#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace orvek {

// The review header of generated tool scripts and the wrapping of a statement to run in another
// database.
namespace ToolSQL {
// Five lines: title, server and database with the date, the review note, USE [db]; and GO.
QString header(QStringView title, QStringView server, QStringView database, const QDateTime& date);
// The text with every line-break scalar made a space, to stand after "--".
QString comment(QStringView text);
// N'...' with every apostrophe doubled.
QString nstring(QStringView text);
// EXEC [db].sys.sp_executesql N'...'; running the statement in that database.
QString inDatabase(QStringView database, QStringView statement);
} // namespace ToolSQL

} // namespace orvek
