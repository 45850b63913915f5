#pragma once
// Files a process names after its own id (its temporary configuration, a part file it writes) and
// leaves behind when it is killed: swept by the next process that looks in the folder.

#include <QRegularExpression>
#include <QString>

namespace orvek::LeftoverFiles {

// Removes the files of `folder` whose name `pattern` matches, with a process id as its first
// capture, when that process has ended: never this process's own, never one of a process that
// still runs (under any user), never a file another user owns. Returns how many went.
int sweep(const QString& folder, const QRegularExpression& pattern);

} // namespace orvek::LeftoverFiles
