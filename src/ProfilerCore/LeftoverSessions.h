#pragma once
// Extended Events sessions that an earlier run of this install left on a server.

#include "SQLClient/SQLConnection.h"

#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvek::LeftoverSessions {

using FindResult = std::expected<QStringList, SQLError>;

// The query that lists the defined sessions named like this install's.
QString findQuery(const QString& installID);
// This install's sessions defined on the server, without the excluded names, sorted ascending.
QCoro::Task<FindResult> find(std::shared_ptr<SQLConnection> connection, QString installID,
                             QSet<QString> excluding);
// Drops each named session in order; stops at the first failure and returns it.
QCoro::Task<VoidResult> drop(std::shared_ptr<SQLConnection> connection, QStringList names);

} // namespace orvek::LeftoverSessions
