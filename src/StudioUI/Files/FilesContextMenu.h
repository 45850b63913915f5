#pragma once
// The context menu of the Files list, for the items right-clicked (the selection when the row was
// selected, else that row alone) or, for empty space, for the open folder: opening, comparing,
// creating, showing in the file manager, a terminal there, copying paths, renaming, duplicating,
// moving to the Trash and, for one folder, opening all its scripts or analysing them. The menu
// keeps nothing; each item acts at once. Main thread only.

#include <QSet>
#include <QString>
#include <QStringList>

class QMenu;

namespace orvek {

class FilesHub;

namespace FilesContextMenu {

// The items' paths: the visible rows' in display order; the paths sorted when none shows.
QStringList urls(FilesHub& files, const QSet<QString>& ids);
void fill(QMenu* menu, FilesHub& files, const QSet<QString>& ids, const QString& root);

} // namespace FilesContextMenu
} // namespace orvek
