#pragma once
// What the backup and restore sheets send to the server and how they read the answers: server
// defaults, the database list, a database's recovery model, a folder listing, backup headers and
// file lists; the opener of the sheet's own connection; and the runner of a step's statements.

#include "AppLogic/DatabaseMaintenance/ServerDefaults.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "Persistence/SavedConnection.h"
#include "SQLClient/SQLConnection.h"
#include "SQLClient/SQLRow.h"
#include "SQLKit/Maintenance/BackupFile.h"
#include "SQLKit/Maintenance/BackupSet.h"

#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace orvek {

namespace BackupCatalog {

// Opens a new connection of a sheet; callable from any thread.
using Opener = std::function<QCoro::Task<ConnectResult>()>;
// Gets (severity, text) of every server message; called on the connection's thread.
using MessageFunction = std::function<void(int severity, QString text)>;

QString defaultsQuery();
QString databasesQuery();
QString recoveryModelQuery(QStringView database);
QString dirtree(QStringView path);

ServerDefaults defaults(const SQLRow& row);
std::vector<BackupSet> sets(const std::vector<SQLRow>& rows);
std::vector<BackupFile> files(const std::vector<SQLRow>& rows);
// Rows without a usable name are skipped; the server's order is kept.
std::vector<ServerFolderEntry> entries(const std::vector<SQLRow>& rows);

// Connects to master without a query time-out, with the password read anew from the store at each
// call: none stored is the empty password; a store that fails fails the open with its own error
// before the server sees a login. A connection that can't stream is refused.
Opener opener(const SavedConnection& saved, const AppEnvironment& env);

// Streams the statements one after another, handing every server message to `message`; the first
// failing statement ends the run with its error and the rest aren't sent.
QCoro::Task<VoidResult> run(QStringList statements, std::shared_ptr<StreamingSQLConnection> connection,
                            MessageFunction message);

} // namespace BackupCatalog

} // namespace orvek
