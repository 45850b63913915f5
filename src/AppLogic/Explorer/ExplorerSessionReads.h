#pragma once
// The catalog reads behind the script actions that the explorer's menus and the ER diagram's table
// menus both offer. Each runs on Object Explorer's catalog session of the server, which serialises
// it with the explorer's own reads, and gives the value or the text the view's alert shows (the
// explorer gone: "no longer connected").

#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <vector>

namespace orvek {

class ObjectExplorerModel;

namespace ExplorerSessionReads {

enum class Script { create, dropAndCreate };

// The item's CREATE (or DROP and CREATE) script, built from its definition as the server has it.
QCoro::Task<std::expected<QString, QString>> script(QPointer<ObjectExplorerModel> explorer, QUuid serverID,
                                                    ExplorerItem item, Script kind);
// The table's columns, keys and indexes.
QCoro::Task<std::expected<TableDetail, QString>> table(QPointer<ObjectExplorerModel> explorer, QUuid serverID,
                                                       DBObjectName table);
// A procedure's or function's parameters.
QCoro::Task<std::expected<std::vector<ParameterDetail>, QString>>
parameters(QPointer<ObjectExplorerModel> explorer, QUuid serverID, DBObjectName routine);

} // namespace ExplorerSessionReads
} // namespace orvek
