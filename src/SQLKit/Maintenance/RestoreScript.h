#pragma once

#include "SQLKit/Maintenance/BackupFile.h"
#include "SQLKit/Maintenance/BackupSet.h"
#include "SQLKit/Maintenance/FileMove.h"
#include "SQLKit/Maintenance/RestoreMessage.h"
#include "SQLKit/Maintenance/RestoreOptions.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace orvek {

// The statements that read a backup file and restore one of its sets.
namespace RestoreScript {
QString headerOnly(QStringView path);
QString fileListOnly(QStringView path, int file);
// "USE [master];", then the restore batch. With closeConnections the single-user switch, the
// RESTORE and the return to multi-user mode are one batch, so no other session can take the one
// slot in between and a failed RESTORE doesn't leave the database single-user.
QStringList statements(const RestoreOptions& options);
QString script(const RestoreOptions& options);
// The guarded return to multi-user mode that ends the closeConnections batch, alone: the clean-up a
// caller sends when that batch failed before reaching its last line.
QString multiUser(QStringView database);
// Proposed locations: the server's default folders (else the recorded folder), names made from
// the target database, no two paths equal ignoring case.
std::vector<FileMove> defaultMoves(const std::vector<BackupFile>& files, QStringView database,
                                   const std::optional<QString>& dataPath,
                                   const std::optional<QString>& logPath);
} // namespace RestoreScript

} // namespace orvek
