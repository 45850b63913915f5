#pragma once
// Where a file chooser starts when nothing nearer is known (no file of its own, no open folder):
// the folder of the last file the user saved, exported or opened through one, kept in the user's
// settings so that it holds across starts, as the desktop's own choosers do. Without it the chooser
// would start in whatever folder the program was started from.

#include "Persistence/UserDefaults.h"

#include <QString>

namespace orvek::LastFolder {

inline QString key() {
    return QStringLiteral("lastFileFolder");
}
// The remembered folder while it still exists, else the user's home folder.
QString startIn(const UserDefaults& defaults);
// Remembers the folder of `chosenPath`, a file the user chose in a chooser.
void remember(UserDefaults& defaults, const QString& chosenPath);

} // namespace orvek::LastFolder
