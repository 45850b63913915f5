#pragma once
// The check before every run: destructive statements, by the guard level of the connection's colour
// tag, and UPDATE or DELETE without WHERE, by the DML guard. The result carries what the
// confirmation dialog shows.

#include "AppLogic/Settings/DMLGuard.h"
#include "AppLogic/Settings/DestructiveConfirmation.h"
#include "AppLogic/Settings/DestructiveGuardLevels.h"
#include "AppLogic/Settings/GuardLevel.h"
#include "Persistence/ConnectionColorTag.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

namespace DestructiveGuard {

// Nothing when the run may go ahead. Pure.
std::optional<DestructiveConfirmation> check(const QStringList& pieces, const QString& server,
                                             const std::optional<QString>& database,
                                             ConnectionColorTag environment, DMLGuard dmlGuard,
                                             const DestructiveGuardLevels& levels);

// The question before a restore that replaces an existing database: always asked, since replacing
// a database destroys it, with the database name to type where the tag's level asks for it. Pure.
DestructiveConfirmation restoreOver(const QString& server, const QString& database,
                                    ConnectionColorTag environment, const DestructiveGuardLevels& levels);

} // namespace DestructiveGuard
} // namespace orvek
