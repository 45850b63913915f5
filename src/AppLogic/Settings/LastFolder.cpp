#include "AppLogic/Settings/LastFolder.h"

#include <QDir>
#include <QFileInfo>

namespace orvek::LastFolder {

QString startIn(const UserDefaults& defaults) {
    // A folder removed or unmounted since would leave the chooser somewhere arbitrary.
    if (const auto folder = defaults.text(key()); folder && !folder->isEmpty() && QFileInfo(*folder).isDir())
        return *folder;
    return QDir::homePath();
}

void remember(UserDefaults& defaults, const QString& chosenPath) {
    if (chosenPath.isEmpty()) return;
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (defaults.text(key()) != folder) defaults.setText(key(), folder);
}

} // namespace orvek::LastFolder
