#pragma once

#include "SQLKit/Catalog/CatalogDefinition.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace orvek {

// CREATE and DROP text of every object the object explorer lists, from its catalog row. An object
// that can't be scripted gives one line beginning "-- Not scriptable:"; a script that needs a value
// the server never returns opens with "-- Partial script:" and carries a "<…, sysname, ?>"
// placeholder. Every name is bracket-quoted and every value a Unicode literal; free text after
// "--" is made single-line first.
namespace CatalogScripter {

QString create(const ExplorerItem& item, const CatalogDefinition& definition);
QString drop(const ExplorerItem& item);
// The DROP, then the CREATE, as one reviewable script; a note alone when either is one.
QString dropAndCreate(const ExplorerItem& item, const CatalogDefinition& definition);

// A catalog value that may stand as a data type: int, nvarchar(max), decimal(18, 2), [dbo].[Phone].
bool isTypeName(QStringView text);

// Support shared by the scripter's parts.
bool flag(const std::optional<QString>& value);
// The value when it is an optional "-" and ASCII digits, else "0".
QString integer(const std::optional<QString>& value);
bool isInteger(const std::optional<QString>& value);
QString key(const std::vector<KeyColumn>& columns);
const QSet<QString>& builtInUsers();
const QSet<QString>& numericTypes();
// "-- Partial script: SQL Server never returns <thing>. …" and a line feed.
QString placeholderNote(QStringView thing);

// The per-kind scripts that `create` dispatches to.
QString login(const ExplorerItem& item);
QString role(const ExplorerItem& item, const QStringList& members);
QString user(const ExplorerItem& item);
QString partitionFunction(const ExplorerItem& item, const std::vector<CatalogRow>& values);
QString linkedServer(const ExplorerItem& item);
QString endpoint(const ExplorerItem& item);
QString job(const ExplorerItem& item, const std::vector<CatalogRow>& steps,
            const std::vector<CatalogRow>& schedules);
QString tableChild(const ExplorerItem& item, const std::optional<TableDetail>& table);
QString sequence(const ExplorerItem& item);

} // namespace CatalogScripter

} // namespace orvek
